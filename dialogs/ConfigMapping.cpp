/*
 * Converts the configuration dialog's list indexes to recording intervals, display spans,
 * undersampling factors and log levels and back, each through a fixed table, and turns an interval
 * index into a readable duration text. A bad index or an unlisted value falls back to a default
 * chosen per function.
 */
#include "dialogs/ConfigMapping.h"

#include "model/InterfaceText.h"
#include "model/NumberText.h"

#include <array>

namespace {

constexpr std::array<int, 12> kRecIntervalSec = {10,  30,  60,   120,  180,  300,
                                                 600, 900, 1200, 1800, 2700, 3600};
constexpr std::array<int, 8> kDisplayDays = {1, 2, 10, 30, 60, 182, 365, 36500};
constexpr std::array<Word, 6> kUnderSample = {1, 2, 3, 6, 15, 30};

template <typename Table> bool inTable(const Table &table, int index) {
    return index >= 0 && index < static_cast<int>(table.size());
}

// Linear search for the first entry equal to value; for example, 45 seconds is not in
// kRecIntervalSec, so RecIntervalSecToIndex(45) returns 1.
template <typename Table> int indexOf(const Table &table, int value, int otherwise) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (static_cast<int>(table[i]) == value)
            return static_cast<int>(i);
    return otherwise;
}

} // namespace

// Index 5 gives 300 seconds; a negative or too-large index gives 60.
int IndexToRecIntervalSec(int index) {
    return inTable(kRecIntervalSec, index) ? kRecIntervalSec[index] : 60;
}

int RecIntervalSecToIndex(int seconds) {
    return indexOf(kRecIntervalSec, seconds, 1);
}

double IndexToDisplayDays(int index) {
    return inTable(kDisplayDays, index) ? kDisplayDays[index] : 0;
}

int DisplayDaysToIndex(int days) {
    return indexOf(kDisplayDays, days, 0);
}

Word IndexToUnderSample(int index) {
    return inTable(kUnderSample, index) ? kUnderSample[index] : 2;
}

int UnderSampleToIndex(int factor) {
    return indexOf(kUnderSample, factor, 2);
}

// Every index other than 0, including negative ones, gives LogExpert.
TlogVerbose IndexToLogVerbose(int index) {
    return index == 0 ? LogBasic : LogExpert;
}

int LogVerboseToIndex(TlogVerbose level) {
    return level == LogBasic ? 0 : 1;
}

std::string LogVerboseToStr(TlogVerbose level) {
    return level == LogBasic ? "Basique" : "Expert";
}

// For example, 60 s gives 60 × 131071 / 17 ≈ 462,603.5 s.
double EepromRecordDurationSec(int intervalSec) {
    return intervalSec * 131071.0 / 17.0;
}

std::string DurationToStr(double seconds) {
    if (seconds > 86400)
        return Format(TrText("TFormConfigBrumac", "%1.1f Jours"), seconds / 3600 / 24);
    return Format(TrText("TFormConfigBrumac", "%1.2f Heures"), seconds / 3600);
}

std::string RecordDurationText(int intervalIndex) {
    return DurationToStr(EepromRecordDurationSec(IndexToRecIntervalSec(intervalIndex)));
}

/*
 * Builds one sensor reading as a fixed-column text line in one of two layouts and writes it
 * atomically, ended by CR LF. Each layout starts from a 130-space ColumnLine, inserts its fields
 * at 1-based columns from left to right, then cuts the line to 67 or 112 characters. The reading's
 * age, taken from its stamp and the PC clock, feeds both layouts. WriteVavuvArezovFile catches
 * every exception, logs it and returns its text instead of raising.
 */
#include "observatory/WeatherFile.h"

#include "model/AtomicFile.h"
#include "model/Errors.h"
#include "model/Folders.h"
#include "model/Log.h"
#include "model/NumberText.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every insert column (at most 110) stays within this length, so std::string::insert never gets a
// position past the end.
constexpr std::size_t kBlankLineLength = 130;
constexpr std::size_t kLayoutILength = 67;
constexpr std::size_t kLayoutIILength = 112;

// Fields are inserted, not overwritten: a field longer than its room pushes the rest right and
// the next field lands inside it, as the readers of this format have always seen it.
class ColumnLine {
public:
    ColumnLine()
        : m_text(kBlankLineLength, ' ') {}
    // Column c is index c - 1. Each insert shifts what follows by the field's length, so fields go
    // in from left to right for their columns to hold.
    void insert(std::size_t column, const std::string &field) { m_text.insert(column - 1, field); }
    std::string cut(std::size_t length) const { return m_text.substr(0, length); }

private:
    std::string m_text;
};

std::string dateText(TDateTime stamp) {
    const DateParts d = DecodeDate(stamp);
    const TimeParts t = DecodeTime(stamp);
    return Format("%d", d.year) + "-" + IntToStr2Digits(static_cast<std::uint16_t>(d.month)) + "-" +
           IntToStr2Digits(static_cast<std::uint16_t>(d.day)) + " " +
           IntToStr2Digits(static_cast<std::uint16_t>(t.hour)) + ":" +
           IntToStr2Digits(static_cast<std::uint16_t>(t.minute)) + ":" +
           IntToStr2Digits(static_cast<std::uint16_t>(t.second));
}

std::uint32_t ageSeconds(TDateTime stamp, TDateTime now) {
    // The stamps count days, so the difference times 86400 gives seconds: half a day gives 43200.
    const std::int64_t age = Round((now - stamp) * 24 * 3600);
    // The head's clock may run ahead of the PC's: such a reading is fresh, not an error that
    // would leave observatory software without a line for as long as the drift lasts.
    if (age < 0)
        return 0;
    // The age must fit the 32-bit argument of IntToStr5Digits.
    if (age > static_cast<std::int64_t>(UINT32_MAX))
        throw ERangeError();
    return static_cast<std::uint32_t>(age);
}

std::uint16_t wholeHumidity(double humidity) {
    // The value is rounded to a whole number (45.6 gives 46) and then checked so that it fits a
    // uint16_t.
    const std::int64_t value = Round(humidity);
    if (value < 0 || value > 65535)
        throw ERangeError();
    return static_cast<std::uint16_t>(value);
}

std::string tempText(double value) {
    // One decimal place: 21.46 gives "21.5".
    return Format("%2.1f", value);
}

std::string decimal(int value) {
    return Format("%d", value);
}

std::string layoutI(const TcapteursInfos &r, std::uint32_t age, TDateTime now,
                    const TClarityData &clarity) {
    ColumnLine line;
    // A four-digit year makes the date fill columns 1 to 19, so "C" lands at column 21 after a
    // space.
    line.insert(1, dateText(r.DateSysteme));
    line.insert(21, "C");
    line.insert(24, tempText(r.DeltaTempDeg));
    line.insert(32, tempText(r.ValueTempDeg));
    line.insert(38, tempText(r.ValueCanDeg));
    line.insert(43, IntToStr2Digits(r.PowerRainDet));
    line.insert(46, r.RainStatus != 0 ? "1" : "0");
    line.insert(48, IntToStr5Digits(age));
    // The PC clock as fractional days with five decimals.
    line.insert(54, Format("%1.5f", now));
    line.insert(67, decimal(clarity.SkyCondition));
    return line.cut(kLayoutILength);
}

std::string layoutII(const TcapteursInfos &r, std::uint32_t age, TDateTime now,
                     const TClarityIIData &clarityII) {
    // Hundredths of a second follow the seconds: 347 ms gives ".34".
    const TimeParts t = DecodeTime(r.DateSysteme);
    // Layout II writes rain as "2" or "0", twice, at columns 71 and 73.
    const char *rain = r.RainStatus != 0 ? "2" : "0";
    ColumnLine line;
    line.insert(1, dateText(r.DateSysteme) + "." +
                       IntToStr2Digits(static_cast<std::uint16_t>(t.millisecond / 10)));
    line.insert(24, "C K");
    line.insert(28, tempText(r.DeltaTempDeg));
    line.insert(35, tempText(r.ValueTempDeg));
    line.insert(41, tempText(r.ValueCanDeg));
    // Written whether or not the gust is valid: a missing gust (-1 m/s) shows as -3.6.
    line.insert(49, tempText(r.WindSpeedMax_ms * 3.6));
    line.insert(56, IntToStr2Digits(wholeHumidity(r.Humidity)));
    line.insert(60, tempText(r.DewPoint));
    line.insert(67, IntToStr2Digits(r.PowerRainDet));
    line.insert(71, rain);
    line.insert(73, rain);
    line.insert(75, IntToStr5Digits(age));
    line.insert(81, "0" + Format("%1.5f", now));
    line.insert(94, decimal(clarityII.CloudCondition));
    line.insert(96, decimal(clarityII.WindCondition));
    line.insert(98, decimal(clarityII.RainCondition));
    line.insert(100, decimal(clarityII.DayCondition));
    line.insert(103, Format("%1.1f", clarityII.MagnitudeSec));
    line.insert(110, Format("%1.0f", clarityII.WindDir));
    return line.cut(kLayoutIILength);
}

} // namespace

std::string IntToStr2Digits(std::uint16_t n) {
    // 7 gives "07", 42 gives "42".
    return n < 10 ? "0" + Format("%d", n) : Format("%d", n);
}

std::string IntToStr5Digits(std::uint32_t n) {
    const std::string digits = Format("%u", n);
    // 42 gives "00042".
    return digits.size() < 5 ? std::string(5 - digits.size(), '0') + digits : digits;
}

std::string BuildVavuvArezovLine(const TcapteursInfos &reading, TFileVersionDataCS format,
                                 TDateTime now, const TClarityData &clarity,
                                 const TClarityIIData &clarityII) {
    const std::uint32_t age = ageSeconds(reading.DateSysteme, now);
    if (format == VavuvArezovI_File)
        return layoutI(reading, age, now, clarity);
    return layoutII(reading, age, now, clarityII);
}

std::string WriteVavuvArezovFile(TcapteursInfos reading, const std::string &fileName,
                                 TFileVersionDataCS format) {
    std::string cause;
    try {
        // Now() and the global clarity records are read at the moment of the call.
        const std::string line =
            BuildVavuvArezovLine(reading, format, Now(), ClarityData, ClarityIIData);
        // Readable by observatory software under another account.
        WriteFileAtomically(fileName, line + "\r\n", 0644);
        return {};
    } catch (const std::exception &e) {
        cause = e.what();
    } catch (...) {
        cause = "unknown error";
    }
    // Both the building of the line and its write are caught, so a range error in the reading is
    // logged like a write failure.
    LogMessage("Write of " + fileName + " CSII/I file has failed !");
    LogMessage("  reason: " + cause);
    return cause;
}

std::string DefaultBoltWoodFileName() {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    // The runtime folder is used only when it is an absolute path to a directory owned by this
    // user with no group or other permissions. Otherwise the data folder is used.
    if (runtime != nullptr && runtime[0] == '/' && ::stat(runtime, &st) == 0 &&
        S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0) {
        std::string folder(runtime);
        // A separator is added only when missing: "/run/x" becomes "/run/x/recfile.txt".
        if (folder.back() != '/')
            folder += '/';
        return folder + "recfile.txt";
    }
    return DataPath + "recfile.txt";
}

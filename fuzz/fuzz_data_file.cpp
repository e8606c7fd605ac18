// A monthly data file's bytes as the loader takes them, then what start-up does with the points
// (time order, the history's merge, the chronology check). Every record is accounted for, only a
// sound point of the month comes back from past the declared count, and the points given must
// survive being written and read again.
#include "fuzz/FuzzCheck.h"

#include "model/DataFiles.h"
#include "model/DataRecordCodec.h"
#include "model/Errors.h"
#include "model/HistoryOrder.h"
#include "model/Records.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::span<const std::uint8_t> image(data, size);
    std::vector<TcapteursInfos> points;
    LoadedDataFile file;
    try {
        file = LoadDataFileImage("2024_03.bin", 2024, 3, image, points);
    } catch (const Exception &) {
        FUZZ_CHECK(points.empty());
        return 0;
    }
    // Whole records only; a header cut short gives none.
    if (size < kDataFileHeaderSize) {
        FUZZ_CHECK(points.empty() && !file.Intact);
        return 0;
    }
    // Every whole record is a point given, a point of another month given apart, or a record
    // past the declared count left out.
    const std::size_t whole = (size - kDataFileHeaderSize) / kDataRecordSize;
    FUZZ_CHECK(file.DeclaredRecords + file.PastCount == whole &&
               file.Recovered + file.Repeated <= file.PastCount);
    FUZZ_CHECK(points.size() + file.OtherMonths.size() == file.DeclaredRecords + file.Recovered);
    // Nothing past the declared records is dropped unseen: a whole record there that is neither
    // among the points given nor an exact copy of a record given before it, or bytes short of a
    // record, is what "left out" means (the file is then kept aside), and nothing else is.
    bool pastMissing = false;
    std::size_t given = points.size() - file.Recovered; // the points given from past the count
    std::size_t repeated = 0;
    // Only a sound point of the month is taken back, or counted as a copy.
    const auto sound = [](const TcapteursInfos &p) {
        std::int64_t month = 0;
        for (float value : {p.ValueSkyVolts, p.ValueSkyDeg, p.ValueCanVolts, p.ValueCanDeg,
                            p.ValueTempDeg, p.ValueTempFceDeg, p.DeltaTempDeg, p.Humidity,
                            p.DewPoint, p.WindSpeedMax_ms, p.DirSpeedMax_deg, p.PowerVolts})
            if (!std::isfinite(value))
                return false;
        return std::isfinite(p.Lumex) && MonthIndexOf(p.DateSysteme, month) &&
               month == MonthIndex(2024, 3);
    };
    const auto givenBefore = [&](const TcapteursInfos &record, std::size_t until) {
        if (!sound(record))
            return false;
        for (std::size_t j = 0; j < until; ++j)
            if (SameDataRecord(record, DecodeDataRecordAt(image, j)))
                return j < file.DeclaredRecords ||
                       std::any_of(
                           points.end() - static_cast<std::ptrdiff_t>(file.Recovered), points.end(),
                           [&](const TcapteursInfos &p) { return SameDataRecord(p, record); });
        return false;
    };
    for (std::size_t i = file.DeclaredRecords; i < whole; ++i) {
        const TcapteursInfos record = DecodeDataRecordAt(image, i);
        if (given < points.size() && SameDataRecord(points[given], record))
            ++given;
        else if (givenBefore(record, i))
            ++repeated;
        else
            pastMissing = true;
    }
    FUZZ_CHECK(repeated == file.Repeated);
    const bool partialPast = (size - kDataFileHeaderSize) % kDataRecordSize != 0 &&
                             file.DeclaredRecords == file.DeclaredCount;
    FUZZ_CHECK(!file.LeftOut || pastMissing || partialPast);
    FUZZ_CHECK(file.LeftOut || (!pastMissing && !partialPast));
    // A date within a millisecond of midnight rounds to the next day: the same margin as below.
    const TDateTime march = EncodeDate(2024, 3, 1), april = EncodeDate(2024, 4, 1);
    for (const TcapteursInfos &p : file.OtherMonths)
        FUZZ_CHECK(std::isfinite(p.DateSysteme) &&
                   !(p.DateSysteme >= march + 0.001 && p.DateSysteme < april - 0.001));
    // The file says whether it gave a point without a usable date: an edit of such a point
    // rewrites it.
    FUZZ_CHECK(file.Undated ==
               std::any_of(points.begin(), points.end(),
                           [](const TcapteursInfos &p) { return !IsUsableDate(p.DateSysteme); }));
    // What comes back from past the count is a sound point of the month.
    for (std::size_t i = points.size() - file.Recovered; i < points.size(); ++i) {
        const TcapteursInfos &p = points[i];
        FUZZ_CHECK(p.DateSysteme >= march - 0.001 && p.DateSysteme < april + 0.001);
        FUZZ_CHECK(std::isfinite(p.ValueSkyDeg) && std::isfinite(p.Humidity) &&
                   std::isfinite(p.Lumex) && std::isfinite(p.PowerVolts));
    }
    // Written back and read again, the points are the same to the byte (a flag byte other than
    // 0 or 1 reads as 1, so the first rewrite may change those bytes, and only those).
    const std::vector<std::uint8_t> written = EncodeDataFile(points);
    std::vector<TcapteursInfos> reread;
    const LoadedDataFile again = LoadDataFileImage("2024_03.bin", 2024, 3, written, reread);
    FUZZ_CHECK(again.Intact && again.OtherMonths.empty() && again.PastCount == 0 &&
               again.InOrder == file.InOrder && !again.LeftOut);
    FUZZ_CHECK(EncodeDataFile(reread) == written);
    if (file.Intact)
        FUZZ_CHECK(written.size() == size - kDataRecordSize * file.OtherMonths.size());

    SortByTime(points);
    TTDataStation history;
    // Twice: the second pass adds only what is not an exact copy of a point already there.
    MergeIntoHistory(history, points);
    const std::size_t merged = history.Points.size();
    FUZZ_CHECK(MergeIntoHistory(history, points) == 0 && history.Points.size() == merged);
    CheckChronology(history);
    for (std::size_t i = 1; i < history.Points.size(); ++i)
        FUZZ_CHECK(!(history.Points[i].DateSysteme < history.Points[i - 1].DateSysteme));
    if (!history.Points.empty()) {
        try {
            MonthsSpanned(FirstDate{history.Points.front().DateSysteme},
                          LastDate{history.Points.back().DateSysteme});
        } catch (const Exception &) {
        }
    }
    return 0;
}

// A monthly data file's bytes as the loader takes them, then what start-up does with the points
// (time order, the history's merge, the chronology check). The points it gives must survive being
// written and read again.
#include "fuzz/FuzzCheck.h"

#include "model/DataFiles.h"
#include "model/DataRecordCodec.h"
#include "model/Errors.h"
#include "model/HistoryOrder.h"
#include "model/Records.h"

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
    FUZZ_CHECK(points.size() == (size - kDataFileHeaderSize) / kDataRecordSize);
    // Written back and read again, the points are the same to the byte (a flag byte other than
    // 0 or 1 reads as 1, so the first rewrite may change those bytes, and only those).
    const std::vector<std::uint8_t> written = EncodeDataFile(points);
    std::vector<TcapteursInfos> reread;
    const LoadedDataFile again = LoadDataFileImage("2024_03.bin", 2024, 3, written, reread);
    FUZZ_CHECK(again.Intact && again.OwnMonthOnly == file.OwnMonthOnly);
    FUZZ_CHECK(EncodeDataFile(reread) == written);
    if (file.Intact)
        FUZZ_CHECK(written.size() == size);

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

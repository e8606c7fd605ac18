// Records of the head's memory, 17 bytes each, decoded one after another into the same point as
// the download does (each record starts from the previous point's values); the first bytes give
// the recording interval and the memory state the download plans from, and again, read the
// other way round, a later memory state whose new records a download reads before it ends.
#include "fuzz/FuzzCheck.h"

#include "model/Errors.h"
#include "model/Records.h"
#include "sensorlink/MemoryRecord.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 6)
        return 0;
    const auto interval = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    const std::uint32_t pointer = data[2] << 16 | data[3] << 8 | data[4];
    const std::uint32_t passes = data[5];
    try {
        const DownloadPlan plan = PlanDownload(pointer, passes);
        std::uint32_t planned = 0;
        for (const RecordRange &range : plan.ranges) {
            FUZZ_CHECK(range.first >= 1 && range.first <= range.last &&
                       range.last <= EEPROMMaxRecords);
            planned += range.last - range.first + 1;
            const OrderBytes request = RecordRequest(range.last);
            FUZZ_CHECK(request.size() == 4);
        }
        FUZZ_CHECK(planned == plan.total);
    } catch (const Exception &) {
    }
    // The same bytes as the pointer and wraps of a second report, read the other way round.
    const std::uint32_t later = data[4] << 16 | data[3] << 8 | data[2];
    if (const auto written = RecordsWrittenBetween(pointer, passes, later, data[1])) {
        std::uint32_t count = 0;
        for (const RecordRange &range : *written) {
            FUZZ_CHECK(range.first >= 1 && range.first <= range.last &&
                       range.last <= EEPROMMaxRecords);
            count += range.last - range.first + 1;
        }
        FUZZ_CHECK(count <= EEPROMMaxRecords);
    }

    TSetupInfos_Hardware hw;
    hw.RH_Correction = 0;
    TcapteursInfos point;
    const std::span<const std::uint8_t> records(data + 6, size - 6);
    for (std::size_t at = 0; at < records.size(); at += EEPROMRecordSize) {
        // The last record may be short: the decoder must refuse it, not read past it.
        const auto record =
            records.subspan(at, std::min<std::size_t>(EEPROMRecordSize, records.size() - at));
        try {
            DecodeMemoryRecord(record, interval, hw, point);
        } catch (const Exception &) {
            continue;
        }
        FUZZ_CHECK(record.size() == EEPROMRecordSize);
        FUZZ_CHECK(std::isfinite(point.DateSysteme));
        FUZZ_CHECK(point.RainStatus <= 1);
    }
    return 0;
}

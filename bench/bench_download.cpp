// Memory download of a full head memory (7,710 records) against the fake head on a
// pseudo-terminal, in records per second beside the wire limit at 115,200 baud: into an empty
// history, and in front of a year of history (every point read merged into place).
#include "model/DateTime.h"
#include "model/Folders.h"
#include "model/Records.h"
#include "sensorlink/ComObjRs232.h"
#include "sensorlink/ComThread.h"
#include "sensorlink/MemoryRecord.h"
#include "sensorlink/OrderCodec.h"
#include "sensorlink/PortTable.h"
#include "sensorlink/SensorOrders.h"
#include "tests/support/FakeHeadModel.h"
#include "tests/support/TestHome.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// 8N1: 10 bits a byte; one exchange is a 7-byte request and a 20-byte reply.
constexpr double kWireRecordsPerSecond = 115200.0 / 10.0 / (7 + 20);

void fillMemory(FakeHeadModel &model) {
    const TDateTime start = EncodeDateTime(2024, 3, 1, 0, 0, 0);
    for (std::uint32_t n = 1; n <= EEPROMMaxRecords; ++n) {
        FakeMemoryPoint point;
        point.time = start + (n - 1) * OneMinute;
        point.humidity = 40 + n % 50;
        point.lightCounter = 1000 + n;
        model.writeRecord(n, point);
    }
    model.change([](FakeHeadModel::State &s) {
        s.pointer = 0;
        s.passes = 1;
    });
}

// A year of polls a minute apart, all of them after the records of fillMemory(): each batch of
// downloaded points is merged in front of the whole history.
std::vector<TcapteursInfos> yearOfHistory() {
    std::vector<TcapteursInfos> points(525600);
    const TDateTime start = EncodeDateTime(2024, 4, 1, 0, 0, 0);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i].DateSysteme = start + static_cast<double>(i) * OneMinute;
    return points;
}

void downloadFullMemory(benchmark::State &state, const std::vector<TcapteursInfos> &history) {
    IsolateTestHome();
    DataDeclaraInit();
    LogPath = MakeTestFolder("bench-logs") + "/";
    DataPath = MakeTestFolder("bench-data") + "/";

    FakeSensorHead head;
    FakeHeadModel model(head);
    fillMemory(model);
    WritePortMapping(7, head.slavePath());
    TComObjRs232 port;
    port.OpenCom(7, false);
    // The line's first request waits the latest a reply owed from before the open can come:
    // that wait is no part of a download.
    TArrayByte version;
    port.SendOrder_ReceiveFeedBack({OrderCode::Version}, version);
    TCalibrationPD calibration;
    TOrderContext context(port, {}, calibration);
    HeadMemoryKeeper memory;

    std::int64_t records = 0;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(DataStation.Lock);
            DataStation.Points = history;
        }
        SensorOrder::DownLoadData(context, memory);
        records += EEPROMMaxRecords;
    }
    state.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    state.counters["wire_limit_records_per_s"] = kWireRecordsPerSecond;
    state.SetItemsProcessed(records);
}

void BM_DownloadFullMemory(benchmark::State &state) {
    downloadFullMemory(state, {});
}

void BM_DownloadFullMemoryOlderThanAYearOfHistory(benchmark::State &state) {
    downloadFullMemory(state, yearOfHistory());
}

} // namespace

BENCHMARK(BM_DownloadFullMemory)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DownloadFullMemoryOlderThanAYearOfHistory)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("Wire limit at 115200 baud: %.0f records/s (7-byte request, 20-byte reply); "
                "target on a pseudo-terminal: %.0f records/s\n",
                kWireRecordsPerSecond, 10 * kWireRecordsPerSecond);
    benchmark::Shutdown();
    return 0;
}

// One request/reply exchange with the fake head on a pseudo-terminal, in exchanges per second,
// beside the most a 115,200-baud line allows for the same frames.
#include "model/Folders.h"
#include "sensorlink/ComObjRs232.h"
#include "sensorlink/PortTable.h"
#include "tests/support/FakeSensorHead.h"
#include "tests/support/TestHome.h"

#include <benchmark/benchmark.h>

namespace {
void BM_ExchangeOnPty(benchmark::State &state) {
    IsolateTestHome();
    LogPath = MakeTestFolder("bench-logs") + "/";
    FakeSensorHead head;
    // A memory record request (7 bytes) and its 17-byte record reply (20 bytes).
    head.answer(0x31, TArrayByte(17, 0x5A));
    WritePortMapping(9, head.slavePath());
    TComObjRs232 port;
    port.OpenCom(9, false);
    const TArrayByte order{0x31, 0x00, 0x01, 0x10};
    TArrayByte payload;
    // The line's first request waits the latest a reply owed from before the open can come:
    // that wait is no part of an exchange.
    port.SendOrder_ReceiveFeedBackQuick(order, payload);
    for (auto _ : state) {
        port.SendOrder_ReceiveFeedBackQuick(order, payload);
        benchmark::DoNotOptimize(payload.data());
    }
    state.SetItemsProcessed(state.iterations());
    // 10 bits a byte on the line: 27 bytes per exchange.
    state.counters["wire_limit_per_s"] = 115200.0 / 10.0 / 27.0;
}
BENCHMARK(BM_ExchangeOnPty)->UseRealTime()->MinTime(1.0);
} // namespace

BENCHMARK_MAIN();

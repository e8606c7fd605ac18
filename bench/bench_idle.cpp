// The monitor's CPU time while it runs idle in simulation (no history, its polls at their
// normal periods) beside a bare Qt window updating two labels each second, both running at the
// same time: at most 2 times. Median of several rounds of a minute. Run it under an X server:
// xvfb-run -a bench_idle.
//   bench_idle [--rounds=N] [--seconds=S]
#include "bench/Interleaved.h"
#include "bench/MonitorProcess.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestHome.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char **argv) {
    IsolateTestHome();
    QCoreApplication app(argc, argv);
    const int rounds = IntArgument(argc, argv, "rounds", 3);
    const int seconds = IntArgument(argc, argv, "seconds", 60);
    const ProgramBench bench(argv[0]);
    if (!bench.ready())
        return 2;
    const MonitorHome monitorHome("idle-monitor");
    const MonitorHome labelsHome("idle-labels");

    std::vector<double> monitorCpu, labelsCpu;
    for (int round = 0; round < rounds; ++round) {
        MapWatcher watcher;
        WindowProgram monitor(MonitorProgram(), {QStringLiteral("/Sim=1")}, monitorHome,
                              bench.busAddress(), {});
        WindowProgram labels(IdleLabelsProgram(), {}, labelsHome, bench.busAddress(), {});
        try {
            monitor.waitForWindow(watcher, kMonitorTitle);
            labels.waitForWindow(watcher, "idle labels");
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::seconds(3)); // start-up work done
        const double m0 = monitor.cpuSeconds(), l0 = labels.cpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        monitorCpu.push_back(monitor.cpuSeconds() - m0);
        labelsCpu.push_back(labels.cpuSeconds() - l0);
        std::printf("  round %d: monitor %.3f s, bare window %.3f s of CPU in %d s\n", round + 1,
                    monitorCpu.back(), labelsCpu.back(), seconds);
        std::fflush(stdout);
    }
    std::printf("bench_idle: CPU over %d s, medians: monitor %.3f s, bare window %.3f s\n", seconds,
                Median(monitorCpu), Median(labelsCpu));
    ReportRatio("idle CPU: monitor / bare window with two labels",
                Median(monitorCpu) / Median(labelsCpu), 2.0);
    return 0;
}

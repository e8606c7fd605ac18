/*
 * Timing and argument helpers shared by the benchmarks. Two clocks read with clock_gettime give
 * milliseconds. InterleavedMedians picks one of them, runs every case once per round after an
 * untimed warm-up, keeps each case's times apart, and prints and returns their medians through
 * Median. ReportRatio checks a ratio against its target, and IntArgument parses what TextArgument
 * finds for "--name=value".
 */
#include "bench/Interleaved.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // Seconds scaled to milliseconds plus nanoseconds scaled down: 2 s and 500,000 ns give 2000.5
    // ms.
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double WallMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An odd count takes the middle value; an even count averages the two middle ones, so {1, 3,
    // 5, 7} gives (3 + 5) / 2 = 4.
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<double> InterleavedMedians(const std::vector<BenchCase> &cases, int rounds,
                                       BenchClock clock) {
    const auto now = clock == BenchClock::ThreadCpu ? ThreadCpuMs : WallMs;
    std::vector<std::vector<double>> times(cases.size());
    // Round -1 is the warm-up: its cases run but the check below drops their times, so each case
    // runs rounds + 1 times.
    for (int round = -1; round < rounds; ++round) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            // prepare runs before the start is read, so its cost stays out of the measurement.
            if (cases[i].prepare)
                cases[i].prepare();
            const double start = now();
            cases[i].run();
            const double elapsed = now() - start;
            if (round >= 0)
                times[i].push_back(elapsed);
        }
    }
    std::vector<double> medians;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        medians.push_back(Median(times[i]));
        std::printf("  %-44s median %9.3f ms  (min %.3f, max %.3f, %d rounds)\n",
                    cases[i].name.c_str(), medians.back(),
                    *std::min_element(times[i].begin(), times[i].end()),
                    *std::max_element(times[i].begin(), times[i].end()), rounds);
    }
    std::fflush(stdout);
    return medians;
}

bool ReportRatio(const std::string &what, double ratio, double target) {
    // A ratio equal to the target counts as met: 2.5 against 2.5 is met, 2.51 is not.
    const bool met = ratio <= target;
    std::printf("RATIO %-52s %6.2f  (target <= %.2f): %s\n", what.c_str(), ratio, target,
                met ? "met" : "not met");
    std::fflush(stdout);
    return met;
}

std::string TextArgument(int argc, char **argv, const std::string &name,
                         const std::string &fallback) {
    const std::string prefix = "--" + name + "=";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // rfind from position 0 is a prefix test. The first matching argument wins, and
        // "--rounds=" alone gives an empty value.
        if (a.rfind(prefix, 0) == 0)
            return a.substr(prefix.size());
    }
    return fallback;
}

int IntArgument(int argc, char **argv, const std::string &name, int fallback) {
    const std::string text = TextArgument(argc, argv, name, "");
    // A missing or empty value gives the fallback; text that is not a number gives atoi's 0.
    return text.empty() ? fallback : std::atoi(text.c_str());
}

// Load and save throughput of a year of one-minute history (12 monthly files of about 43,200
// points), beside a plain read of the same bytes, so the ratio shows what decoding costs.
#include "model/AtomicFile.h"
#include "model/DataFiles.h"
#include "model/DataRecordCodec.h"
#include "model/Folders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int kPointsPerMonth = 30 * 1440;
const TDateTime kToday = EncodeDateTime(2024, 12, 31, 23, 0);

struct YearOfHistory {
    std::string dir;
    std::vector<std::string> files;
    std::size_t bytes = 0;
    std::size_t points = 0;

    YearOfHistory() {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brumacast-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make the benchmark folder");
        dir = pattern + "/Datas/";
        LogPath = pattern + "/";
        AppPath = pattern + "/";
        ForceDirectories(dir);
        for (int month = 1; month <= 12; ++month) {
            std::vector<TcapteursInfos> points(kPointsPerMonth);
            const TDateTime start = EncodeDate(2024, month, 1);
            for (int i = 0; i < kPointsPerMonth; ++i) {
                TcapteursInfos &p = points[static_cast<std::size_t>(i)];
                p.DateSysteme = start + i * OneMinute;
                p.ValueSkyDeg = -20.0f + static_cast<float>(i % 100) / 10.0f;
                p.ValueTempDeg = 10.0f;
                p.Humidity = 60.0f;
                p.LightValueAbs = static_cast<Cardinal>(i);
                p.Lumex = 2.5;
            }
            const std::string name = DataFileName(dir, 2024, month);
            WriteFileAtomically(name, EncodeDataFile(points));
            files.push_back(name);
            bytes += kDataFileHeaderSize + kDataRecordSize * points.size();
            this->points += points.size();
        }
    }
};

const YearOfHistory &history() {
    static YearOfHistory h;
    return h;
}

// The twelve files read into one buffer kept between runs: what the disk (here the page cache)
// gives.
std::size_t plainRead(const YearOfHistory &h, std::vector<std::uint8_t> &buffer) {
    std::size_t total = 0;
    for (const std::string &name : h.files) {
        ReadWholeFile(name, buffer);
        total += buffer.size();
    }
    return total;
}

// The twelve files read one after the other into a new buffer the size of the year (with the
// same large-page advice the loader gives its array): the bytes plus the fresh memory a loaded
// history needs.
std::size_t plainReadIntoNewYear(const YearOfHistory &h) {
    std::unique_ptr<std::uint8_t[]> year(new std::uint8_t[h.bytes]);
    constexpr std::uintptr_t kLarge = 2u << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(year.get());
    const std::uintptr_t from = (begin + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t to = (begin + h.bytes) & ~(kLarge - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
    std::size_t at = 0;
    for (const std::string &name : h.files) {
        int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t n = 0;
        while ((n = ::read(fd, year.get() + at, h.bytes - at)) > 0)
            at += static_cast<std::size_t>(n);
        ::close(fd);
    }
    benchmark::DoNotOptimize(year.get());
    return at;
}

// Best rate of a few runs of a reader, in bytes per second.
template <typename Reader> double bestRate(const YearOfHistory &h, Reader read) {
    double best = 0;
    for (int i = 0; i < 5; ++i) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(read());
        std::chrono::duration<double> s = std::chrono::steady_clock::now() - start;
        best = std::max(best, static_cast<double>(h.bytes) / s.count());
    }
    return best;
}

// Runs one pass of `work` per iteration and reports records/s and MB/s beside both plain reads.
template <typename Work> void measure(benchmark::State &state, Work work) {
    const YearOfHistory &h = history();
    std::vector<std::uint8_t> buffer;
    const double plain = bestRate(h, [&] { return plainRead(h, buffer); });
    const double plainNew = bestRate(h, [&] { return plainReadIntoNewYear(h); });
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        work(state);
        std::chrono::duration<double> s = std::chrono::steady_clock::now() - start;
        seconds += s.count();
    }
    const double rate =
        static_cast<double>(h.bytes) * static_cast<double>(state.iterations()) / seconds;
    state.SetItemsProcessed(static_cast<std::int64_t>(h.points) * state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(h.bytes) * state.iterations());
    state.counters["MB/s"] = rate / 1e6;
    state.counters["plain_MB/s"] = plain / 1e6;
    state.counters["plain_new_MB/s"] = plainNew / 1e6;
    state.counters["vs_plain"] = rate / plain;
    state.counters["vs_plain_new"] = rate / plainNew;
}

void BM_PlainRead(benchmark::State &state) {
    const YearOfHistory &h = history();
    std::vector<std::uint8_t> buffer;
    for (auto _ : state)
        benchmark::DoNotOptimize(plainRead(h, buffer));
    state.SetItemsProcessed(static_cast<std::int64_t>(h.points) * state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(h.bytes) * state.iterations());
}

void BM_PlainReadIntoNewYear(benchmark::State &state) {
    const YearOfHistory &h = history();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainReadIntoNewYear(h));
    state.SetItemsProcessed(static_cast<std::int64_t>(h.points) * state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(h.bytes) * state.iterations());
}

void BM_LoadDataFiles(benchmark::State &state) {
    const YearOfHistory &h = history();
    measure(state, [&](benchmark::State &s) {
        TTDataStation data;
        LoadDataFiles(h.dir, 12, data, kToday);
        if (data.Points.size() != h.points)
            s.SkipWithError("points missing");
    });
}

// A save of the twelve months loaded whole: ".back" copy and an atomic, flushed rewrite each.
void BM_SaveDataFiles(benchmark::State &state) {
    const YearOfHistory &h = history();
    TTDataStation data;
    LoadDataFiles(h.dir, 12, data, kToday);
    measure(state, [&](benchmark::State &) { SaveDataFiles(h.dir, 12, data, LastDate{kToday}); });
}

// A save of twelve months not held whole in memory: each file is read and merged first; one
// changed point makes December rewritten, the other months are found unchanged.
void BM_SaveMerging(benchmark::State &state) {
    const YearOfHistory &h = history();
    TTDataStation data;
    LoadDataFiles(h.dir, 12, data, kToday);
    measure(state, [&](benchmark::State &) {
        data.WholeMonthFiles.clear();
        data.Points.back().Humidity += 1;
        SaveDataFiles(h.dir, 12, data, LastDate{kToday});
    });
}

} // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadIntoNewYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDataFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDataFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveMerging)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

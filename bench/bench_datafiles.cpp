// Load and save of a year of one-minute history (twelve monthly files, each month's days of
// readings, in time order as the monitor writes them), each beside a plain read of the same
// files into a new buffer the size of the year: the bytes plus the fresh memory a loaded history
// needs. Interleaved, median of several rounds (the load in the thread's CPU time, the saves in
// wall time). Target: the load at most 2.5 times the plain read (what it took before the
// history was kept in time order).
//   bench_datafiles [--rounds=N]
#include "bench/Interleaved.h"

#include "model/AtomicFile.h"
#include "model/DataFiles.h"
#include "model/DataRecordCodec.h"
#include "model/Folders.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace {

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
            const int minutes = DaysInMonth(2024, month) * 1440;
            std::vector<TcapteursInfos> points(static_cast<std::size_t>(minutes));
            const TDateTime start = EncodeDate(2024, month, 1);
            for (int i = 0; i < minutes; ++i) {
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

// The twelve files read one after the other into a new buffer the size of the year (with the
// same large-page advice the loader gives its array).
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
    volatile std::uint8_t sink = year[at / 2];
    (void)sink;
    return at;
}

// One point of each month changed, so a save has every month to write.
void changeEveryMonth(TTDataStation &data) {
    std::lock_guard lock(data.Lock);
    const std::size_t step = data.Points.size() / 12;
    for (std::size_t i = step / 2; i < data.Points.size(); i += step)
        data.Points[i].Humidity += 1;
}

} // namespace

int main(int argc, char **argv) {
    const int rounds = IntArgument(argc, argv, "rounds", 9);
    const YearOfHistory year, forWhole, forMerging;
    std::size_t loaded = 0;
    TTDataStation whole, merging;
    LoadDataFiles(forWhole.dir, 12, whole, kToday);
    LoadDataFiles(forMerging.dir, 12, merging, kToday);
    std::printf("bench_datafiles: %zu points in 12 monthly files, %.1f MB\n", year.points,
                static_cast<double>(year.bytes) / 1e6);

    // From the page cache both are work of this thread: its CPU time, less at the mercy of a
    // busy machine than the wall clock.
    std::printf("load, CPU time of the thread:\n");
    const std::vector<double> load = InterleavedMedians(
        {{"plain read of the files into a new buffer", [&] { plainReadIntoNewYear(year); }},
         {"LoadDataFiles of the year",
          [&] {
              TTDataStation data;
              LoadDataFiles(year.dir, 12, data, kToday);
              loaded = data.Points.size();
          }}},
        rounds, BenchClock::ThreadCpu);
    if (loaded != year.points) {
        std::fprintf(stderr, "points loaded: %zu of %zu\n", loaded, year.points);
        return 1;
    }

    // Saves wait for the disk: wall time, each in a folder of its own.
    std::printf("saves, wall time:\n");
    const std::vector<double> saves = InterleavedMedians(
        {{"plain read of the files into a new buffer", [&] { plainReadIntoNewYear(year); }},
         {"save of twelve months held whole, each changed",
          [&] { SaveDataFiles(forWhole.dir, 12, whole, LastDate{kToday}); },
          [&] { changeEveryMonth(whole); }},
         {"save of twelve months merged with their files",
          [&] { SaveDataFiles(forMerging.dir, 12, merging, LastDate{kToday}); },
          [&] {
              std::lock_guard lock(merging.Lock);
              merging.Months.clear();
              merging.Points.back().Humidity += 1;
          }}},
        rounds, BenchClock::Wall);
    std::printf("the saves beside the plain read: %.2f (held whole), %.2f (merged)\n",
                saves[1] / saves[0], saves[2] / saves[0]);
    ReportRatio("load of a year / plain read into a new buffer", load[1] / load[0], 2.5);
    return 0;
}

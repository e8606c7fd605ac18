// A settings file with many sections (graph-scale keys never cleaned up): the start-up's reads
// of every setting from a fresh file and the close's write of the graph scales, beside a plain
// read and a plain rewrite (read, then replaced whole and flushed as the store does) of the same
// file, for N sections and for N / 5. The reader keeps its keys indexed, so its cost grows with
// the file as the plain read's does: at both sizes reading the settings costs at most 100 plain
// reads of the file (it is parsed into keys and values) and the close's write at most 15 plain
// rewrites (it reads and parses the file again under its lock, then formats it). A reader that
// looked every key up among all the others before it cost 10,000 plain reads at 20,000 sections,
// and five times more per byte at five times the sections. Interleaved, median of several rounds,
// wall time.
//   bench_settings [--rounds=N] [--sections=N]
#include "bench/Interleaved.h"
#include "tests/support/TestHome.h"

#include "model/AtomicFile.h"
#include "model/Conversions.h"
#include "model/Folders.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "monitor/GraphScaleStore.h"
#include "monitor/StartupSequence.h"

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>

namespace {

// A settings file as the program writes it, followed by `sections` keys of graphs long gone.
std::string settingsText(int sections) {
    std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Brumacast\\Config]\n"
                       "\"NbMonthtoLoad\"=\"2\"\n\"PortCom\"=\"3\"\n\"SeuilCloudy\"=\"-18\"\n"
                       "\"BoltWoodFileName\"=\"\\\"/srv/observatory/recfile.txt\\\"\"\n";
    for (int i = 0; i < sections; ++i) {
        text += "\n[HKEY_CURRENT_USER\\Software\\Brumacast\\GraphicScales\\Old" +
                std::to_string(i) + "]\n\"X1\"=\"45000.5\"\n\"Y1\"=\"-20\"\n";
    }
    return text;
}

// One settings file in a configuration folder of its own; the program's store finds it through
// XDG_CONFIG_HOME, set before each use.
struct SettingsHome {
    SettingsHome(const std::string &hint, int sections)
        : config(MakeTestFolder(hint))
        , text(settingsText(sections)) {
        use();
        ForceDirectories(config + "/Brumacast");
        writeAfresh();
    }
    void use() const { setenv("XDG_CONFIG_HOME", config.c_str(), 1); }
    // A new file: nothing of an earlier reading is kept.
    void writeAfresh() const { WriteFileAtomically(DatabaseRegistry.FileName(), text, 0600); }
    std::string file() const { return config + "/Brumacast/Brumacast.reg"; }

    std::string config;
    std::string text;
};

// The store forgets the file it read last (freeing a large one takes time of its own), as at a
// fresh start: it looks at a folder without settings.
void forgetTheLastFile() {
    static const std::string none = MakeTestFolder("settings-none");
    setenv("XDG_CONFIG_HOME", none.c_str(), 1);
    DatabaseRegistry.SWKeyExists();
}

void readEverySetting() {
    ReadMonthsToLoad();
    ReadStartupSettings(Now());
}

void writeGraphScales() {
    TDatabaseRegistry::Batch batch(DatabaseRegistry);
    for (std::string_view graph :
         {RegGraphKey::ImageSkyCl, RegGraphKey::ImageSkyLight, RegGraphKey::ImageWindSpeed,
          RegGraphKey::ImageHumidity, RegGraphKey::ImageTemps, RegGraphKey::ImageVolts,
          RegGraphKey::ImageHeater})
        SaveGraphScale(DatabaseRegistry, graph, TgraphicSetupSky{}, Now());
}

} // namespace

int main(int argc, char **argv) {
    // Freed memory stays with the process, so every round runs on memory already mapped: the
    // page faults of fresh memory (very costly on some virtual machines, and different from one
    // round to the next as the heap grows and shrinks) are left out of every case alike.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    IsolateTestHome();
    LogPath = MakeTestFolder("settings-log") + "/";
    const int rounds = IntArgument(argc, argv, "rounds", 7);
    const int sections = IntArgument(argc, argv, "sections", 100000);
    const SettingsHome large("settings-large", sections);
    const SettingsHome small("settings-small", sections / 5);

    std::vector<BenchCase> cases;
    for (const SettingsHome *home : {&small, &large}) {
        const std::string size =
            " (" + std::to_string(home == &small ? sections / 5 : sections) + " sections)";
        cases.push_back({"plain read of the file" + size,
                         [home] { ReadWholeFile(home->file(), kSettingsFileMaxBytes); }});
        cases.push_back({"start-up: every setting read" + size, readEverySetting, [home] {
                             forgetTheLastFile();
                             home->use();
                             home->writeAfresh();
                         }});
        cases.push_back({"close: the graph scales written" + size, writeGraphScales, [home] {
                             forgetTheLastFile();
                             home->use();
                         }});
        cases.push_back({"plain rewrite: read, then replaced as it was" + size, [home] {
                             WriteFileAtomically(home->file(),
                                                 ReadWholeFile(home->file(), kSettingsFileMaxBytes),
                                                 0600);
                         }});
    }
    std::printf("bench_settings: %d and %d sections, %.1f and %.1f MB, wall time\n", sections / 5,
                sections, static_cast<double>(small.text.size()) / 1e6,
                static_cast<double>(large.text.size()) / 1e6);
    const std::vector<double> ms = InterleavedMedians(cases, rounds, BenchClock::Wall);
    if (SetupInfos.NbMonthtoLoad != 2) {
        std::fprintf(stderr, "the settings were not read (%u months)\n", SetupInfos.NbMonthtoLoad);
        return 1;
    }
    // ms: plain read, start-up, close, plain rewrite for the small file, then for the large one.
    bool met = true;
    for (const int at : {0, 4}) {
        const std::string size =
            " (" + std::to_string(at == 0 ? sections / 5 : sections) + " sections)";
        met = ReportRatio("start-up reads / plain read" + size, ms[at + 1] / ms[at], 100) && met;
        met =
            ReportRatio("close's write / plain rewrite" + size, ms[at + 2] / ms[at + 3], 15) && met;
    }
    return met ? 0 : 1;
}

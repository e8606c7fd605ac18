// soak: runs the real monitor for hours with shortened periods and reports whether it holds:
// memory (RSS), open descriptors and threads at the start and the end (and between), the
// readings it stored against those it should have, and the monthly files' check.
//
//   dbus-run-session -- build/tools/soak/soak [--hours H] [--scale N] [--sim]
//                                             [--sample-minutes M] [--keep] [--program PATH]
//
// --scale N (default 20) divides every poll and save period by N: a weather poll every 20/N s,
// a save every 30/N min. Against the fake head by default (the serial path, the memory download
// and the clock), in simulation with --sim. An automation client reads a property every few
// seconds all along. --keep leaves the run's folder (its log, its files) for a look afterwards;
// --program runs another build of the monitor (a copy, so that rebuilding meanwhile is safe).
#include "model/DataFiles.h"
#include "model/DateTime.h"
#include "model/Log.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "sensorlink/OrderCodec.h"
#include "sensorlink/PortTable.h"
#include "tests/support/FakeHeadModel.h"
#include "tests/support/FakeSensorHead.h"
#include "tests/support/MonthFiles.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Command-line settings with their defaults; parse() overwrites only the options it is given, and
// program defaults to the monitor built beside this tool.
struct Options {
    double hours = 3;
    double scale = 20;
    bool simulation = false;
    double sampleMinutes = 10;
    bool keep = false;
    std::string program = BRUMACAST_BINARY_DIR "/Brumacast";
};

// Reads the arguments left to right, and each option that takes a value consumes the next
// argument. An unknown option, or a value option given last without its value, fails the whole
// parse. Example: "--hours 0.5 --sim" gives hours 0.5 and simulation true, with the other options
// unchanged.
bool parse(int argc, char **argv, Options &o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--hours" && hasValue)
            o.hours = std::atof(argv[++i]);
        else if (arg == "--scale" && hasValue)
            o.scale = std::atof(argv[++i]);
        else if (arg == "--sample-minutes" && hasValue)
            o.sampleMinutes = std::atof(argv[++i]);
        else if (arg == "--sim")
            o.simulation = true;
        else if (arg == "--keep")
            o.keep = true;
        else if (arg == "--program" && hasValue)
            o.program = argv[++i];
        else
            return false;
    }
    // The values are checked only after the loop. atof gives 0 for text that is not a number, so
    // "--hours abc" is refused here instead of running for zero hours. A scale below 1 would
    // lengthen the periods instead of shortening them.
    return o.hours > 0 && o.scale >= 1 && o.sampleMinutes > 0;
}

// What the kernel says of the process now.
struct Figures {
    long rssKb = 0;
    long fds = 0;
    long threads = 0;
};

// Takes VmRSS and Threads from /proc/<pid>/status and counts the entries of /proc/<pid>/fd; a
// field or folder that cannot be read leaves its figure at 0.
Figures figuresOf(qint64 pid) {
    Figures f;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream status(proc + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind(label, 0) is a prefix test, and atol skips the blanks after the label and stops at
        // " kB", so "VmRSS:   12345 kB" gives 12345.
        if (line.rfind("VmRSS:", 0) == 0)
            f.rssKb = std::atol(line.c_str() + 6);
        else if (line.rfind("Threads:", 0) == 0)
            f.threads = std::atol(line.c_str() + 8);
    }
    std::error_code error;
    // The error_code forms keep a vanished process from throwing: a constructor that fails gives
    // the end iterator, so the count stays 0.
    for (auto it = fs::directory_iterator(proc + "/fd", error); it != fs::directory_iterator();
         it.increment(error))
        ++f.fds;
    return f;
}

// Runs the event loop (the automation client's replies) for about `ms`.
void pump(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        // Each slice handles events for at most 20 ms and then sleeps 20 ms, so a call can overrun
        // `ms` by up to one slice of about 40 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Flushed at once so that progress shows even when stdout goes to a file or a pipe.
void printFigures(const char *when, double hours, const Figures &f, std::size_t polls) {
    std::printf("%-6s %7.2f h  RSS %7ld kB  descriptors %4ld  threads %3ld  polls %zu\n", when,
                hours, f.rssKb, f.fds, f.threads, polls);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Options options;
    if (!parse(argc, argv, options)) {
        std::cerr << "usage: soak [--hours H] [--scale N] [--sim] [--sample-minutes M] [--keep] "
                     "[--program PATH]\n";
        return 2;
    }
    // Both the monitor and the property reads below talk over the session bus, so the run stops
    // before making anything when there is none.
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        std::cerr << "soak: no session bus; run it under dbus-run-session\n";
        return 2;
    }

    // A home of the run's own: settings, port table, documents, runtime folder.
    const char *tmp = std::getenv("TMPDIR");
    // mkdtemp rewrites the XXXXXX in place, hence home.data(); an unset or empty TMPDIR falls back
    // to /tmp.
    std::string home =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/brumacast-soak-XXXXXX";
    if (::mkdtemp(home.data()) == nullptr) {
        std::perror("soak: mkdtemp");
        return 1;
    }
    MakeProgramHome(home);
    // Set before the registry writes below, so that they are made with the run's own config
    // folder.
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);

    std::unique_ptr<FakeSensorHead> head;
    std::unique_ptr<FakeHeadModel> model;
    // Only against the fake head: its model answers 50 counts per second, port 1 is mapped to the
    // fake head's slave path, and PortCom is set to 1.
    if (!options.simulation) {
        head = std::make_unique<FakeSensorHead>();
        model = std::make_unique<FakeHeadModel>(*head);
        model->change([](FakeHeadModel::State &s) { s.countsPerSecond = 50; });
        WritePortMapping(1, head->slavePath());
        DatabaseRegistry.write(RegSetting::PortCom, Word{1});
    }
    const std::string weatherFile = home + "/recfile.txt";
    DatabaseRegistry.write(RegSetting::BoltWoodFileName, weatherFile);
    // Stays 3 when the setting is absent; it divides the expected count of stored readings at the
    // end.
    Word undersample = 3;
    DatabaseRegistry.read(RegSetting::UnderSampleDataFactor, undersample);

    QProcessEnvironment env = IsolatedProgramEnvironment(home);
    // The monitor receives the scale through BRUMACAST_POLL_SCALE, and ForwardedChannels sends its
    // output straight to this tool's terminal.
    env.insert(QStringLiteral("BRUMACAST_POLL_SCALE"), QString::number(options.scale));
    QProcess monitor;
    monitor.setProcessEnvironment(env);
    monitor.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList arguments;
    if (options.simulation)
        arguments << QStringLiteral("/Sim=1");
    monitor.start(QString::fromStdString(options.program), arguments);
    if (!monitor.waitForStarted(10000)) {
        std::cerr << "soak: the monitor did not start\n";
        return 1;
    }
    const std::string logFolder = home + "/docs/Kestrix/Logs/";
    const std::string dataFolder = home + "/docs/Kestrix/Datas/";
    // Reads every "_log.txt" file of the log folder, except the FTP ones, from disk again at each
    // call; polls() counts the weather polls in that text.
    auto logText = [&] {
        std::string all;
        std::error_code error;
        for (const auto &entry : fs::directory_iterator(logFolder, error))
            if (entry.path().string().find("_log.txt") != std::string::npos &&
                entry.path().string().find("FTP") == std::string::npos)
                all += ReadFileText(entry.path().string());
        return all;
    };
    auto polls = [&] { return CountOccurrences(logText(), "Start getting [Weather Data]"); };

    // Waits up to 120 s for "Startup complete...", pumping events between checks, and gives up
    // earlier if the monitor exits.
    const auto startWait = Clock::now() + std::chrono::seconds(120);
    while (CountOccurrences(logText(), "Startup complete...") == 0) {
        if (Clock::now() > startWait || monitor.state() == QProcess::NotRunning) {
            std::cerr << "soak: no \"Startup complete...\" in the log of " << home << "\n";
            return 1;
        }
        pump(200);
    }
    std::printf("soak: %.2f h at 1/%g of every period (%s), folder %s\n", options.hours,
                options.scale, options.simulation ? "simulation" : "fake head", home.c_str());

    // startedAt, on the station clock, filters the stored readings later; started, on the steady
    // clock, times the run. pollsAtStart is subtracted so that polls made during startup are not
    // counted.
    const TDateTime startedAt = Now();
    const auto started = Clock::now();
    const std::size_t pollsAtStart = polls();
    const Figures first = figuresOf(monitor.processId());
    printFigures("start", 0, first, pollsAtStart);

    QDBusConnection bus = QDBusConnection::sessionBus();
    std::size_t clientCalls = 0, clientFailures = 0;
    // Fractional hours and minutes are converted to the steady clock's duration, so options such
    // as 0.25 h work.
    const auto end = started + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double, std::ratio<3600>>(options.hours));
    auto nextSample =
        started + std::chrono::duration_cast<Clock::duration>(
                      std::chrono::duration<double, std::ratio<60>>(options.sampleMinutes));
    Figures peak = first;
    // Each turn makes one blocking Get of AmbientT with a 5 s timeout, pumps events for about 5 s,
    // then samples /proc, so a turn lasts about 5 to 10 s. Peaks are updated every turn, but
    // sample lines print only once per sampleMinutes.
    while (Clock::now() < end && monitor.state() != QProcess::NotRunning) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("ClarityII.VavuvArezovII"), QStringLiteral("/VavuvArezovII"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("ClarityII.IVavuvArezovII") << QStringLiteral("AmbientT");
        const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
        ++clientCalls;
        // A failure is counted for any reply that is not a ReplyMessage: an error reply or a
        // timeout.
        clientFailures += reply.type() == QDBusMessage::ReplyMessage ? 0 : 1;
        pump(5000);
        const Figures now = figuresOf(monitor.processId());
        peak.rssKb = std::max(peak.rssKb, now.rssKb);
        peak.fds = std::max(peak.fds, now.fds);
        peak.threads = std::max(peak.threads, now.threads);
        if (Clock::now() >= nextSample) {
            const double hours =
                std::chrono::duration<double, std::ratio<3600>>(Clock::now() - started).count();
            printFigures("sample", hours, now, polls() - pollsAtStart);
            // The next sample time advances from the previous target, not from now, so the sample
            // times do not drift.
            nextSample += std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double, std::ratio<60>>(options.sampleMinutes));
        }
    }
    // A monitor that exits during the run fails the soak here, before the close and the file
    // check.
    if (monitor.state() == QProcess::NotRunning) {
        std::cerr << "soak: the monitor ended by itself: exit " << monitor.exitCode() << "\n";
        return 1;
    }
    const double hours =
        std::chrono::duration<double, std::ratio<3600>>(Clock::now() - started).count();
    const Figures last = figuresOf(monitor.processId());
    const std::size_t pollsMade = polls() - pollsAtStart;
    printFigures("end", hours, last, pollsMade);
    std::printf("peak           RSS %7ld kB  descriptors %4ld  threads %3ld\n", peak.rssKb,
                peak.fds, peak.threads);

    // The close saves what memory holds; then the files are counted and checked.
    monitor.terminate();
    if (!monitor.waitForFinished(60000))
        monitor.kill();
    const bool cleanEnd = monitor.exitStatus() == QProcess::NormalExit && monitor.exitCode() == 0;
    const MonthFilesCheck files = CheckMonthFiles(dataFolder);
    // Only readings timed at or after startedAt are counted, so readings from before the run are
    // excluded.
    const auto stored = static_cast<std::size_t>(
        std::count_if(files.points.begin(), files.points.end(),
                      [&](const TcapteursInfos &p) { return p.DateSysteme >= startedAt; }));
    // The 20 s base period is fixed here. Example: scale 20 gives a poll every 1 s, so 3 h gives
    // 10,800 polls, and an undersample factor of 3 gives 3,600 expected readings.
    const double pollPeriod = 20.0 / options.scale;
    const double expectedPolls = hours * 3600 / pollPeriod;
    std::printf("readings stored %zu of %.0f expected (one poll in %u every %.2f s for %.2f h; "
                "%zu polls logged)\n",
                stored, expectedPolls / undersample, static_cast<unsigned>(undersample), pollPeriod,
                hours, pollsMade);
    std::printf("monthly files: %s\n", files.report().c_str());
    std::printf("errors in the log: %zu; automation calls %zu, failed %zu; close %s\n",
                CountOccurrences(logText(), "Error : "), clientCalls, clientFailures,
                cleanEnd ? "clean" : "NOT clean");
    std::printf("RSS %+ld kB, descriptors %+ld, threads %+ld from start to end\n",
                last.rssKb - first.rssKb, last.fds - first.fds, last.threads - first.threads);

    // remove_all deletes the whole run home, its log and its data files included.
    if (!options.keep)
        fs::remove_all(home);
    else
        std::printf("kept: %s\n", home.c_str());
    // Success needs both the monthly files' check and a clean close; the memory, descriptor and
    // thread figures are only printed, not judged.
    return files.passed() && cleanEnd ? 0 : 1;
}

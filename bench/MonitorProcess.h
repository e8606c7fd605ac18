// The monitor (or another window program) run as its own process on the X server of DISPLAY,
// in a home of its own: when its window is mapped, its peak memory and its CPU time.
#pragma once

#include "model/Records.h"

#include <QProcess>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class PrivateSessionBus;
struct xcb_connection_t;

// A home with the config, documents, data and runtime folders the monitor uses.
class MonitorHome {
public:
    explicit MonitorHome(const std::string &hint);
    const std::string &path() const { return m_path; }
    std::string dataFolder() const { return m_path + "/docs/Kestrix/Datas/"; }
    std::string settingsFile() const { return m_path + "/config/Brumacast/Brumacast.reg"; }
    // Empties the runtime folder (the single-instance socket a killed run leaves).
    void clearRuntime() const;

private:
    std::string m_path;
};

// Watches the X server for top-level windows being mapped; made before the program starts so
// that no map is missed.
class MapWatcher {
public:
    MapWatcher();
    ~MapWatcher();
    MapWatcher(const MapWatcher &) = delete;
    MapWatcher &operator=(const MapWatcher &) = delete;

    bool connected() const { return m_connection != nullptr; }
    // Waits until a window whose title contains `title` is mapped (or finds it among those seen
    // already); the WallMs() at which the server reported it, or a negative value after
    // `timeoutMs`.
    double waitForMapped(const std::string &title, int timeoutMs);

private:
    std::string titleOf(unsigned window);

    xcb_connection_t *m_connection = nullptr;
    std::vector<std::pair<std::string, double>> m_mapped; // title, when
    unsigned m_netWmName = 0;
    unsigned m_utf8String = 0;
};

// One run of a window program; killed (no shutdown work) when destroyed.
class WindowProgram {
public:
    WindowProgram(const std::string &program, const QStringList &arguments, const MonitorHome &home,
                  const std::string &busAddress, const std::vector<std::string> &extraEnvironment);
    ~WindowProgram();

    // The WallMs() at which the program was started.
    double startedAt() const { return m_startedAt; }
    // The WallMs() at which its window (a title holding `title`) was mapped; raises
    // std::runtime_error saying what became of the program when it is not within a minute.
    double waitForWindow(MapWatcher &watcher, const std::string &title);
    bool running() const { return m_process.state() == QProcess::Running; }
    // From /proc: the peak and current resident memory in bytes, the CPU time in seconds.
    std::size_t peakResidentBytes() const;
    double cpuSeconds() const;

private:
    QProcess m_process;
    double m_startedAt = 0;
    std::string m_logFolder;
};

// A part of the monitor's main window title in every interface language.
inline constexpr const char *kMonitorTitle = "KESTRIX";

// The monitor program and the yardstick window next to this benchmark.
std::string MonitorProgram();
std::string IdleLabelsProgram();

// What the benchmarks running window programs share, made after the application object: the X
// server held to the end (a server resets when its last client leaves, and refuses connections
// meanwhile), the model's modules, and a private session bus for the programs (the monitor
// serves its automation objects there).
class ProgramBench {
public:
    // `program`: this benchmark, named in the hint printed when there is no X server.
    explicit ProgramBench(const char *program);
    ~ProgramBench();
    bool ready() const { return m_bus != nullptr; }
    std::string busAddress() const;

private:
    MapWatcher m_serverKeeper;
    std::unique_ptr<PrivateSessionBus> m_bus;
};

// Readings one a minute from the first day of the month eleven months back until now, so that
// twelve months of files hold them all.
std::vector<TcapteursInfos> YearUntilNow();

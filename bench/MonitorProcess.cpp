/*
 * Runs a window program as a process of its own in a throwaway home and measures it. MonitorHome
 * lays out the folders and clears the runtime one. MapWatcher must connect to the X server before
 * the program starts: it asks the root window for its children's map events and records each
 * mapped title with the wall time it was read. WindowProgram starts the process with an isolated
 * environment, then reads /proc for its state, peak memory and CPU time. ProgramBench holds one X
 * connection open for its lifetime and makes the private bus only when that connection succeeded.
 */
#include "bench/MonitorProcess.h"

#include "bench/Interleaved.h"
#include "model/Conversions.h"
#include "model/DateTime.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TestHome.h"
#include "tools/synthetic_history/SyntheticHistory.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

MonitorHome::MonitorHome(const std::string &hint)
    : m_path(MakeTestFolder(hint)) {
    for (const char *sub : {"/config/Brumacast", "/docs", "/data", "/run"})
        fs::create_directories(m_path + sub);
    // Replacing the permissions leaves the runtime folder with owner read, write and execute only
    // (0700).
    fs::permissions(m_path + "/run", fs::perms::owner_all, fs::perm_options::replace);
}

void MonitorHome::clearRuntime() const {
    // Removes every entry but keeps the folder itself.
    for (const auto &entry : fs::directory_iterator(m_path + "/run"))
        fs::remove_all(entry.path());
}

MapWatcher::MapWatcher() {
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even on failure, and it must still be disconnected;
    // m_connection then stays null, so connected() is false and waitForMapped returns -1 at once.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    m_connection = c;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Substructure-notify on the root delivers a MapNotify for each of its children, that is, each
    // top-level window.
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    // A null reply gives atom 0. Passing 0 for only-if-exists creates the atom when the server
    // lacks it.
    auto atom = [c](const char *name) -> unsigned {
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const unsigned a = r != nullptr ? r->atom : 0;
        std::free(r);
        return a;
    };
    m_netWmName = atom("_NET_WM_NAME");
    m_utf8String = atom("UTF8_STRING");
    // Flushes now, so the event mask is set before any program is started.
    xcb_flush(c);
}

MapWatcher::~MapWatcher() {
    if (m_connection != nullptr)
        xcb_disconnect(m_connection);
}

std::string MapWatcher::titleOf(unsigned window) {
    // Tries the UTF-8 _NET_WM_NAME first, then the older WM_NAME of any type; the first non-empty
    // one wins. The length 1024 is in 32-bit units, so up to 4096 bytes.
    for (const auto &[property, type] : {std::pair<unsigned, unsigned>{m_netWmName, m_utf8String},
                                         {XCB_ATOM_WM_NAME, XCB_ATOM_ANY}}) {
        xcb_get_property_reply_t *r = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 1024),
            nullptr);
        std::string title;
        if (r != nullptr && xcb_get_property_value_length(r) > 0)
            title.assign(static_cast<const char *>(xcb_get_property_value(r)),
                         static_cast<std::size_t>(xcb_get_property_value_length(r)));
        std::free(r);
        if (!title.empty())
            return title;
    }
    return {};
}

double MapWatcher::waitForMapped(const std::string &title, int timeoutMs) {
    if (m_connection == nullptr)
        return -1;
    // Matches by substring against every map recorded so far, including those from earlier calls,
    // and returns the first one recorded.
    auto seen = [&]() -> double {
        for (const auto &[name, at] : m_mapped)
            if (name.find(title) != std::string::npos)
                return at;
        return -1;
    };
    const double deadline = WallMs() + timeoutMs;
    pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
    for (;;) {
        // Drains every queued event before checking. Each is stamped when read, so a stamp can
        // trail the server by up to the 5 ms poll wait.
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            const double at = WallMs();
            // Masking with 0x7f clears the bit that marks events sent through SendEvent.
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
                m_mapped.emplace_back(
                    titleOf(reinterpret_cast<xcb_map_notify_event_t *>(event)->window), at);
            std::free(event);
        }
        if (const double at = seen(); at >= 0)
            return at;
        // The deadline is checked only after the events have been drained, so a zero timeout still
        // looks at what is queued.
        if (WallMs() >= deadline)
            return -1;
        ::poll(&fd, 1, 5);
    }
}

WindowProgram::WindowProgram(const std::string &program, const QStringList &arguments,
                             const MonitorHome &home, const std::string &busAddress,
                             const std::vector<std::string> &extraEnvironment) {
    // Clears the runtime folder first, so a socket left by an earlier killed run is not found by
    // the new one.
    home.clearRuntime();
    QProcessEnvironment env = IsolatedProgramEnvironment(home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(busAddress));
    for (const std::string &assignment : extraEnvironment) {
        // Splits at the first '=', so "A=b=c" sets A to "b=c".
        const auto eq = assignment.find('=');
        env.insert(QString::fromStdString(assignment.substr(0, eq)),
                   QString::fromStdString(assignment.substr(eq + 1)));
    }
    m_logFolder = home.path() + "/docs/Kestrix/Logs";
    m_process.setProcessEnvironment(env);
    // The child's errors go to this process's stderr, and its output is discarded.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    // Read on the same clock as the map times, just before start, so the window time less
    // startedAt() covers the whole startup.
    m_startedAt = WallMs();
    m_process.start(QString::fromStdString(program), arguments);
    m_process.waitForStarted(10000);
}

WindowProgram::~WindowProgram() {
    // kill() ends the process without shutdown work; the wait then reaps it, blocking for at most
    // 10 s.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

double WindowProgram::waitForWindow(MapWatcher &watcher, const std::string &title) {
    const double mapped = watcher.waitForMapped(title, 60000);
    if (mapped >= 0)
        return mapped;
    std::string what = "the window \"" + title + "\" was not mapped within a minute; the program ";
    if (!m_process.waitForFinished(100)) { // without an event loop, QProcess learns of an end here
        what += "is still running, pid " + std::to_string(m_process.processId());
        // Appends the kernel's "State:" line for the still-running process.
        std::ifstream status("/proc/" + std::to_string(m_process.processId()) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("State:", 0) == 0)
                what += ", " + line;
    } else if (m_process.exitStatus() == QProcess::CrashExit)
        what += "crashed";
    else
        what += "ended with status " + std::to_string(m_process.exitCode());
    // The end of its day log says how far it came.
    if (fs::exists(m_logFolder))
        for (const auto &entry : fs::directory_iterator(m_logFolder)) {
            // Only the last 1500 characters of each log are kept.
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            what += "\n" + entry.path().string() + " ends with:\n" +
                    text.substr(text.size() > 1500 ? text.size() - 1500 : 0);
        }
    throw std::runtime_error(what);
}

std::size_t WindowProgram::peakResidentBytes() const {
    std::ifstream status("/proc/" + std::to_string(m_process.processId()) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

namespace {

// utime + stime of a /proc stat file, in clock ticks.
double statTicks(const std::string &file) {
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The last ')' is used because the command name inside the parentheses can hold spaces and ')'
    // itself.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    // After the command name in parentheses: state is field 3, utime 14 and stime 15.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // After skipping ") ", the first field read is the state, counted as 3. Only fields 14 and 15
    // are summed.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::stod(field);
    return ticks;
}

} // namespace

double WindowProgram::cpuSeconds() const {
    // The threads alive, to the nanosecond (schedstat), and what threads that have ended used,
    // to the clock tick: the process's total less that of its threads alive.
    const std::string proc = "/proc/" + std::to_string(m_process.processId());
    double liveNs = 0, liveTicks = 0;
    // The first number in each thread's schedstat is its time on the CPU in nanoseconds.
    for (const auto &task : fs::directory_iterator(proc + "/task")) {
        std::ifstream in(task.path() / "schedstat");
        double ns = 0;
        in >> ns;
        liveNs += ns;
        liveTicks += statTicks(task.path() / "stat");
    }
    // The process total and the thread figures are read at different moments, so the difference is
    // clamped at 0. For example, a total of 500 ticks less 480 live ticks leaves 20, which at 100
    // ticks a second is 0.2 s.
    const double endedTicks = std::max(0.0, statTicks(proc + "/stat") - liveTicks);
    return liveNs / 1e9 + endedTicks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string MonitorProgram() {
    return BRUMACAST_BINARY_DIR "/Brumacast";
}

std::string IdleLabelsProgram() {
    return BRUMACAST_BINARY_DIR "/bench/idle_labels";
}

ProgramBench::ProgramBench(const char *program) {
    // Without an X server it prints the hint and leaves m_bus null, so ready() is false.
    if (!m_serverKeeper.connected()) {
        std::fprintf(stderr, "no X server: run it as  xvfb-run -a %s\n", program);
        return;
    }
    ConversionsInit();
    DataDeclaraInit();
    m_bus = std::make_unique<PrivateSessionBus>();
}

ProgramBench::~ProgramBench() = default;

std::string ProgramBench::busAddress() const {
    return m_bus != nullptr ? m_bus->address() : std::string();
}

std::vector<TcapteursInfos> YearUntilNow() {
    const TDateTime now = Now();
    DateParts d = DecodeDate(now);
    // Goes eleven months back across the year boundary: in March 2025, 3 − 11 = −8 becomes April
    // 2024.
    int month = d.month - 11, year = d.year;
    if (month < 1) {
        month += 12;
        --year;
    }
    const TDateTime first = EncodeDate(year, month, 1);
    // The span in days times 1440, truncated, gives one reading per whole minute since the first.
    return MinuteReadings(first, static_cast<std::size_t>((now - first) * 1440));
}

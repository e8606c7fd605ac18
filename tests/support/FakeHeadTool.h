// What the fake-head programs share: stop signals taken by sigwait, the device announced (and
// mapped to a COM number in ports.conf), serving until Ctrl-C, SIGTERM or a closed terminal,
// and ports.conf put back as it was found.
#pragma once

#include "model/AtomicFile.h"
#include "sensorlink/PortTable.h"
#include "tests/support/FakeSensorHead.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <exception>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <vector>

// Blocks SIGINT, SIGTERM and SIGHUP in every thread started afterwards, so that only sigwait
// sees them.
inline sigset_t BlockStopSignals() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Output into a pipe whose reader has gone must not end us before the table is put back.
    std::signal(SIGPIPE, SIG_IGN);
    return stopSignals;
}

// True while a process other than this one has `device` open (among those whose descriptors
// this user may see: the user's own, every one for root).
inline bool OthersHoldDevice(const std::string &device) {
    DIR *processes = ::opendir("/proc");
    if (processes == nullptr)
        return false;
    const std::string self = std::to_string(::getpid());
    bool held = false;
    while (!held) {
        const dirent *process = ::readdir(processes);
        if (process == nullptr)
            break;
        const std::string pid = process->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self)
            continue;
        const std::string fdFolder = "/proc/" + pid + "/fd";
        DIR *fds = ::opendir(fdFolder.c_str());
        if (fds == nullptr)
            continue;
        while (const dirent *fd = ::readdir(fds)) {
            char target[4096];
            const std::string link = fdFolder + "/" + fd->d_name;
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
            if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == device) {
                held = true;
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(processes);
    return held;
}

// The port table as a fake head found it, put back when the head ends: a later start of the
// monitor must not open a pseudo-terminal that is gone (or belongs to another user by then).
class PortMappingRestore {
public:
    // Maps port `com` to `device`; throws (saying why) when the table cannot be written.
    PortMappingRestore(int com, const std::string &device)
        : m_com(com)
        , m_file(PortsConfPath()) {
        const RegularFileRead before = ReadRegularFile(m_file, kMaxBytes);
        if (before.outcome == RegularFileRead::Outcome::Read)
            m_before = std::string(before.bytes.begin(), before.bytes.end());
        WritePortMapping(com, device);
        m_written = PortTableWithDevice(m_before.value_or(std::string()), com, device);
        m_device = device;
    }
    PortMappingRestore(const PortMappingRestore &) = delete;
    PortMappingRestore &operator=(const PortMappingRestore &) = delete;

    // The table as it was found when nobody changed it since; otherwise only the port's line,
    // and only while it still names this head. Says why when it cannot.
    ~PortMappingRestore() {
        try {
            const RegularFileRead now = ReadRegularFile(m_file, kMaxBytes);
            if (now.outcome != RegularFileRead::Outcome::Read)
                return;
            const std::string text(now.bytes.begin(), now.bytes.end());
            if (text == m_written) {
                if (m_before)
                    WriteFileAtomically(m_file, *m_before);
                else
                    ::unlink(m_file.c_str());
                return;
            }
            const PortTableEntry entry = PortTableLookUp(text, m_com);
            if (entry.kind == PortTableEntry::Kind::Device && entry.device == m_device)
                WriteFileAtomically(m_file, withLine(text, entry.lineNumber, originalLine()));
        } catch (const std::exception &e) {
            std::cerr << "COM" << m_com << " left mapped to " << m_device << " -> " << e.what()
                      << std::endl;
        }
    }

private:
    static constexpr std::size_t kMaxBytes = 1 << 20;

    static std::vector<std::string> lines(const std::string &text) {
        std::vector<std::string> result;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            result.push_back(text.substr(start, end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return result;
    }

    // The port's line in the table as found; none when it had none.
    std::optional<std::string> originalLine() const {
        if (!m_before)
            return std::nullopt;
        const PortTableEntry entry = PortTableLookUp(*m_before, m_com);
        if (entry.kind == PortTableEntry::Kind::NoLine)
            return std::nullopt;
        return lines(*m_before).at(static_cast<std::size_t>(entry.lineNumber - 1));
    }

    // `text` with its line `number` (from 1) replaced, or dropped for none.
    static std::string withLine(const std::string &text, int number,
                                const std::optional<std::string> &line) {
        std::string result;
        int at = 0;
        for (const std::string &each : lines(text)) {
            if (++at != number)
                result += each + '\n';
            else if (line)
                result += *line + '\n';
        }
        return result;
    }

    int m_com;
    std::string m_file;
    std::optional<std::string> m_before;
    std::string m_written;
    std::string m_device;
};

// Prints the device, maps COM`com` to it when com > 0, and returns when a stop signal comes
// (0), or at once when the port table cannot be written (1, after saying why). A monitor may
// still hold the device then: stopped in the same breath (Ctrl-C in a terminal both run in,
// `timeout` or a service manager signalling the whole group), it sets the head's clock as it
// closes, and a real head would still be there to answer. So the head answers on until no
// other program has the device open, for at most 30 s, or until a second stop signal.
inline int ServeUntilStopped(const FakeSensorHead &head, int com, const sigset_t &stopSignals) {
    std::cout << "device: " << head.slavePath() << std::endl;
    std::optional<PortMappingRestore> mapping;
    if (com > 0) {
        try {
            mapping.emplace(com, head.slavePath());
        } catch (const std::exception &e) {
            std::cerr << "COM" << com << " not mapped -> " << e.what() << std::endl;
            return 1;
        }
        std::cout << "COM" << com << " -> " << head.slavePath() << " in " << PortsConfPath()
                  << std::endl;
    }
    int signal = 0;
    sigwait(&stopSignals, &signal);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool told = false;
    while (OthersHoldDevice(head.slavePath()) && std::chrono::steady_clock::now() < deadline) {
        if (!told) {
            // The terminal may be gone (a closed terminal stops us too): nothing waits on it.
            std::cout << "Answering until the program using " << head.slavePath()
                      << " closes it (stop again to end now)" << std::endl;
            told = true;
        }
        const timespec pause{0, 100 * 1000 * 1000};
        if (sigtimedwait(&stopSignals, nullptr, &pause) > 0)
            break;
    }
    return 0;
}

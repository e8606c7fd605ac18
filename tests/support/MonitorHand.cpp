/*
 * Finds the test hand plugin among the test plugins, gives a monitor the environment that loads
 * it, and exchanges one line with it over a Unix stream socket. command never throws: every
 * failure comes back as a "failed: ..." string. One deadline, set at the start, covers connecting,
 * sending and reading. Each call opens its own connection and closes it before returning.
 */
#include "tests/support/MonitorHand.h"

#include "tests/support/MonitorProgram.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {
const char *const kPlugins = BRUMACAST_BINARY_DIR "/tests/plugins";
} // namespace

bool MonitorHand::available() {
    std::error_code error;
    // With the error_code overload a missing folder yields no entries, so the result is false.
    for (const auto &entry :
         std::filesystem::directory_iterator(std::string(kPlugins) + "/generic", error))
        if (entry.path().filename().string().find("brumacast_hand") != std::string::npos)
            return true;
    return false;
}

void MonitorHand::arm(MonitorProgram &monitor) const {
    // These three variables take effect only when the monitor next starts.
    monitor.setEnvironment("QT_PLUGIN_PATH", kPlugins);
    monitor.setEnvironment("QT_QPA_GENERIC_PLUGINS", "brumacasthand");
    monitor.setEnvironment("BRUMACAST_TEST_HAND", m_path);
}

std::string MonitorHand::command(const std::string &line, std::chrono::seconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating null, so a path as long as the array is refused.
    if (m_path.size() >= sizeof address.sun_path)
        return "failed: socket path too long";
    std::strcpy(address.sun_path, m_path.c_str());
    int fd = -1;
    // The hand listens once the monitor's application is up.
    while (fd < 0) {
        // A socket whose connect failed is closed, so each attempt makes a new one. Attempts are
        // 50 ms apart until the deadline.
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            break;
        ::close(fd);
        fd = -1;
        if (std::chrono::steady_clock::now() >= deadline)
            return "failed: no hand listening";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string sent = line + "\n";
    // MSG_NOSIGNAL turns a peer that has gone into an error, not a SIGPIPE that would end the
    // test. A partial send also counts as failure.
    if (::send(fd, sent.data(), sent.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(sent.size())) {
        ::close(fd);
        return "failed: not sent";
    }
    std::string answer;
    for (;;) {
        // The time left is recomputed on every pass, so polling never waits past the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        // On a poll timeout or error the loop goes round again, and it ends once no time is left.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // End of stream or a read error ends the wait without an answer.
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(n));
        // Only the text before the first newline is returned; anything received after it is
        // dropped.
        if (const auto end = answer.find('\n'); end != std::string::npos) {
            ::close(fd);
            return answer.substr(0, end);
        }
    }
    ::close(fd);
    return "failed: no answer";
}

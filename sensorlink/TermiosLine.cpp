#include "sensorlink/TermiosLine.h"

#include "model/Errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return 0;
    // Round up so a wait never ends just short of the deadline and spins once more.
    return static_cast<int>(left) + 1;
}

std::string systemError(const std::string &what) {
    return what + ": " + std::strerror(errno);
}
} // namespace

std::string MakeLineRaw(int fd) {
    termios wanted{};
    if (::tcgetattr(fd, &wanted) != 0)
        return systemError("tcgetattr");
    // Cooked mode would eat or change 0x0D, 0x11, 0x13, 0x03... inside binary frames.
    ::cfmakeraw(&wanted);
    wanted.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    wanted.c_cflag |= CS8 | CLOCAL | CREAD;
    wanted.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With VMIN 0 a read with nothing to give returns 0, which would look like a hang-up;
    // with 1 it fails with EAGAIN (the descriptor never blocks) and 0 keeps meaning hang-up.
    wanted.c_cc[VMIN] = 1;
    wanted.c_cc[VTIME] = 0;
    ::cfsetispeed(&wanted, B115200);
    ::cfsetospeed(&wanted, B115200);
    if (::tcsetattr(fd, TCSANOW, &wanted) != 0)
        return systemError("tcsetattr");

    // tcsetattr succeeds when any one setting took: read them back.
    termios got{};
    if (::tcgetattr(fd, &got) != 0)
        return systemError("tcgetattr");
    const tcflag_t inputBits =
        IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY;
    const tcflag_t localBits = ECHO | ECHONL | ICANON | ISIG | IEXTEN;
    if ((got.c_iflag & inputBits) != 0)
        return "input processing still on";
    if ((got.c_oflag & OPOST) != 0)
        return "output processing still on";
    if ((got.c_lflag & localBits) != 0)
        return "canonical mode still on";
    if ((got.c_cflag & CSIZE) != CS8 || (got.c_cflag & (PARENB | CSTOPB | CRTSCTS)) != 0)
        return "8N1 without flow control refused";
    if (::cfgetispeed(&got) != B115200 || ::cfgetospeed(&got) != B115200)
        return "115200 baud refused";
    return {};
}

std::unique_ptr<TermiosLine> TermiosLine::open(const std::string &devicePath) {
    if (devicePath.empty())
        throw Exception("no device for this port");
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw Exception(systemError(devicePath));
    std::unique_ptr<TermiosLine> line(new TermiosLine(fd));
    if (!::isatty(fd))
        throw Exception(devicePath + ": not a terminal device");
    // TIOCEXCL keeps other programs out; the advisory lock also keeps out a second monitor
    // running as root, which TIOCEXCL does not stop.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        throw Exception(systemError(devicePath + " is in use"));
    if (::ioctl(fd, TIOCEXCL) != 0)
        throw Exception(systemError(devicePath + ": exclusive use refused"));
    line->m_exclusive = true;
    const std::string problem = MakeLineRaw(fd);
    if (!problem.empty())
        throw Exception(devicePath + ": " + problem);
    ::tcflush(fd, TCIOFLUSH);
    return line;
}

TermiosLine::~TermiosLine() {
    if (m_exclusive)
        ::ioctl(m_fd, TIOCNXCL);
    if (m_fd >= 0)
        ::close(m_fd);
}

void TermiosLine::drainOutput(std::chrono::milliseconds timeout) {
    // tcdrain() has no bound; watch the output queue instead.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int pending = 0;
        if (::ioctl(m_fd, TIOCOUTQ, &pending) != 0 || pending <= 0)
            return;
        if (Clock::now() >= deadline)
            return;
        ::usleep(500);
    }
}

std::size_t TermiosLine::write(const std::uint8_t *data, std::size_t size,
                               std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            m_lost = true; // EIO after a hang-up, and the like
            break;
        }
        const int wait = millisecondsLeft(deadline);
        if (wait == 0)
            break;
        pollfd p{m_fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, wait);
        if (r < 0 && errno == EINTR)
            continue;
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            m_lost = true;
        if (r <= 0 || m_lost)
            break;
    }
    return done;
}

std::size_t TermiosLine::read(std::uint8_t *data, std::size_t size,
                              std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::size_t done = 0;
    bool hungUp = false;
    while (done < size) {
        const ssize_t n = ::read(m_fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0 || hungUp) {
            m_lost = true; // end of file: the line hung up
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            m_lost = true; // EIO: device unplugged or link dropped
            break;
        }
        const int wait = millisecondsLeft(deadline);
        if (wait == 0)
            break;
        pollfd p{m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, wait);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        // A hang-up with nothing left to read ends the read short; with data, read it first.
        if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            hungUp = true;
        if ((p.revents & POLLIN) == 0)
            break;
    }
    return done;
}

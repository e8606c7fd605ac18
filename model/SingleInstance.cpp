#include "model/SingleInstance.h"

#include <QtGlobal>

#include "model/InterfaceText.h"

#include "model/Errors.h"
#include "model/NumberText.h"
#include "model/UserPrompts.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kReplyTimeoutMs = 2000;
const char *const kQuestion = QT_TRANSLATE_NOOP(
    "Messages", "Le programme Brumacast fonctionne déjà, ouvrir une autre session ?");

class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

bool makeAddress(const std::string &path, sockaddr_un &address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

// Writes all of `text` and reads one reply line, each within the time-out.
bool exchange(int fd, const std::string &text, std::string *reply) {
    const char *p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        pollfd pfd{fd, POLLOUT, 0};
        if (::poll(&pfd, 1, kReplyTimeoutMs) <= 0)
            return false;
        ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (reply == nullptr)
        return true;
    reply->clear();
    while (reply->size() < 64) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, kReplyTimeoutMs) <= 0)
            return false;
        char c;
        ssize_t n = ::recv(fd, &c, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        *reply += c;
    }
    return false;
}

// Connects to the running instance; -1 and errno when nobody answers.
int connectTo(const std::string &path) {
    sockaddr_un address;
    if (!makeAddress(path, address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return -1;
    if (::connect(fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return -1;
    return fd.release();
}

// The running instance's answering side.
class InstanceServer final : public QObject {
public:
    InstanceServer(int listenFd, const std::string &path, int count,
                   std::function<void()> raiseWindow)
        : m_listen(listenFd)
        , m_path(path)
        , m_count(count)
        , m_raiseWindow(std::move(raiseWindow)) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            m_device = st.st_dev;
            m_inode = st.st_ino;
        }
        if (QCoreApplication::instance() != nullptr) {
            m_notifier = std::make_unique<QSocketNotifier>(m_listen.get(), QSocketNotifier::Read);
            QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this,
                             [this] { acceptAll(); });
        }
    }
    ~InstanceServer() override {
        m_notifier.reset();
        // A later instance the user let run may have put its own socket in our place.
        struct stat st {};
        if (::stat(m_path.c_str(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode)
            ::unlink(m_path.c_str());
    }
    Q_DISABLE_COPY_MOVE(InstanceServer)

    int count() const { return m_count; }

private:
    void acceptAll() {
        while (true) {
            Fd client(::accept4(m_listen.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (client.get() < 0)
                return;
            // The folder is the user's own; refuse anyone else all the same.
            ucred peer{};
            socklen_t size = sizeof peer;
            if (::getsockopt(client.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
                peer.uid != ::getuid())
                continue;
            std::string request;
            if (!readLine(client.get(), request))
                continue;
            if (request == "COUNT") {
                exchange(client.get(), Format("%d\n", m_count), nullptr);
            } else if (request == "RAISE") {
                exchange(client.get(), "OK\n", nullptr);
                if (m_raiseWindow)
                    m_raiseWindow();
            }
        }
    }

    static bool readLine(int fd, std::string &line) {
        line.clear();
        while (line.size() < 64) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, kReplyTimeoutMs) <= 0)
                return false;
            char c;
            ssize_t n = ::recv(fd, &c, 1, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                return false;
            if (c == '\n')
                return true;
            line += c;
        }
        return false;
    }

    Fd m_listen;
    std::string m_path;
    int m_count;
    std::function<void()> m_raiseWindow;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

std::unique_ptr<InstanceServer> g_server;

// A listening socket bound at `path`, readable and writable by the user only.
int listenAt(const std::string &path) {
    sockaddr_un address;
    if (!makeAddress(path, address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return -1;
    if (::bind(fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return -1;
    ::chmod(path.c_str(), 0600);
    if (::listen(fd.get(), 8) != 0) {
        int error = errno;
        ::unlink(path.c_str());
        errno = error;
        return -1;
    }
    return fd.release();
}

// Serialises the check between starts made at the same moment.
class StartLock {
public:
    explicit StartLock(const std::string &path)
        : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (m_fd.get() >= 0)
            while (::flock(m_fd.get(), LOCK_EX) != 0 && errno == EINTR) {
            }
    }

private:
    Fd m_fd;
};

[[noreturn]] void raiseSystemError(const std::string &what) {
    throw Exception("CheckSingleInstance : " + what + " : " + std::strerror(errno));
}

} // namespace

std::string SingleInstanceSocketPath() {
    std::string folder =
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString();
    if (folder.empty())
        folder = "/tmp";
    return folder + "/Brumac_810AZFR_";
}

bool CheckSingleInstance(SingleInstanceCallbacks callbacks) {
    const std::string path = SingleInstanceSocketPath();
    int runningCount = 0;
    Fd running;
    {
        StartLock startLock(path + ".lock");
        int fd = listenAt(path);
        if (fd < 0 && errno != EADDRINUSE)
            raiseSystemError(path);
        if (fd < 0) {
            running.reset(connectTo(path));
            if (running.get() < 0) {
                // Nobody answers: the instance that made it is gone (crashed). Take its place.
                ::unlink(path.c_str());
                fd = listenAt(path);
                if (fd < 0)
                    raiseSystemError(path);
            }
        }
        if (fd >= 0) {
            g_server = std::make_unique<InstanceServer>(fd, path, 1, callbacks.raiseWindow);
            return true;
        }
        std::string reply;
        // An instance that accepts but does not answer is still running: count it as one.
        std::int64_t count = 0;
        if (exchange(running.get(), "COUNT\n", &reply) && TryStrToInt64(reply, count) &&
            count >= 1 && count < 1000000)
            runningCount = static_cast<int>(count);
        else
            runningCount = 1;
        running.reset();
    }

    const std::string question = TrText("Messages", kQuestion);
    const bool yes = callbacks.ask ? callbacks.ask(question) : ConfirmUser(question);
    if (!yes) {
        Fd raise(connectTo(path));
        if (raise.get() >= 0) {
            std::string reply;
            exchange(raise.get(), "RAISE\n", &reply);
        }
        return false;
    }
    // Let run: this instance becomes the one later starts talk to. A new socket is renamed
    // over the old one in one step, so a start at that moment finds one or the other.
    StartLock startLock(path + ".lock");
    const std::string temporary = path + Format(".%d", static_cast<int>(::getpid()));
    ::unlink(temporary.c_str());
    Fd fd(listenAt(temporary));
    if (fd.get() < 0)
        raiseSystemError(temporary);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        raiseSystemError(path);
    }
    g_server = std::make_unique<InstanceServer>(fd.release(), path, runningCount + 1,
                                                callbacks.raiseWindow);
    return true;
}

int SingleInstanceCount() {
    return g_server ? g_server->count() : 0;
}

void ReleaseSingleInstance() {
    g_server.reset();
}

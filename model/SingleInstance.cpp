/*
 * Each running instance listens on a local stream socket named after its process id, in a folder
 * closed to others, and answers one-line requests from a QSocketNotifier in the Qt event loop:
 * COUNT, RAISE and COUNTED n. A start takes an flock on a lock file in that folder, connects to
 * every instance socket there, removes sockets whose process is gone, and reads each instance's
 * count. With none running, it starts answering at once with count 1. Otherwise the user is asked
 * without the lock held. On No, the instance with the highest count is told to RAISE. On Yes, the
 * scan is redone under the lock, this instance takes the highest count plus one, and every other
 * instance is sent COUNTED. g_server holds the answering state from answerAs until
 * ReleaseSingleInstance.
 */
#include "model/SingleInstance.h"

#include <QtGlobal>

#include "model/AtomicFile.h"
#include "model/Errors.h"
#include "model/InterfaceText.h"
#include "model/Log.h"
#include "model/NumberText.h"
#include "model/UserPrompts.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Each poll waits this long on its own: readLine waits once per byte and sendAll once per chunk,
// so a whole exchange may last longer.
constexpr int kReplyTimeoutMs = 2000;
// Only marks the text for translation; TrText translates it where it is asked.
const char *const kQuestion = QT_TRANSLATE_NOOP(
    "Messages", "Le programme Brumacast fonctionne déjà, ouvrir une autre session ?");

// Owns one descriptor and closes it on destruction or reset; release hands it over unclosed.
// Copying is forbidden, so no descriptor is closed twice.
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
    // Refusing a path of sizeof sun_path characters or more keeps room for the terminating zero
    // that memset already wrote.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

// The user id at the other end of a connected local socket; -1 when the system cannot say.
long peerUid(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // SO_PEERCRED gives the credentials the peer had when the connection was made, on both the
    // accepting and the connecting side.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return -1;
    return static_cast<long>(peer.uid);
}

bool sendAll(int fd, const std::string &text) {
    const char *p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // The sockets are non-blocking, so each send waits for room first. MSG_NOSIGNAL makes a
        // closed peer return an error instead of raising SIGPIPE.
        pollfd pfd{fd, POLLOUT, 0};
        if (::poll(&pfd, 1, kReplyTimeoutMs) <= 0)
            return false;
        ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// One line of at most 64 characters, within the time-out.
bool readLine(int fd, std::string &line) {
    line.clear();
    // Reads one byte at a time so nothing past the newline is taken. A reply "3\n" gives "3",
    // while 64 characters without a newline give false.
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

bool exchange(int fd, const std::string &request, std::string &reply) {
    return sendAll(fd, request) && readLine(fd, reply);
}

bool isPrivateFolder(const struct stat &st) {
    // True only for a directory of the effective user with no group or other permission bits.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0;
}

// A folder for our sockets under `parent`, made closed to others; empty when the name is taken
// by someone else (or by a link) and so cannot be ours.
std::string ownFolder(const std::string &path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    // lstat does not follow a link, so a symbolic link at that name is refused rather than
    // trusted. An existing folder of ours is then narrowed to 0700.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return {};
    if ((st.st_mode & 0077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return {};
    return path;
}

std::string homeFolder() {
    const char *home = std::getenv("HOME");
    // HOME is used only when it is absolute; otherwise the password database is used, and the
    // result is empty when neither helps.
    if (home != nullptr && home[0] == '/')
        return home;
    const passwd *pw = ::getpwuid(::geteuid());
    return pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : "";
}

// The answering side of this instance.
class InstanceServer final : public QObject {
public:
    InstanceServer(int listenFd, std::string path, int count, std::function<void()> raiseWindow)
        : m_listen(listenFd)
        , m_path(std::move(path))
        , m_count(count)
        , m_raiseWindow(std::move(raiseWindow)) {
        // The device and inode of the socket file let the destructor unlink only the file this
        // server bound, not one a later process bound at the same path.
        struct stat st {};
        if (::stat(m_path.c_str(), &st) == 0) {
            m_device = st.st_dev;
            m_inode = st.st_ino;
        }
        // Without a QCoreApplication no notifier exists, so connections queue up and are never
        // accepted.
        if (QCoreApplication::instance() != nullptr) {
            m_notifier = std::make_unique<QSocketNotifier>(m_listen.get(), QSocketNotifier::Read);
            QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this,
                             [this] { acceptAll(); });
        }
    }
    ~InstanceServer() override {
        // The notifier goes first so it cannot fire during destruction; m_listen closes
        // afterwards, as a member.
        m_notifier.reset();
        struct stat st {};
        if (::stat(m_path.c_str(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode)
            ::unlink(m_path.c_str());
    }
    Q_DISABLE_COPY_MOVE(InstanceServer)

    int count() const { return m_count; }
    const std::string &path() const { return m_path; }

private:
    void acceptAll() {
        while (true) {
            // The listening socket is non-blocking: accepting stops when the queue is empty. Each
            // client is closed at the end of its iteration. An unknown request, or a COUNTED out
            // of range, gets no reply.
            Fd client(::accept4(m_listen.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (client.get() < 0)
                return;
            // The folder is the user's own; refuse anyone else all the same.
            if (peerUid(client.get()) != static_cast<long>(::geteuid()))
                continue;
            std::string request;
            if (!readLine(client.get(), request))
                continue;
            std::int64_t counted = 0;
            if (request == "COUNT") {
                // This reply is what runningInstances parses as this instance's count.
                sendAll(client.get(), Format("%d\n", m_count));
            } else if (request == "RAISE") {
                sendAll(client.get(), "OK\n");
                if (m_raiseWindow)
                    m_raiseWindow();
            } else if (request.rfind("COUNTED ", 0) == 0 &&
                       TryStrToInt64(request.substr(8), counted) && counted > m_count &&
                       counted < 1000000) {
                // A later start was let run: the count never goes back while we run.
                m_count = static_cast<int>(counted);
                sendAll(client.get(), "OK\n");
            }
        }
    }

    Fd m_listen;
    std::string m_path;
    int m_count;
    std::function<void()> m_raiseWindow;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// The one answering server of this process; null before the check and after the release.
std::unique_ptr<InstanceServer> g_server;

// A listening socket bound at `path`, readable and writable by the user only.
int listenAt(const std::string &path) {
    sockaddr_un address;
    if (!makeAddress(path, address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // Close-on-exec keeps the socket out of programs this process starts.
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return -1;
    if (::bind(fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return -1;
    ::chmod(path.c_str(), 0600);
    // A backlog of 8: once it is full, a non-blocking connect fails with EAGAIN, which
    // runningInstances counts as a busy instance.
    if (::listen(fd.get(), 8) != 0) {
        int error = errno;
        ::unlink(path.c_str());
        // errno is restored after unlink because answerAs reports it through raiseSystemError.
        errno = error;
        return -1;
    }
    return fd.release();
}

// Serialises the checks of starts made at the same moment.
class StartLock {
public:
    // The lock lasts as long as the object and is freed when the descriptor closes. O_NOFOLLOW
    // refuses a link at that name. If open fails, no lock is taken and the check runs without one.
    explicit StartLock(const std::string &path)
        : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
        if (m_fd.get() >= 0)
            while (::flock(m_fd.get(), LOCK_EX) != 0 && errno == EINTR) {
            }
    }

private:
    Fd m_fd;
};

[[noreturn]] void raiseSystemError(const std::string &what) {
    // Reads errno as it stands, so it must be called right after the failing call.
    throw Exception("CheckSingleInstance : " + what + " : " + std::strerror(errno));
}

struct RunningInstance {
    std::string path;
    int count = 1;
};

// Talks to every socket of an instance in the folder. Those nobody answers belong to instances
// that are gone (crashed) and are removed; one answered by another user is no instance of ours.
std::vector<RunningInstance> runningInstances(const std::string &folder,
                                              const std::string &ownPath) {
    std::vector<RunningInstance> running;
    DIR *dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return running;
    const std::string prefix = std::string(kSingleInstanceName) + ".";
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Only the prefix followed by one or more digits is accepted, so the lock file and other
        // names are skipped.
        if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size() &&
            std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                        [](char c) { return c >= '0' && c <= '9'; }))
            names.push_back(name);
    }
    ::closedir(dir);
    // Sorting gives a fixed visiting order, so among equal counts lastLetRun always picks the same
    // instance.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (path == ownPath || ::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        sockaddr_un address;
        // Never waits in connect(): an instance too busy to accept has a full queue.
        Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (fd.get() < 0 || !makeAddress(path, address))
            continue;
        if (::connect(fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            // EAGAIN means the queue is full but a listener exists. ECONNREFUSED means none does,
            // so the socket is removed, but only if it is ours. Other errors skip the entry.
            if (errno == EAGAIN && st.st_uid == ::geteuid()) {
                running.push_back({path, 1}); // busy, but running
            } else if (errno == ECONNREFUSED && st.st_uid == ::geteuid()) {
                ::unlink(path.c_str());
                LogMessage("Single instance: removed " + path + ", left by an instance now gone");
            }
            continue;
        }
        const long uid = peerUid(fd.get());
        if (uid != static_cast<long>(::geteuid())) {
            LogMessage(Format("Single instance: %s is answered by user %d, not by us: ignored",
                              path, static_cast<int>(uid)));
            continue;
        }
        // An instance that accepts but does not answer is still running: count it as one.
        RunningInstance instance{path, 1};
        std::string reply;
        std::int64_t count = 0;
        // A reply outside 1 to 999999, or none at all, leaves the count at 1.
        if (exchange(fd.get(), "COUNT\n", reply) && TryStrToInt64(reply, count) && count >= 1 &&
            count < 1000000)
            instance.count = static_cast<int>(count);
        running.push_back(instance);
    }
    return running;
}

// The instance let run last: the one a refused start brings to the front.
const RunningInstance *lastLetRun(const std::vector<RunningInstance> &running) {
    // Returns the first of equal highest counts; null for an empty list.
    auto last = std::max_element(
        running.begin(), running.end(),
        [](const RunningInstance &a, const RunningInstance &b) { return a.count < b.count; });
    return last == running.end() ? nullptr : &*last;
}

void tell(const std::string &path, const std::string &request) {
    sockaddr_un address;
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    // Any failure to connect, or a peer of another user, ends it silently. The reply is read but
    // ignored.
    if (fd.get() < 0 || !makeAddress(path, address) ||
        ::connect(fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        peerUid(fd.get()) != static_cast<long>(::geteuid()))
        return;
    std::string reply;
    exchange(fd.get(), request, reply);
}

// Starts answering at this instance's own socket.
void answerAs(const std::string &ownPath, int count, std::function<void()> raiseWindow) {
    ::unlink(ownPath.c_str()); // left by a crashed process that had our number
    // A failure here throws with the errno that listenAt kept.
    Fd fd(listenAt(ownPath));
    if (fd.get() < 0)
        raiseSystemError(ownPath);
    g_server =
        std::make_unique<InstanceServer>(fd.release(), ownPath, count, std::move(raiseWindow));
}

} // namespace

std::string SingleInstanceFolder() {
    struct stat st {};
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    // Tried in order: XDG_RUNTIME_DIR, then TMPDIR or /tmp plus brumacast-<uid>, then
    // ~/.cache/Brumacast-run. A failure of ForceDirectories only leaves the folder empty.
    if (runtime != nullptr && runtime[0] == '/' && ::stat(runtime, &st) == 0 && isPrivateFolder(st))
        return runtime;
    // Never the shared temporary folder itself: anyone may put a socket there in our name.
    const char *tmp = std::getenv("TMPDIR");
    const std::string temp = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    std::string folder =
        ownFolder(temp + Format("/brumacast-%u", static_cast<unsigned>(::geteuid())));
    if (folder.empty()) {
        // Taken by someone else: a folder under the user's home instead.
        const std::string home = homeFolder();
        if (!home.empty()) {
            try {
                ForceDirectories(home + "/.cache", 0700);
                folder = ownFolder(home + "/.cache/Brumacast-run");
            } catch (const Exception &) {
            }
        }
    }
    if (folder.empty())
        throw Exception("CheckSingleInstance : no folder of our own for " +
                        std::string(kSingleInstanceName));
    return folder;
}

std::string SingleInstanceSocketPath() {
    return g_server ? g_server->path() : std::string();
}

bool CheckSingleInstance(SingleInstanceCallbacks callbacks) {
    const std::string folder = SingleInstanceFolder();
    const std::string lockName = folder + "/" + kSingleInstanceName + ".lock";
    const std::string ownPath =
        folder + "/" + kSingleInstanceName + Format(".%d", static_cast<int>(::getpid()));
    std::vector<RunningInstance> running;
    {
        // Holding the lock through both the scan and the binding keeps two simultaneous starts
        // from both finding the folder empty.
        StartLock startLock(lockName);
        running = runningInstances(folder, ownPath);
        if (running.empty()) {
            answerAs(ownPath, 1, callbacks.raiseWindow);
            return true;
        }
    }
    // running is not empty here, so lastLetRun cannot return null.
    LogMessage(Format("Single instance: %d instance(s) running, %d started; asking whether to "
                      "open another session",
                      static_cast<int>(running.size()), lastLetRun(running)->count));

    const std::string question = TrText("Messages", kQuestion);
    // The user is asked after the lock is released, so other starts do not wait on the dialog.
    const bool yes = callbacks.ask ? callbacks.ask(question) : ConfirmUser(question);
    if (!yes) {
        LogMessage("Single instance: another session refused");
        tell(lastLetRun(running)->path, "RAISE\n");
        return false;
    }
    // Counted under the lock again: instances may have started or ended while the user chose.
    StartLock startLock(lockName);
    // Example: if the counts found are 1 and 2, this instance takes 3 and sends COUNTED 3 to both.
    // If every instance ended meanwhile, it takes 1. The lock stays held until the function
    // returns.
    running = runningInstances(folder, ownPath);
    const RunningInstance *last = lastLetRun(running);
    const int count = last != nullptr ? last->count + 1 : 1;
    answerAs(ownPath, count, callbacks.raiseWindow);
    for (const RunningInstance &instance : running)
        tell(instance.path, Format("COUNTED %d\n", count));
    LogMessage(Format("Single instance: another session opened, %d started", count));
    return true;
}

int SingleInstanceCount() {
    // 0 while this instance is not answering.
    return g_server ? g_server->count() : 0;
}

void ReleaseSingleInstance() {
    // The server's destructor stops the notifier, unlinks the socket if it is still the file
    // bound, and closes the listening descriptor.
    g_server.reset();
}

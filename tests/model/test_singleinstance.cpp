#include "model/SingleInstance.h"

#include "model/Log.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QProcess>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
const char *const kProbe = BRUMACAST_BINARY_DIR "/tools/model_probe/brumacast-model-probe";
const std::string kQuestion = "Le programme Brumacast fonctionne déjà, ouvrir une autre session ?";
constexpr uid_t kNobody = 65534;

struct Start {
    int exitCode = -1;
    std::string out;
};

// A further program start; our own event loop keeps answering it meanwhile.
Start startProbe(const char *answer) {
    QProcess probe;
    probe.start(QString::fromLatin1(kProbe),
                {QStringLiteral("instance"), QString::fromLatin1(answer)});
    Start result;
    if (!QTest::qWaitFor([&] { return probe.state() == QProcess::NotRunning; }, 20000))
        return result;
    result.exitCode = probe.exitCode();
    result.out = probe.readAllStandardOutput().toStdString();
    return result;
}

sockaddr_un addressOf(const std::string &path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// Another user's process (nobody) that makes the given folders its own and answers every
// connection on the given sockets as a running instance would ("1" started). Killed with the
// object.
class ForeignAnswerer {
public:
    ForeignAnswerer(const std::vector<std::string> &folders,
                    const std::vector<std::string> &sockets) {
        // A folder it can write to may lie below folders closed to it (the test home): it is
        // reached through a descriptor opened now, while we still may.
        std::vector<sockaddr_un> addresses;
        for (const std::string &s : sockets) {
            const std::size_t slash = s.rfind('/');
            const int folder = ::open(s.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            addresses.push_back(addressOf(
                folder < 0 ? s : "/proc/self/fd/" + std::to_string(folder) + s.substr(slash)));
        }
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(1);
            for (const std::string &folder : folders)
                if (::mkdir(folder.c_str(), 0777) != 0 || ::chmod(folder.c_str(), 0777) != 0)
                    ::_exit(2);
            std::vector<pollfd> listening;
            for (const sockaddr_un &address : addresses) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
                    ::listen(fd, 8) != 0)
                    ::_exit(3);
                ::chmod(address.sun_path, 0777);
                listening.push_back({fd, POLLIN, 0});
            }
            (void)!::write(ready[1], "r", 1);
            for (;;) {
                if (::poll(listening.data(), listening.size(), -1) <= 0)
                    continue;
                for (pollfd &l : listening) {
                    if ((l.revents & POLLIN) == 0)
                        continue;
                    const int client = ::accept(l.fd, nullptr, nullptr);
                    char request[64];
                    (void)!::read(client, request, sizeof request);
                    (void)!::write(client, "1\n", 2);
                    ::close(client);
                }
            }
        }
        ::close(ready[1]);
        pollfd wait{ready[0], POLLIN, 0};
        char byte = 0;
        m_ready = ::poll(&wait, 1, 10000) == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~ForeignAnswerer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ForeignAnswerer(const ForeignAnswerer &) = delete;
    ForeignAnswerer &operator=(const ForeignAnswerer &) = delete;
    bool ready() const { return m_ready; }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

std::string runtimeFolder() {
    return std::getenv("XDG_RUNTIME_DIR");
}
} // namespace

TEST(SingleInstance, RefusedSecondStartRaisesTheFirst) {
    int raised = 0, asked = 0;
    ASSERT_TRUE(CheckSingleInstance(
        {[&](const std::string &) { return ++asked, false; }, [&] { ++raised; }}));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(SingleInstanceCount(), 1);
    const std::string socket = SingleInstanceSocketPath();
    EXPECT_EQ(socket.rfind(runtimeFolder() + "/Brumac_810AZFR_.", 0), 0u) << socket;

    Start second = startProbe("no");
    EXPECT_EQ(second.exitCode, 3);
    EXPECT_EQ(second.out, "ASKED:" + kQuestion + "\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised == 1; }, 10000));
    ReleaseSingleInstance();
    EXPECT_NE(::access(socket.c_str(), F_OK), 0);
}

// Every start asks as long as any instance runs, also once the one let run last has ended; and
// the count of instances let run never goes back meanwhile.
TEST(SingleInstance, EveryFurtherStartAsksWhileAnyInstanceRuns) {
    int raised = 0;
    ASSERT_TRUE(CheckSingleInstance({nullptr, [&] { ++raised; }}));
    Start second = startProbe("yes"); // let run, then ends
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.out, "ASKED:" + kQuestion + "\nRUN COUNT:2\n");
    EXPECT_EQ(raised, 0);

    Start third = startProbe("no");
    EXPECT_EQ(third.exitCode, 3);
    EXPECT_EQ(third.out, "ASKED:" + kQuestion + "\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised == 1; }, 10000));
    EXPECT_EQ(SingleInstanceCount(), 2);
    EXPECT_EQ(startProbe("yes").out, "ASKED:" + kQuestion + "\nRUN COUNT:3\n");
    ReleaseSingleInstance();
}

TEST(SingleInstance, ADeadInstanceDoesNotBlockAndItsSocketGoes) {
    // What a crashed instance leaves: its socket file, with nobody listening.
    const std::string dead = runtimeFolder() + "/Brumac_810AZFR_.999999";
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(dead);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ::close(fd);

    int asked = 0;
    EXPECT_TRUE(CheckSingleInstance({[&](const std::string &) { return ++asked, false; }, {}}));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(SingleInstanceCount(), 1);
    EXPECT_NE(::access(dead.c_str(), F_OK), 0);
    // And this instance now answers later starts.
    EXPECT_EQ(startProbe("no").exitCode, 3);
    ReleaseSingleInstance();
}

// A socket answered by another user is no instance of ours, wherever it stands (root may put
// one in our folder; the name is the one this and earlier versions use).
TEST(SingleInstance, AnInstanceOfAnotherUserIsNotOurs) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs a process as another user: needs root";
    // A folder the other user may write to, on the runtime folder's file system.
    struct Links {
        std::vector<std::string> names;
        ~Links() {
            for (const std::string &name : names)
                ::unlink(name.c_str());
        }
    } links;
    const std::string shared = MakeTestFolder("shared");
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    const std::string socket = shared + "/socket";
    ForeignAnswerer foreign({}, {socket});
    ASSERT_TRUE(foreign.ready());
    for (const char *name : {"/Brumac_810AZFR_", "/Brumac_810AZFR_.1"}) {
        links.names.push_back(runtimeFolder() + name);
        ASSERT_EQ(::link(socket.c_str(), links.names.back().c_str()), 0);
    }

    const Start start = startProbe("no");
    EXPECT_EQ(start.exitCode, 0) << start.out;
    EXPECT_EQ(start.out, "RUN COUNT:1\n");
    EXPECT_NE(ReadFileText(TestHomePath() + "/" + LogFileName()).find("answered by user 65534"),
              std::string::npos);
}

namespace {
// Runs a start ("instance no") without XDG_RUNTIME_DIR, in a mount namespace of its own whose
// /tmp is a fresh shared folder in which another user (nobody) has first made `squatted` its own
// and answers at `sockets`. The start's exit code and output; exit code 100 when this system
// allows no mount namespace.
Start startWithoutRuntimeFolder(const std::vector<std::string> &squatted,
                                const std::vector<std::string> &sockets) {
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin";
    const std::string pathVariable = "PATH=" + path;
    char *const argv[] = {const_cast<char *>(kProbe), const_cast<char *>("instance"),
                          const_cast<char *>("no"), nullptr};
    char *const envp[] = {const_cast<char *>("HOME=/tmp/home"),
                          const_cast<char *>(pathVariable.c_str()), nullptr};
    const pid_t supervisor = ::fork();
    if (supervisor == 0) {
        ::setpgid(0, 0); // its helpers end with it
        ::close(out[0]);
        // Opened before the new /tmp hides it: the build folder may well lie under /tmp.
        const int probeFile = ::open(kProbe, O_RDONLY | O_CLOEXEC);
        if (probeFile < 0)
            ::_exit(104);
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0)
            ::_exit(100);
        ::mkdir("/tmp/home", 0700);
        ForeignAnswerer foreign(squatted, sockets);
        if (!foreign.ready())
            ::_exit(101);
        const pid_t probe = ::fork();
        if (probe == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::fexecve(probeFile, argv, envp);
            ::_exit(102);
        }
        ::close(out[1]);
        int status = 0;
        ::waitpid(probe, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 103);
    }
    ::close(out[1]);
    Start result;
    int status = 0;
    if (!WaitFor([&] { return ::waitpid(supervisor, &status, WNOHANG) == supervisor; }, 30)) {
        ::kill(-supervisor, SIGKILL);
        ::waitpid(supervisor, &status, 0);
    } else if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    ::kill(-supervisor, SIGKILL); // a helper left behind would hold the pipe open
    char buffer[256];
    ssize_t n = 0;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    return result;
}
} // namespace

// Without $XDG_RUNTIME_DIR the sockets go to a folder of our own, never to the shared temporary
// folder where another user's socket could keep every start on the question.
TEST(SingleInstance, WithoutARuntimeFolderAnotherUsersSocketIsNeverAsked) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs a process as another user and mounts a /tmp of its own: needs root";
    struct Case {
        const char *what;
        std::vector<std::string> squatted, sockets;
    } cases[] = {
        {"the shared folder itself", {"/tmp/runtime-root"}, {"/tmp/Brumac_810AZFR_"}},
        {"our folder's name taken first",
         {"/tmp/runtime-root", "/tmp/brumacast-0"},
         {"/tmp/Brumac_810AZFR_", "/tmp/brumacast-0/Brumac_810AZFR_.1"}},
    };
    for (const Case &c : cases) {
        const Start start = startWithoutRuntimeFolder(c.squatted, c.sockets);
        if (start.exitCode == 100)
            GTEST_SKIP() << "no mount namespace allowed here";
        EXPECT_EQ(start.exitCode, 0) << c.what << ": " << start.out;
        EXPECT_EQ(start.out, "RUN COUNT:1\n") << c.what;
    }
}

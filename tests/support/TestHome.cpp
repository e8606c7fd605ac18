#include "tests/support/TestHome.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
std::string g_home;
std::atomic<int> g_counter{0};

// Whether one of the NUL-separated VARIABLE=value entries of `environment` names `folder` or a
// path under it.
bool namesFolder(const std::string &environment, const std::string &folder) {
    for (std::size_t start = 0; start < environment.size();) {
        std::size_t end = environment.find('\0', start);
        if (end == std::string::npos)
            end = environment.size();
        const std::size_t equals = environment.find('=', start);
        if (equals < end) {
            const std::size_t value = equals + 1;
            const std::size_t after = value + folder.size();
            if (after <= end && environment.compare(value, folder.size(), folder) == 0 &&
                (after == end || environment[after] == '/'))
                return true;
        }
        start = end + 1;
    }
    return false;
}

// Kills the programs a test started that outlived it (a monitor, a bus, a server whose test
// was killed): each was given HOME or another variable inside the test's folder, and one
// still running would write into the folder while it is being removed. Returns how many.
int killProgramsUsing(const std::string &folder) {
    int killed = 0;
    DIR *proc = ::opendir("/proc");
    if (proc == nullptr)
        return 0;
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == ::getpid())
            continue;
        const int fd = ::open(("/proc/" + std::string(entry->d_name) + "/environ").c_str(),
                              O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        std::string environment;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            environment.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
        if (namesFolder(environment, folder) && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0)
            ++killed;
    }
    ::closedir(proc);
    return killed;
}

// Removes the folder once this process has ended. A helper process waits on a pipe whose
// writing end only this process holds (close-on-exec: the programs the tests start do not
// inherit it); the kernel closes it at the end however the process ends, the runner's kill
// at a time-out included.
void removeWhenThisProcessEnds(const std::string &folder) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    if (child == 0) {
        // Detached twice: not a child the tests would see or reap, and out of the process
        // group that a runner or a terminal signals.
        ::setsid();
        if (::fork() != 0)
            ::_exit(0);
        // Nothing else stays open: the runner waits for the end of the test's output.
        const int waitEnd = ::fcntl(ends[0], F_DUPFD, 3);
        if (waitEnd < 0 || ::chdir("/") != 0)
            ::_exit(1);
        ::close_range(0, static_cast<unsigned>(waitEnd) - 1, 0);
        ::close_range(static_cast<unsigned>(waitEnd) + 1, ~0U, 0);
        const int quiet = ::open("/dev/null", O_RDWR);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        char byte;
        for (;;) {
            const ssize_t n = ::read(waitEnd, &byte, 1);
            if (n == 0 || (n < 0 && errno != EINTR))
                break;
        }
        // What the test left running goes first; a program killed a moment ago may still be
        // closing its files, so the removal is tried again a few times.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const bool killedSome = killProgramsUsing(folder) > 0;
            RemoveTree(folder);
            struct stat st {};
            if (::lstat(folder.c_str(), &st) != 0 && !killedSome)
                break;
            ::usleep(100 * 1000);
        }
        ::_exit(0);
    }
    ::close(ends[0]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    // ends[1] stays open as long as this process lives.
}
} // namespace

void RemoveTree(const std::string &path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlink(path.c_str());
        return;
    }
    // A folder a test made read-only is ours: open it up so that its content can go.
    ::chmod(path.c_str(), 0700);
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(path.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    for (const std::string &name : names)
        RemoveTree(path + "/" + name);
    ::rmdir(path.c_str());
}

std::string IsolateTestHome() {
    if (!g_home.empty())
        return g_home;
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/brumacast-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make the test home");
    g_home = pattern;
    removeWhenThisProcessEnds(g_home);
    auto sub = [](const std::string &path) {
        ::mkdir(path.c_str(), 0700);
        return path;
    };
    setenv("HOME", g_home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", sub(g_home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", sub(g_home + "/.local").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", sub(g_home + "/run").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", sub(g_home + "/Documents").c_str(), 1);
    return g_home;
}

std::string TestHomePath() {
    return IsolateTestHome();
}

std::string MakeTestFolder(const std::string &hint) {
    std::string path = IsolateTestHome() + "/" + hint + "-" + std::to_string(g_counter++);
    ::mkdir(path.c_str(), 0700);
    return path;
}

void RemoveTestHome() {
    if (!g_home.empty())
        RemoveTree(g_home);
}

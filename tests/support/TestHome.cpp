#include "tests/support/TestHome.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string g_home;
std::atomic<int> g_counter{0};
} // namespace

std::string IsolateTestHome() {
    if (!g_home.empty())
        return g_home;
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/brumacast-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make the test home");
    g_home = pattern;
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

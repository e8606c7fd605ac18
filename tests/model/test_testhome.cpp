// The test programs' temporary home goes when the program ends, however it ends: a failed
// run, a crash and the runner's kill at a time-out leave no folder behind.
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

bool Exists(const std::string &path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Alive, and not only a zombie waiting for its parent.
bool Running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

TEST(TestHome, GoesWhenTheProgramFailsCrashesOrIsKilled) {
    for (const char *mode : {"fail", "crash", "hang"}) {
        // The child's home lies inside ours: what it leaves goes with ours at the end.
        const std::string tmp = MakeTestFolder("tmp");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), QString::fromStdString(tmp));
        env.insert(QStringLiteral("BRUMACAST_TEST_HOME_PROBE"), QString::fromLatin1(mode));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(QString::fromStdString(tmp));
        child.start(QCoreApplication::applicationFilePath(), {});
        ASSERT_TRUE(child.waitForStarted(10000)) << mode;
        ASSERT_TRUE(WaitFor([&] { return child.canReadLine(); }, 20)) << mode;
        const std::string home = child.readLine().trimmed().toStdString();
        ASSERT_EQ(home.rfind(tmp + "/brumacast-test-", 0), 0u) << home;
        EXPECT_TRUE(Exists(home + "/.config")) << mode;
        // A program it started, still writing into its home when it ends.
        ASSERT_TRUE(WaitFor([&] { return child.canReadLine(); }, 20)) << mode;
        const pid_t writer = child.readLine().trimmed().toInt();
        ASSERT_GT(writer, 0) << mode;
        child.write("go\n");
        if (std::string(mode) == "hang")
            child.kill(); // SIGKILL, as the test runner's time-out
        ASSERT_TRUE(WaitFor([&] { return child.state() == QProcess::NotRunning; }, 20)) << mode;
        EXPECT_FALSE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0);
        EXPECT_TRUE(WaitFor([&] { return !Exists(home); }, 20)) << mode << " left " << home;
        EXPECT_TRUE(WaitFor([&] { return !Running(writer); }, 20)) << mode;
    }
}

TEST(TestHome, RemoveTreeTakesReadOnlyFoldersToo) {
    const std::string top = MakeTestFolder("tree");
    const std::string locked = top + "/locked";
    ASSERT_EQ(::mkdir(locked.c_str(), 0700), 0);
    { std::ofstream(locked + "/file") << "x"; }
    ASSERT_EQ(::chmod(locked.c_str(), 0500), 0);
    RemoveTree(top);
    EXPECT_FALSE(Exists(top));
}

} // namespace

#include "model/AtomicFile.h"
#include "model/Errors.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Two running instances may save the same file (the information file, a month's data) at the
// same moment: each save must still leave one whole version, never a mix of both.
TEST(AtomicFile, TwoProcessesWritingOneFileLeaveOneWholeVersion) {
    const std::string name = MakeTestFolder("atomic") + "/2024_03.bin";
    const std::string longer(3 << 20, 'a'), shorter(2 << 20, 'b');
    constexpr int kRounds = 40;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 0;
        try {
            for (int i = 0; i < kRounds; ++i)
                WriteFileAtomically(name, longer);
        } catch (...) {
            code = 1;
        }
        ::_exit(code);
    }
    int mixed = 0;
    for (int i = 0; i < kRounds; ++i) {
        WriteFileAtomically(name, shorter);
        const std::vector<std::uint8_t> now = ReadWholeFile(name);
        const std::string text(now.begin(), now.end());
        if (text != longer && text != shorter)
            ++mixed;
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::vector<std::uint8_t> last = ReadWholeFile(name);
    const std::string text(last.begin(), last.end());
    EXPECT_TRUE(text == longer || text == shorter) << text.size() << " bytes";
    EXPECT_EQ(mixed, 0);
}

TEST(AtomicFile, ALinkPlantedAtTheTemporaryNameIsNeverWrittenThrough) {
    const std::string folder = MakeTestFolder("atomic-link");
    const std::string victim = folder + "/someone-elses.txt";
    WriteFileAtomically(victim, std::string("theirs"));
    const std::string name = folder + "/recfile.txt";
    ASSERT_EQ(::symlink(victim.c_str(), (name + ".tmp").c_str()), 0);

    EXPECT_THROW(WriteFileAtomically(name, std::string("ours")), EInOutError);
    EXPECT_EQ(ReadFileText(victim), "theirs");
    EXPECT_FALSE(FileExists(name));
}

namespace {
// Runs `write` in a child process; its exit code, or -1 when it had not ended within the bound
// (then it is killed: a write that waits for ever would hang the monitor's main thread).
int exitCodeWithin(const std::function<int()> &write, std::chrono::seconds bound) {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(write());
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}
} // namespace

// In a shared folder (the weather file for observatory software under another account) anyone
// can put something at the temporary name before us.
TEST(AtomicFile, OnlyARegularFileOfOursIsWrittenAtTheTemporaryName) {
    struct Planted {
        const char *what;
        std::function<int(const std::string &temp, const std::string &victim)> plant;
    } cases[] = {
        {"a FIFO nobody reads",
         [](const std::string &temp, const std::string &) { return ::mkfifo(temp.c_str(), 0666); }},
        {"a second name of another file of ours",
         [](const std::string &temp, const std::string &victim) {
             return ::link(victim.c_str(), temp.c_str());
         }},
    };
    for (const Planted &c : cases) {
        const std::string folder = MakeTestFolder("atomic-planted");
        const std::string victim = folder + "/other.txt", name = folder + "/recfile.txt";
        WriteFileAtomically(victim, std::string("theirs"));
        ASSERT_EQ(c.plant(name + ".tmp", victim), 0) << c.what;
        const int code = exitCodeWithin(
            [&] {
                try {
                    WriteFileAtomically(name, std::string("ours"));
                } catch (const EInOutError &e) {
                    return std::string(e.what()).find("regular file") != std::string::npos ? 0 : 2;
                }
                return 1;
            },
            std::chrono::seconds(10));
        EXPECT_EQ(code, 0) << c.what << (code == -1 ? ": still blocked after 10 s" : "");
        EXPECT_EQ(ReadFileText(victim), "theirs") << c.what;
        EXPECT_FALSE(FileExists(name)) << c.what;
    }
}

// A writer killed before its rename leaves its temporary file; one still writing holds it locked.
TEST(AtomicFile, OnlyAnAbandonedTemporaryFileIsRemoved) {
    const std::string folder = MakeTestFolder("atomic-abandoned");
    const std::string name = folder + "/2026_12.bin", temp = name + ".tmp";
    EXPECT_FALSE(RemoveAbandonedTemporary(name)); // nothing there

    WriteFileAtomically(temp + ".source", std::string("half of a month"));
    ASSERT_EQ(::rename((temp + ".source").c_str(), temp.c_str()), 0);
    const int writer = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    EXPECT_FALSE(RemoveAbandonedTemporary(name)); // held: a save is writing it
    EXPECT_TRUE(FileExists(temp));
    ::close(writer);
    EXPECT_TRUE(RemoveAbandonedTemporary(name));
    EXPECT_FALSE(FileExists(temp));

    // Anything else at that name is no temporary file of ours.
    ASSERT_EQ(::mkfifo(temp.c_str(), 0600), 0);
    EXPECT_FALSE(RemoveAbandonedTemporary(name));
    ::unlink(temp.c_str());
    ASSERT_EQ(::symlink((folder + "/elsewhere").c_str(), temp.c_str()), 0);
    EXPECT_FALSE(RemoveAbandonedTemporary(name));
}

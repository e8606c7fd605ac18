#include "model/AtomicFile.h"
#include "model/Errors.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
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

/*
 * Checks the logging functions: the layout BuildLogLine gives a line, LogMessage appending to the
 * day's file and WriteLogLine to a named one, whole lines when three threads log at once, and
 * quiet returns when the folder is missing or unset or a log name holds a FIFO or a device. Each
 * test first points the global LogPath at a fresh folder, since every logging call resolves its
 * file name against it.
 */
#include "model/DateTime.h"
#include "model/Folders.h"
#include "model/Log.h"
#include "tests/support/ChildWithin.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {} // namespace

// The cases show the layout: the thread id in upper-case hex of at least four digits (0x7 gives
// 0007, 0x12345 keeps five), milliseconds always three digits, the clock part left out when hours,
// minutes and seconds are all zero while the milliseconds stay, an empty message keeping the
// trailing " : ", and CR LF inside a message passed through unchanged.
TEST(Log, LineLayout) {
    const TDateTime at = EncodeDateTime(2010, 4, 4, 6, 40, 56, 42);
    struct Case {
        unsigned long thread;
        TDateTime when;
        const char *message;
        const char *line;
    } cases[] = {
        {0xA1C, at, "Started", "Thrd[0A1C]: 04/04/2010 06:40:56.042 : Started"},
        {0xF2C, EncodeDateTime(2010, 4, 4, 6, 40, 56, 5), "x",
         "Thrd[0F2C]: 04/04/2010 06:40:56.005 : x"},
        {0x12345, EncodeDateTime(2010, 4, 4, 23, 59, 59, 50), "x",
         "Thrd[12345]: 04/04/2010 23:59:59.050 : x"},
        {0x7, EncodeDateTime(2010, 4, 5, 0, 0, 0, 999), "minuit",
         "Thrd[0007]: 05/04/2010.999 : minuit"},
        {0xA1C, at, "", "Thrd[0A1C]: 04/04/2010 06:40:56.042 : "},
        {0xA1C, at, "Humidité\r\nsuite", "Thrd[0A1C]: 04/04/2010 06:40:56.042 : Humidité\r\nsuite"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BuildLogLine(c.thread, c.when, c.message), c.line);
}

TEST(Log, DayFileIsCreatedThenAppended) {
    LogPath = MakeTestFolder("log") + "/";
    const DateParts today = DecodeDate(Now());
    const std::string name = LogFileName();
    // The name is a four-digit year, two-digit month and day, then _log.txt; only the year is
    // compared with today's date.
    ASSERT_TRUE(std::regex_match(name, std::regex(R"(\d{4}_\d\d_\d\d_log\.txt)"))) << name;
    EXPECT_EQ(name.substr(0, 4), std::to_string(today.year));

    LogMessage("premier");
    LogMessage("second à 1.5");
    WriteLogLine("Photodiode.log", "gain 4");
    const std::string text = ReadFileText(LogPath + name);
    // The optional clock group lets both layouts of LineLayout match; position 0 means the file
    // starts directly with a log line.
    const std::regex line(R"(Thrd\[[0-9A-F]{4,}\]: \d\d/\d\d/\d{4}( \d\d:\d\d:\d\d)?\.\d{3} : )");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, line)) << text;
    EXPECT_EQ(m.position(0), 0);
    EXPECT_NE(text.find(" : premier\r\n"), std::string::npos);
    EXPECT_NE(text.find(" : second à 1.5\r\n"), std::string::npos);
    EXPECT_LT(text.find("premier"), text.find("second"));
    EXPECT_NE(ReadFileText(LogPath + "Photodiode.log").find(" : gain 4\r\n"), std::string::npos);
}

TEST(Log, TwoThreadsWriteWholeLines) {
    LogPath = MakeTestFolder("log2") + "/";
    const int perThread = 400;
    const std::string longText(300, 'x');
    // Each writer logs 400 lines of 302 characters with its tag at both ends, so any mixing inside
    // a line breaks the pattern below.
    auto writer = [&](char tag) {
        for (int i = 0; i < perThread; ++i)
            WriteLogLine("race.txt", std::string(1, tag) + longText + std::string(1, tag));
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    writer('m'); // the main thread logs at the same time
    a.join();
    b.join();

    std::istringstream text(ReadFileText(LogPath + "race.txt"));
    // The back-reference makes the closing tag equal the opening one; getline drops the \n but
    // keeps the \r before it.
    const std::regex whole(R"(Thrd\[[0-9A-F]{4,}\]: [0-9/: ]+\.\d{3} : ([abm])x{300}\1\r)");
    int lines = 0;
    for (std::string l; std::getline(text, l); ++lines)
        ASSERT_TRUE(std::regex_match(l, whole)) << "line " << lines << ": " << l.substr(0, 60);
    // Three writers of 400 lines give 1200, so no line was lost or split in two.
    EXPECT_EQ(lines, 3 * perThread);
}

TEST(Log, MissingFolderOrNoFolderYetReturnsNormally) {
    const std::string folder = MakeTestFolder("gone");
    LogPath = folder + "/";
    // Removing the folder just made leaves LogPath naming a missing directory; LogMessage must
    // neither throw nor create it again.
    ASSERT_EQ(::rmdir(folder.c_str()), 0);
    EXPECT_NO_THROW(LogMessage("nowhere"));
    struct stat st {};
    EXPECT_NE(::stat(folder.c_str(), &st), 0);

    // Before the folders exist nothing lands in the current folder.
    const std::string cwd = MakeTestFolder("cwd");
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    // With LogPath empty a bare file name would land in the current folder; moving into a fresh
    // one shows nothing is written there, and the old folder is restored for later tests.
    LogPath.clear();
    LogMessage("too early");
    EXPECT_NE(::stat((cwd + "/" + LogFileName()).c_str(), &st), 0);
    ASSERT_EQ(::chdir(previous), 0);
}

// A FIFO or a device at a log's name (the day log, the FTP log) never holds the thread that
// logs: the line is lost, and what stands there is left as it is.
TEST(Log, ALogNameHoldingNoRegularFileHoldsNobody) {
    LogPath = MakeTestFolder("log-fifo") + "/";
    const std::string dayLog = LogPath + LogFileName(), ftpLog = LogPath + "2010_04_04_FTP_log.txt";
    ASSERT_EQ(::mkfifo(dayLog.c_str(), 0600), 0);
    // The day log is a FIFO with no reader and the FTP log a link to /dev/full, where every write
    // fails.
    ASSERT_EQ(::symlink("/dev/full", ftpLog.c_str()), 0);
    // ExitCodeWithin gives the lambda's result only if it ends within 10 s; any other code fails
    // the test.
    const int code = ExitCodeWithin(
        [&] {
            LogMessage("nobody reads this");
            WriteLogLine("2010_04_04_FTP_log.txt", "nor this");
            return 0;
        },
        std::chrono::seconds(10));
    EXPECT_EQ(code, 0) << "the logging thread was held";
    struct stat st {};
    ASSERT_EQ(::lstat(dayLog.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat(ftpLog.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

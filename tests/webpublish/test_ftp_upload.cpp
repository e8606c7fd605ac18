// The upload thread against a real FTP server on 127.0.0.1: the files that arrive, the FTP day
// log line by line, the refusals, active mode, a server that stops answering, a stop asked in
// the middle of a stalled upload, and replies that would spoil the log.
#include "webpublish/FtpJob.h"
#include "webpublish/FtpLoaderThread.h"
#include "webpublish/FtpLog.h"
#include "webpublish/ServerText.h"

#include "tests/support/FtpTestServer.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include "model/AtomicFile.h"
#include "model/DateTime.h"
#include "model/Folders.h"
#include "model/Log.h"

#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Every run's first line in the FTP day log. Each test that reads the log expects it at the front,
// whether the run succeeded or failed.
const char *const kStart = "----------------> FTP start <----------------------------------";
// Every run's last line, expected even after a failure, just after the "!! Failed !!" line.
const char *const kStop = "----------------> FTP stop <----------------------------------";
// The seven names the upload sends. MakeImages writes one file per name in this order, and the
// expected log lists the files in the same order.
const char *const kImages[] = {"last_WindSpeed.jpg", "last_SkyCloud.jpg", "last_SkyLight.jpg",
                               "last_Humidity.jpg",  "last_Temp.jpg",     "last_WindDisplay.jpg",
                               "last_overview.jpg"};

// Seeded with std::mt19937, so the same seed and size always give the same bytes, which makes a
// mismatch repeatable. Each byte is the low 8 bits of one draw, so CR and LF bytes occur and any
// line-ending conversion in transit would show as a difference.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char &c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

void WriteFile(const std::string &path, const std::string &bytes) {
    // Binary mode writes the bytes unchanged. The temporary stream is closed at the end of the
    // statement, so the file is complete before the upload reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The messages of the FTP day log, in order, without their prefix.
std::vector<std::string> FtpLogMessages() {
    // The day log's name comes from Now(), the same clock the upload uses to name it.
    const std::string text = ReadFileText(LogPath + FtpLogFileName(Now()));
    std::vector<std::string> messages;
    std::size_t at = 0;
    while (at < text.size()) {
        // Lines end in CR LF. A last line without one runs to the end of the text. Then `at = end
        // + 2` goes past the size and ends the loop.
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        // " :  -> " splits the thread-and-time prefix from the message; 7 is its length. A line
        // without it is kept with a "<bad line> " mark, so a malformed line fails the comparisons
        // instead of vanishing.
        const std::size_t arrow = line.find(" :  -> ");
        messages.push_back(arrow == std::string::npos ? "<bad line> " + line
                                                      : line.substr(arrow + 7));
        at = end + 2;
    }
    return messages;
}

// The log without the progress lines, which depend on how the data is cut up.
std::vector<std::string> StepLines() {
    std::vector<std::string> steps;
    // rfind at position 0 is a prefix test. It drops every "FTP Write " progress line, whose count
    // varies with how the data is cut into chunks.
    for (const std::string &m : FtpLogMessages())
        if (m.rfind("FTP Write ", 0) != 0)
            steps.push_back(m);
    return steps;
}

bool Contains(const std::string &text, const std::string &what) {
    return text.find(what) != std::string::npos;
}

class FtpUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // LogPath is global and the upload writes there, so each test starts with an empty log
        // folder and reads only its own lines.
        LogPath = MakeTestFolder("ftplog") + "/";
        m_images = MakeTestFolder("images") + "/";
        // The flag is what Upload waits on. If an earlier test left it set, the wait would mean
        // nothing.
        ASSERT_FALSE(FtpInProgress.load());
    }
    // Joins a thread that a failed assertion may have left behind, before the next test starts
    // another one.
    void TearDown() override { TFTPLoaderThread::JoinFinished(); }

    // The seven images, made up of random bytes of different sizes.
    std::vector<std::string> MakeImages() {
        std::vector<std::string> files;
        // Sizes are 20000 + 37000 * seed: 57000 bytes for seed 1 up to 279000 for seed 7. Each
        // file differs in size and content, so a file stored under another's name would show.
        unsigned seed = 1;
        for (const char *name : kImages) {
            files.push_back(m_images + name);
            WriteFile(files.back(), RandomBytes(20000 + 37000 * seed, seed));
            ++seed;
        }
        return files;
    }

    // Points at the test server with its own user and password, in passive mode. Tests change
    // single fields of the result to make each case.
    static TInfosServer Job(const FtpTestServer &server, std::vector<std::string> files,
                            const std::string &remotePath) {
        TInfosServer job;
        job.ServerName = "127.0.0.1";
        job.Port = server.port();
        job.UserName = server.options().User;
        job.Password = server.options().Password;
        job.LocalFiles = std::move(files);
        job.RemotePath = remotePath;
        job.PassiveModeEnabled = true;
        return job;
    }

    // Runs the upload in its own thread, as the publishing tick does, and waits for its end.
    static void Upload(TInfosServer job) {
        // Set before Start, as the publishing tick does. The thread clears it at its end, and that
        // clearing is what the wait below watches, for up to 60 seconds.
        FtpInProgress = true;
        TFTPLoaderThread::Start(std::move(job));
        ASSERT_TRUE(WaitFor([] { return !FtpInProgress.load(); }, 60));
        // The flag may clear before the thread has returned. Joining here ensures the thread has
        // finished, so its log lines are all written before the test reads them.
        TFTPLoaderThread::JoinFinished();
    }

    std::string m_images;
};

TEST_F(FtpUploadTest, SevenImagesArriveWholeInTheFolderWrittenWithBackslashes) {
    FtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    // mkdir does not create parents, so www must exist before www/images.
    ASSERT_EQ(::mkdir((server.root() + "/www").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((server.root() + "/www/images").c_str(), 0700), 0);
    const std::vector<std::string> files = MakeImages();
    // The folder is given with backslashes. The expected log and the CWD check below show it
    // turned into "/www/images".
    Upload(Job(server, files, "\\www\\images"));

    for (const std::string &file : files)
        EXPECT_EQ(ReadFileText(server.root() + "/www/images/" + BareFileName(file)),
                  ReadFileText(file))
            << file;

    // Passive mode, one change of folder, then a Putting / put pair per file, in the order of
    // kImages.
    std::vector<std::string> expected = {
        kStart,           "Trying to Connect to : 127.0.0.1",
        "Connected...",   "Connected (timeout transfert : 60 sec , readtimeout : 60 sec)",
        "FTP Passive",    "Change dir to \"/www/images\"",
        "Change dir OK !"};
    for (const std::string &file : files) {
        expected.push_back("Putting file -> \"" + file + "\"");
        expected.push_back("Ok, file put !");
    }
    expected.push_back("Disconnected !");
    expected.push_back(kStop);
    EXPECT_EQ(StepLines(), expected);

    // Each file's data is framed by its progress lines, the count reaching the file's size.
    const std::vector<std::string> all = FtpLogMessages();
    // Seed 1 gives 57000 bytes. The begin event line carries that count, which picks out the first
    // file's block, because no other file has that size.
    const std::string size = std::to_string(ReadFileText(files[0]).size());
    const auto begin = std::find(all.begin(), all.end(), "FTP Write  Work begin event -> " + size);
    ASSERT_NE(begin, all.end());
    // Progress starts right after the file's Putting line.
    EXPECT_EQ(*(begin - 1), "Putting file -> \"" + files[0] + "\"");
    const auto end = std::find(begin, all.end(), std::string("FTP Write  work end"));
    ASSERT_NE(end, all.end());
    // The last progress count before the end event equals the file's size, meaning the whole file
    // went through.
    EXPECT_EQ(*(end - 1), "FTP Write  transfering -> " + size);
    EXPECT_EQ(*(end + 1), "Ok, file put !");

    // TLS asked for first, one change of folder, binary transfers, files stored (not appended).
    const std::string commands = server.commands();
    // A missing command gives npos, the largest value, so this also fails if AUTH TLS was never
    // sent. Otherwise, the login must come after TLS was asked for.
    EXPECT_LT(commands.find("AUTH TLS"), commands.find("USER publisher"));
    // Exactly one CWD: after it, every file is stored by its bare name.
    EXPECT_EQ(CountOccurrences(commands, "CWD "), 1u) << commands;
    EXPECT_TRUE(Contains(commands, "CWD /www/images\n")) << commands;
    EXPECT_TRUE(Contains(commands, "TYPE I\n")) << commands;
    EXPECT_EQ(CountOccurrences(commands, "STOR "), 7u) << commands;
    EXPECT_FALSE(Contains(commands, "APPE")) << commands;
}

TEST_F(FtpUploadTest, MissingFileIsLoggedInItsPlaceAndTheOthersAreSent) {
    FtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    // Removes the third file. Its place in the log must hold the "n'existe pas" line, and the
    // other six must still arrive.
    const std::vector<std::string> files = MakeImages();
    ::unlink(files[2].c_str());
    Upload(Job(server, files, ""));

    // With no folder there is no "Change dir" pair after the mode line.
    std::vector<std::string> expected = {
        kStart, "Trying to Connect to : 127.0.0.1", "Connected...",
        "Connected (timeout transfert : 60 sec , readtimeout : 60 sec)", "FTP Passive"};
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i == 2) {
            expected.push_back("Fichier local [ " + files[i] + "] n'existe pas !");
            continue;
        }
        expected.push_back("Putting file -> \"" + files[i] + "\"");
        expected.push_back("Ok, file put !");
        // No folder given: the login folder.
        EXPECT_EQ(ReadFileText(server.root() + "/" + BareFileName(files[i])),
                  ReadFileText(files[i]));
    }
    expected.push_back("Disconnected !");
    expected.push_back(kStop);
    EXPECT_EQ(StepLines(), expected);
    // An empty folder sends no CWD at all, so the files land in the login folder.
    EXPECT_FALSE(Contains(server.commands(), "CWD"));
}

TEST_F(FtpUploadTest, ActiveModeSendsTheFilesOverConnectionsTheServerOpens) {
    FtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    const std::vector<std::string> files = MakeImages();
    TInfosServer job = Job(server, files, "/");
    job.PassiveModeEnabled = false;
    // Same job as before, but with passive mode off.
    Upload(job);

    for (const std::string &file : files)
        EXPECT_EQ(ReadFileText(server.root() + "/" + BareFileName(file)), ReadFileText(file));
    const std::vector<std::string> steps = StepLines();
    // steps[4] is the fifth line: start, trying, two "Connected" lines, then the mode line.
    ASSERT_GE(steps.size(), 5u);
    EXPECT_EQ(steps[4], "FTP Active");
    EXPECT_EQ(steps.back(), kStop);
    const std::string commands = server.commands();
    // Either form of the active-mode command is accepted. A passive command of either form must
    // not appear.
    EXPECT_TRUE(Contains(commands, "EPRT ") || Contains(commands, "PORT ")) << commands;
    EXPECT_FALSE(Contains(commands, "PASV") || Contains(commands, "EPSV")) << commands;
}

TEST_F(FtpUploadTest, RefusalsEndTheRunWithTheFailedLineAndClearTheFlag) {
    FtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    ASSERT_EQ(::mkdir((server.root() + "/www").c_str(), 0700), 0);
    const std::string userLog = LogPath + LogFileName();

    // One refusal: how to spoil the job, and what the log and the server should show.
    struct Case {
        const char *what;
        std::function<void(TInfosServer &)> change;
        std::vector<std::string> before; // the lines between the start and the failure
        const char *reason;              // part of the failure's text
        bool connects;                   // the server saw a login
    };
    // The first two cases get past connecting. The line-break password and the host with a user
    // part are refused before anything is sent, so the server sees no login. The empty reason of
    // the host case matches any failure text: that case checks only the escaping of the "Trying"
    // line and the shape of the log.
    const Case cases[] = {
        {"wrong password",
         [](TInfosServer &j) { j.Password = "Mauvais-mot-de-passe"; },
         {"Trying to Connect to : 127.0.0.1"},
         "530",
         true},
        {"folder that does not exist",
         [](TInfosServer &j) { j.RemotePath = "\\www\\absent"; },
         {"Trying to Connect to : 127.0.0.1", "Connected...",
          "Connected (timeout transfert : 60 sec , readtimeout : 60 sec)", "FTP Passive",
          "Change dir to \"/www/absent\""},
         "550",
         true},
        {"line break in the password",
         [](TInfosServer &j) { j.Password = "Ciel\r\nDELE last_Temp.jpg"; },
         {},
         "Password refused",
         false},
        {"user name in the host",
         [](TInfosServer &j) { j.ServerName = "evil@127.0.0.1"; },
         {},
         "Host name refused",
         false},
        {"no server there",
         [](TInfosServer &j) { j.Port = 1; },
         {"Trying to Connect to : 127.0.0.1"},
         "onnect",
         false},
        // Texts of the settings are escaped as the server's are.
        {"control characters in the host",
         [](TInfosServer &j) { j.ServerName = "\x1b]0;owned\x07host"; },
         {"Trying to Connect to : \\x1b]0;owned\\x07host"},
         "",
         false},
        {"control characters in the folder",
         [](TInfosServer &j) { j.RemotePath = "\\www\\\x1b[31mred"; },
         {"Trying to Connect to : 127.0.0.1", "Connected...",
          "Connected (timeout transfert : 60 sec , readtimeout : 60 sec)", "FTP Passive",
          "Change dir to \"/www/\\x1b[31mred\""},
         "control characters", // libcurl's own refusal
         true},
    };
    // The server is shared by all cases. Each case gets its own log folder and counts the logins
    // made so far, so only its own effect is measured.
    for (const Case &c : cases) {
        LogPath = MakeTestFolder("ftplog") + "/";
        const std::size_t loginsBefore = CountOccurrences(server.commands(), "USER ");
        TInfosServer job = Job(server, MakeImages(), "");
        c.change(job);
        Upload(job);
        EXPECT_FALSE(FtpInProgress.load()) << c.what;
        const std::vector<std::string> steps = StepLines();
        // Three more lines than `before`: the start, the failure and the stop.
        ASSERT_EQ(steps.size(), c.before.size() + 3) << c.what;
        EXPECT_EQ(steps.front(), kStart) << c.what;
        // The lines between the start and the last two, that is, before the failure.
        EXPECT_EQ(std::vector<std::string>(steps.begin() + 1, steps.end() - 2), c.before) << c.what;
        const std::string &failed = steps[steps.size() - 2];
        EXPECT_EQ(failed.rfind("!! Failed !! -> [", 0), 0u) << failed;
        EXPECT_EQ(failed.back(), ']') << failed;
        EXPECT_TRUE(Contains(failed, c.reason)) << c.what << ": " << failed;
        EXPECT_EQ(steps.back(), kStop) << c.what;
        // The login count grew only in the cases marked as reaching the server.
        EXPECT_EQ(CountOccurrences(server.commands(), "USER ") > loginsBefore, c.connects)
            << c.what;
        // No DELE may reach the server. The password with a CR LF carries one, and refusing it
        // must keep it from being sent.
        EXPECT_FALSE(Contains(server.commands(), "DELE")) << c.what;
        const std::string log = ReadFileText(LogPath + FtpLogFileName(Now()));
        EXPECT_FALSE(Contains(log, job.Password)) << c.what;
        // Counts bytes 0x00 to 0x1F other than CR and LF. The `b >= 0` test leaves out bytes from
        // 0x80 up where char is signed; they are above 0x1F anyway.
        EXPECT_EQ(
            std::count_if(log.begin(), log.end(),
                          [](char b) { return b != '\r' && b != '\n' && b >= 0 && b < 0x20; }),
            0)
            << c.what;
    }
    // None of the seven refusals stored a file.
    EXPECT_EQ(CountOccurrences(server.commands(), "STOR "), 0u);
}

TEST_F(FtpUploadTest, ServerThatStopsAnsweringMidTransferEndsWithinTheInactivityLimit) {
    // A small file is all in the socket buffers when the server stops: the wait is for its
    // reply. A large one stalls the data itself.
    for (const std::size_t size : {std::size_t{200000}, std::size_t{64} << 20}) {
        FtpTestServer::Options options;
        // The server stops reading after 64 KiB. Both sizes, 200000 bytes and 64 MiB, are larger
        // than that.
        options.StallAfterBytes = 65536;
        FtpTestServer server(options);
        ASSERT_TRUE(server.isRunning());
        LogPath = MakeTestFolder("ftplog") + "/";
        const std::string file = m_images + "big.jpg";
        WriteFile(file, RandomBytes(size, 7));
        TInfosServer job = Job(server, {file}, "");
        // A 2-second inactivity limit, instead of the minute that Job leaves by default.
        job.TimeoutSec = 2;
        const auto start = std::chrono::steady_clock::now();
        Upload(job);
        const auto took = std::chrono::steady_clock::now() - start;
        // libcurl judges the speed on an average over the last few seconds: the limit plus
        // that, far below the minute a stalled server would otherwise hold the upload.
        EXPECT_LT(took, std::chrono::seconds(15)) << size;
        const std::vector<std::string> steps = StepLines();
        ASSERT_GE(steps.size(), 3u);
        // The failure follows directly the Putting line of the one file, and the stop line follows
        // the failure.
        EXPECT_EQ(steps[steps.size() - 3], "Putting file -> \"" + file + "\"") << size;
        EXPECT_EQ(steps[steps.size() - 2].rfind("!! Failed !! -> [", 0), 0u) << size;
        EXPECT_EQ(steps.back(), kStop);
    }
}

TEST_F(FtpUploadTest, StopAskedDuringAStalledUploadEndsItWithinASecond) {
    // A small file is all in the socket buffers when the server stops: the wait is for its
    // reply. A large one stalls the data itself. A server that stops reading its commands as
    // well never answers the goodbye either.
    struct Case {
        std::size_t size;
        bool controlToo;
    };
    // Two sizes, each with only the data stalled, or with the commands stalled as well.
    for (const Case c : {Case{40000, false}, Case{40000, true}, Case{std::size_t{8} << 20, false},
                         Case{std::size_t{8} << 20, true}}) {
        SCOPED_TRACE(std::to_string(c.size) +
                     (c.controlToo ? " bytes, commands unread too" : " bytes, data unread"));
        FtpTestServer::Options options;
        // Stalls after 16 KiB, below both 40000 bytes and 8 MiB.
        options.StallAfterBytes = 16384;
        options.StallControlToo = c.controlToo;
        FtpTestServer server(options);
        ASSERT_TRUE(server.isRunning());
        LogPath = MakeTestFolder("ftplog") + "/";
        const std::string file = m_images + "big.jpg";
        WriteFile(file, RandomBytes(c.size, 3));
        FtpInProgress = true;
        // The flag is set by hand, as in Upload, because the test needs to act while the thread
        // runs.
        TFTPLoaderThread::Start(Job(server, {file}, "")); // a minute of patience
        // Waits for the server to report the stall, so the Abort lands during the stalled transfer
        // and not before it started.
        ASSERT_TRUE(WaitFor([&] { return server.stalled(); }));
        const auto asked = std::chrono::steady_clock::now();
        TFTPLoaderThread::Abort();
        // Allows up to 10 seconds for the flag, but the next check requires less than 1 second
        // from the Abort.
        ASSERT_TRUE(WaitFor([] { return !FtpInProgress.load(); }, 10));
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
        TFTPLoaderThread::JoinFinished();
        const std::vector<std::string> steps = StepLines();
        ASSERT_GE(steps.size(), 3u);
        EXPECT_EQ(steps[steps.size() - 3], "Putting file -> \"" + file + "\"");
        // The exact text of a stop asked for, not a timeout's text.
        EXPECT_EQ(steps[steps.size() - 2],
                  "!! Failed !! -> [Upload stopped: the program is closing]");
        EXPECT_EQ(steps.back(), kStop);
    }
}

TEST_F(FtpUploadTest, ServerRepliesAreLoggedEscapedWithThePasswordMaskedWhateverItsLength) {
    // Passwords of 1, 3 and 13 characters. Each is masked as five asterisks, so the log gives no
    // hint of its length.
    for (const std::string password : {"k", "k9z", "Ciel-clair!42"}) {
        SCOPED_TRACE(password);
        FtpTestServer::Options options;
        options.Password = password;
        // The server answers the login with a refusal full of control and invalid bytes and
        // holding the password. The expected line shows them escaped as \xNN and the password
        // masked.
        options.HostileReplies = true;
        FtpTestServer server(options);
        ASSERT_TRUE(server.isRunning());
        LogPath = MakeTestFolder("ftplog") + "/";
        Upload(Job(server, MakeImages(), ""));

        const std::string log = ReadFileText(LogPath + FtpLogFileName(Now()));
        EXPECT_TRUE(Contains(log, "!! Failed !! -> [Access denied: 530 (server: 530 Refusé "
                                  "\\x1b[31m*****\\xff\\xfe\\x0d***** \\xc2\\x9b2J\\x7f fin)]\r\n"))
            << log;
        EXPECT_FALSE(Contains(log, password)) << log;
        // Well-formed UTF-8 without a control character but the CR LF ending each line.
        const QString text = QString::fromUtf8(log.data(), static_cast<qsizetype>(log.size()));
        EXPECT_EQ(text.toUtf8().toStdString(), log);
        std::vector<int> controls;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            // A CR is allowed only before an LF, and an LF only after a CR. A lone one counts as a
            // control character.
            const bool lineEnd = (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ||
                                 (c == u'\n' && i > 0 && text[i - 1] == u'\r');
            // C0 controls, DEL and the C1 range 0x80 to 0x9F.
            if (!lineEnd && (c < 0x20 || (c >= 0x7F && c <= 0x9F)))
                controls.push_back(c);
        }
        EXPECT_EQ(controls, std::vector<int>{});
    }
}

TEST_F(FtpUploadTest, NoPieceOfThePasswordReachesTheLogFromALongReply) {
    // libcurl keeps the first 40 bytes of a reply line longer than its buffer and its last
    // part, the edge of which depends on how the line arrived: a password may be cut at either
    // edge of the clip.
    const std::string password = "Qz7-Vk2!Wp9#Lm4$Rt8%Hx3&Nb6*Jc"; // 30 characters
    // The server reads its refusal from this file at each login. Rewriting it lets one server
    // serve all 60 runs: 30 shifts times 2 replies.
    const std::string refusal = MakeTestFolder("refusal") + "/reply.txt";
    FtpTestServer::Options options;
    options.Password = password;
    options.RefusalFile = refusal;
    FtpTestServer server(options);
    ASSERT_TRUE(server.isRunning());
    for (std::size_t shift = 0; shift < 30; ++shift) {
        // 98 kB ending in the password, with the password across the first 40 bytes; and a
        // line of the password over and over, between dashes: wherever the clip falls it may
        // cut one.
        std::string ending = "530 " + std::string(26 + shift, 'a') + password;
        // Length check: 60 + shift bytes so far, plus 97910 'b's, plus the password, gives 98000 +
        // shift bytes. The password ends the line, and its place relative to the tail clip moves
        // by one byte per shift.
        ending += std::string(98000 - ending.size() - password.size() + shift, 'b') + password;
        std::string repeated = "530 " + std::string(shift, 'a');
        // Copies separated by 1 to 13 dashes, cycling, until at least 98000 bytes. The changing
        // gaps make the clip edges fall at different points inside the copies.
        for (std::size_t k = 0; repeated.size() < 98000; ++k)
            repeated += password + std::string(1 + k % 13, '-');
        for (const std::string &reply : {ending, repeated}) {
            SCOPED_TRACE(std::to_string(shift) + " " + std::to_string(reply.size()));
            WriteFile(refusal, reply);
            LogPath = MakeTestFolder("ftplog") + "/";
            // No files: only the login and its refusal matter.
            Upload(Job(server, {}, ""));
            const std::string log = ReadFileText(LogPath + FtpLogFileName(Now()));
            // Proves the refusal reached the log, so a log that is empty or lacks the reply cannot
            // pass the leak check.
            ASSERT_TRUE(Contains(log, "(server: 530 ")) << log.substr(0, 400);
            std::vector<std::string> leaked;
            // Checks the 27 windows of 4 characters. 4 is the smallest piece that QuoteServerText
            // masks; pieces of 3 may stay.
            for (std::size_t at = 0; at + 4 <= password.size(); ++at)
                if (Contains(log, password.substr(at, 4)))
                    leaked.push_back(password.substr(at, 4));
            EXPECT_EQ(leaked, std::vector<std::string>{});
        }
    }
}

// ---- the texts alone ----

TEST(FtpJobRules, HostAndTextChecks) {
    struct Case {
        const char *text;
        FtpTextFault host, other;
    };
    // CR and LF are refused in every text. A space, tab, '@' or '/' is refused only in a host
    // name.
    const Case cases[] = {
        {"ftp.example.org", FtpTextFault::None, FtpTextFault::None},
        {"::1", FtpTextFault::None, FtpTextFault::None},
        {"a\rb", FtpTextFault::ControlCharacter, FtpTextFault::ControlCharacter},
        {"a\nb", FtpTextFault::ControlCharacter, FtpTextFault::ControlCharacter},
        {"user@host", FtpTextFault::HostCharacter, FtpTextFault::None},
        {"host/path", FtpTextFault::HostCharacter, FtpTextFault::None},
        {"two words", FtpTextFault::HostCharacter, FtpTextFault::None},
        {"tab\there", FtpTextFault::HostCharacter, FtpTextFault::None},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CheckHostName(c.text), c.host) << c.text;
        EXPECT_EQ(CheckFtpText(c.text), c.other) << c.text;
    }
    // The explicit length keeps the NUL inside the string, which std::string("a\0b") alone would
    // stop at.
    EXPECT_EQ(CheckFtpText(std::string("a\0b", 3)), FtpTextFault::ControlCharacter);
    EXPECT_EQ(CheckHostName(std::string("a\0b", 3)), FtpTextFault::ControlCharacter);
}

TEST(FtpJobRules, RemoteFoldersAndUrls) {
    // Backslashes become slashes. An empty folder stays empty, meaning the login folder.
    EXPECT_EQ(RemoteFolderOf("\\"), "/");
    EXPECT_EQ(RemoteFolderOf("\\www\\images"), "/www/images");
    EXPECT_EQ(RemoteFolderOf(""), "");
    struct Case {
        const char *host, *folder, *file, *url;
    };
    // A folder starting with "/" is written with %2F, so the path starts at the server's root and
    // not at the login folder. A trailing slash is not doubled. An empty file name leaves a
    // trailing "/". Space, ?, # and % are percent-encoded, non-ASCII text as its UTF-8 bytes, and
    // an IPv6 host is bracketed once.
    const Case cases[] = {
        {"h", "", "", "ftp://h:21/"},
        {"h", "", "a.jpg", "ftp://h:21/a.jpg"},
        {"h", "/", "a.jpg", "ftp://h:21/%2Fa.jpg"},
        {"h", "/www/images", "", "ftp://h:21/%2Fwww/images/"},
        {"h", "/www/images/", "a.jpg", "ftp://h:21/%2Fwww/images/a.jpg"},
        {"h", "site web", "a b.jpg", "ftp://h:21/site%20web/a%20b.jpg"},
        {"h", "d?#%", "", "ftp://h:21/d%3F%23%25/"},
        {"h", "été", "", "ftp://h:21/%C3%A9t%C3%A9/"},
        {"::1", "", "", "ftp://[::1]:21/"},
        {"[::1]", "", "", "ftp://[::1]:21/"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FtpUrl(c.host, 21, c.folder, c.file), c.url) << c.folder << " " << c.file;
}

TEST(ServerText, PasswordAndItsPiecesAreMaskedRawOrEscaped) {
    struct Case {
        std::string text, password, out;
    };
    // Each occurrence becomes five asterisks: "kkk" gives 15. An empty password changes nothing.
    // Masking runs before escaping, so escaping cannot split the password. Both the raw and the
    // escaped form are masked, as are pieces of 4 characters or more; "Qz7" and "k2!" are 3 long
    // and stay.
    const Case cases[] = {
        {"530 Login incorrect for k9z.", "k9z", "530 Login incorrect for *****."},
        {"530 k, k", "k", "530 *****, *****"},
        {"kkk", "k", "***************"},
        {"530 Ciel-clair!42", "Ciel-clair!42", "530 *****"},
        {"530 no password", "", "530 no password"},
        // masked before escaping: a control inside the password leaves nothing of it
        {"\x1B[31mk9z\r", "k9z", "\\x1b[31m*****\\x0d"},
        {"530 a\x1B"
         "9 refused",
         "a\x1B"
         "9",
         "530 ***** refused"},
        {"530 \xE9t\xE9", "\xE9t\xE9", "530 *****"},
        // a server that sent the escaped form itself
        {"530 a\\x1b9 refused",
         "a\x1B"
         "9",
         "530 ***** refused"},
        // the escaped form of a password that escaping leaves alone is the password itself
        {"\x1B x1b", "x1b", "\\x1b *****"},
        // pieces of 4 characters or more, as a clip leaves them; 3 stay
        {"530 xxQz7-", "Qz7-Vk2!", "530 xx*****"},
        {"Vk2! refused", "Qz7-Vk2!", "***** refused"},
        {"530 z7-Vk2", "Qz7-Vk2!", "530 *****"},
        {"Vk2!Qz7-Vk2!Qz7-", "Qz7-Vk2!", "***************"},
        {"530 Qz7 and k2!", "Qz7-Vk2!", "530 Qz7 and k2!"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuoteServerText(c.text, c.password), c.out) << c.out;
}

TEST(FtpLog, LineLayoutAndFileName) {
    const TDateTime day = EncodeDate(2010, 4, 4);
    // The name depends only on the date; day + 0.5 is noon of that day.
    EXPECT_EQ(FtpLogFileName(day + 0.5), "2010_04_04_FTP_log.txt");
    // The thread id is upper-case hexadecimal, at least 4 digits. The time keeps tenths, cut, not
    // rounded: 789 ms gives .7, 999 gives .9, and 99 gives .0.
    EXPECT_EQ(BuildFtpLogLine(0x0F2C, day + EncodeTime(6, 40, 56, 789), "Disconnected !"),
              "Thrd[0F2C]: 04/04/2010 06:40:56.7 :  -> Disconnected !");
    EXPECT_EQ(BuildFtpLogLine(0x12345, day + EncodeTime(6, 40, 56, 999), "x"),
              "Thrd[12345]: 04/04/2010 06:40:56.9 :  -> x");
    EXPECT_EQ(BuildFtpLogLine(0xA, day + EncodeTime(6, 40, 56, 99), "x"),
              "Thrd[000A]: 04/04/2010 06:40:56.0 :  -> x");
    EXPECT_EQ(BuildFtpLogLine(0xA, day + EncodeTime(0, 0, 0, 500), ""),
              "Thrd[000A]: 04/04/2010.5 :  -> ");
}

TEST(FtpLog, NothingIsWrittenBeforeTheLogsFolderIsSet) {
    const std::string folder = MakeTestFolder("nolog");
    // Holds the working folder to return to, so later tests see the same relative paths.
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    // Working in a fresh folder with LogPath empty: a log written relative to the working folder
    // would appear there.
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    const std::string saved = LogPath;
    LogPath.clear();
    FtpLogMessage("nowhere to go");
    // LogPath and the working folder are both restored before the check, so a failed check leaves
    // neither changed.
    LogPath = saved;
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_FALSE(FileExists(folder + "/" + FtpLogFileName(Now())));
}

} // namespace

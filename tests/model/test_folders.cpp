/*
 * Tests the document folders and the move of older versions' files. The folder tests start a
 * separately built probe executable with XDG_DOCUMENTS_DIR pointed at a test folder, then read its
 * exit code and its standard output and error, so a folder failure that ends the program is seen
 * without ending the test. The move tests call MoveOlderVersionFiles and MoveFiles in the test
 * itself, after setting the global DataPath, LogPath and JpegPath they move into. Shown messages
 * are captured through SetShowMessageHandler, which each of these tests sets back to nullptr at
 * its end.
 */
#include "model/Errors.h"
#include "model/Folders.h"
#include "model/UserPrompts.h"
#include "tests/support/ChildWithin.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {
// The probe is a separate executable under the build folder, so it must be built before these
// tests run; it prints the folders it settled on.
const QString kProbe =
    QStringLiteral(BRUMACAST_BINARY_DIR "/tools/model_probe/brumacast-model-probe");

// Parent folders are made first, so a file can be planted deep in a tree that does not exist yet.
// The stream is a temporary closed at the end of the statement, so the text is on disk before the
// next line reads it.
void writeFile(const std::string &path, const std::string &text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// -1 stays when the probe does not finish within 30 seconds, with out and err left empty; -2 marks
// an abnormal end, so neither is mistaken for the program's own code 1.
struct ProbeResult {
    int exitCode = -1;
    std::string out, err;
};

ProbeResult runProbe(const std::string &documents) {
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the documents variable is replaced; the rest of the environment is inherited, so each
    // test chooses where the probe makes its folders.
    env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), QString::fromStdString(documents));
    probe.setProcessEnvironment(env);
    probe.start(kProbe, {QStringLiteral("folders")});
    ProbeResult result;
    if (!probe.waitForFinished(30000))
        return result;
    // A crash is reported as -2 rather than as whatever code QProcess holds after an abnormal end.
    result.exitCode = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -2;
    result.out = probe.readAllStandardOutput().toStdString();
    result.err = probe.readAllStandardError().toStdString();
    return result;
}
} // namespace

TEST(Folders, StartUpMakesTheThreeFoldersUnderTheDocuments) {
    const std::string documents = MakeTestFolder("docs") + "/Mes Documents";
    // The second start finds the three folders already there and must print the same lines with
    // nothing on standard error.
    for (int start = 0; start < 2; ++start) { // the second start finds them
        ProbeResult r = runProbe(documents);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Each line is matched with its trailing slash and newline, so a path printed without the
        // separator, or cut at the space in "Mes Documents", fails.
        EXPECT_NE(r.out.find("DATA:" + documents + "/Kestrix/Datas/\n"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("LOG:" + documents + "/Kestrix/Logs/\n"), std::string::npos);
        EXPECT_NE(r.out.find("JPEG:" + documents + "/Kestrix/Jpeg/\n"), std::string::npos);
        for (const char *sub : {"Datas", "Logs", "Jpeg"})
            EXPECT_TRUE(fs::is_directory(documents + "/Kestrix/" + sub)) << sub;
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
}

TEST(Folders, AFolderThatCannotBeMadeEndsTheProgramWithCode1) {
    // A regular file stands where a folder of the path must go, so nothing beneath it can be
    // created.
    const std::string blocker = MakeTestFolder("blocked") + "/a-file";
    writeFile(blocker, "not a folder");
    ProbeResult r = runProbe(blocker + "/Documents");
    EXPECT_EQ(r.exitCode, 1);
    // The message must name the Datas folder, with its trailing slash, as the one that cannot be
    // made.
    EXPECT_NE(r.err.find("Le chemin suivant [" + blocker +
                         "/Documents/Kestrix/Datas/] n'existe pas et ne peut pas être créé, le "
                         "programme sera terminé !"),
              std::string::npos)
        << r.err;
    // No DATA line: the program ends before it prints any folder.
    EXPECT_EQ(r.out.find("DATA:"), std::string::npos);
}

TEST(Folders, DocumentsFolderAndTrailingSeparator) {
    // The variable is restored afterwards; the check between is an EXPECT, so a failure still
    // reaches the restore.
    const std::string previous = std::getenv("XDG_DOCUMENTS_DIR");
    setenv("XDG_DOCUMENTS_DIR", "/srv/obs/Docs/", 1);
    // The trailing separator of the variable is dropped from the returned folder.
    EXPECT_EQ(GetMyDocumentsDir(), "/srv/obs/Docs");
    setenv("XDG_DOCUMENTS_DIR", previous.c_str(), 1);

    std::string path = "/a/b";
    AddTrailingBackslash(path);
    EXPECT_EQ(path, "/a/b/");
    // A second call adds nothing: the path keeps one separator.
    AddTrailingBackslash(path);
    EXPECT_EQ(path, "/a/b/");
    std::string empty;
    // An empty path raises ERangeError rather than becoming a lone separator.
    EXPECT_THROW(AddTrailingBackslash(empty), ERangeError);
}

TEST(Folders, OnlyFilesOfOlderVersionsAreMoved) {
    std::vector<std::string> messages;
    SetShowMessageHandler([&](const std::string &text) { messages.push_back(text); });
    const std::string root = MakeTestFolder("move");
    const std::string program = root + "/program/";
    // MoveOlderVersionFiles takes its destinations from these globals, and the folders are made
    // beforehand.
    DataPath = root + "/Datas/";
    LogPath = root + "/Logs/";
    JpegPath = root + "/Jpeg/";
    for (const std::string &folder : {DataPath, LogPath, JpegPath})
        fs::create_directories(folder);

    // Older versions' files beside the program and in its "Datas" folder...
    writeFile(program + "2010_04_04_log.txt", "day log");
    writeFile(program + "2010_04_04_FTP_log.txt", "ftp log");
    writeFile(program + "Photodiode.log", "light");
    writeFile(program + "Datas/2024_03.bin", "march");
    writeFile(program + "Datas/2024_03.bin.back", "march backup");
    writeFile(program + "Datas/infodata.txt", "info");
    writeFile(program + "Datas/last_Temp.jpg", "jpeg");
    // ...a copy already in place, the same and a different one...
    writeFile(program + "Datas/2024_02.bin", "february");
    writeFile(DataPath + "2024_02.bin", "february");
    writeFile(program + "Datas/2024_01.bin", "january, newer");
    writeFile(DataPath + "2024_01.bin", "january");
    // ...and files that are not theirs.
    writeFile(program + "README.txt", "readme");
    writeFile(program + "CMakeCache.txt", "cache");
    writeFile(program + "notes.log", "notes");
    writeFile(program + "Datas/photo.jpg", "holiday");

    // Logs, Photodiode.log and infodata.txt go to LogPath; .bin and .bin.back go to DataPath;
    // last_Temp.jpg goes to JpegPath. README.txt, CMakeCache.txt, notes.log and photo.jpg match
    // none of these and stay.
    MoveOlderVersionFiles(program);

    struct Case {
        std::string path;
        const char *content; // nullptr: must not exist
    } cases[] = {
        {LogPath + "2010_04_04_log.txt", "day log"},
        {LogPath + "2010_04_04_FTP_log.txt", "ftp log"},
        {LogPath + "Photodiode.log", "light"},
        {DataPath + "2024_03.bin", "march"},
        {DataPath + "2024_03.bin.back", "march backup"},
        {LogPath + "infodata.txt", "info"},
        {JpegPath + "last_Temp.jpg", "jpeg"},
        {program + "2010_04_04_log.txt", nullptr},
        {program + "Datas/2024_03.bin", nullptr},
        {DataPath + "2024_02.bin", "february"},
        {program + "Datas/2024_02.bin", nullptr},          // same bytes: the source goes
        {DataPath + "2024_01.bin", "january"},             // the copy in place stays unchanged
        {program + "Datas/2024_01.bin", "january, newer"}, // and differing data is kept
        {program + "README.txt", "readme"},
        {program + "CMakeCache.txt", "cache"},
        {program + "notes.log", "notes"},
        {program + "Datas/photo.jpg", "holiday"},
        {LogPath + "README.txt", nullptr},
        {JpegPath + "photo.jpg", nullptr},
    };
    for (const auto &c : cases) {
        // A null content means the path must not exist: either the source was moved or nothing was
        // created.
        if (c.content == nullptr)
            EXPECT_FALSE(fs::exists(c.path)) << c.path;
        else
            EXPECT_EQ(ReadFileText(c.path), c.content) << c.path;
    }
    EXPECT_TRUE(fs::is_directory(program + "Datas")); // not empty: it stays
    // Keeping a file that differs from the copy in place is not shown as an error.
    EXPECT_TRUE(messages.empty());

    // After the two remaining files are removed, Datas is empty, and a second call removes the
    // folder itself.
    fs::remove(program + "Datas/photo.jpg");
    fs::remove(program + "Datas/2024_01.bin");
    MoveOlderVersionFiles(program);
    EXPECT_FALSE(fs::exists(program + "Datas")); // empty: removed
    // The handler captures the local messages vector, which ends with this test.
    SetShowMessageHandler(nullptr);
}

TEST(Folders, AFailedMoveIsShownAndTheNextFileIsTried) {
    std::vector<std::string> messages;
    SetShowMessageHandler([&](const std::string &text) { messages.push_back(text); });
    const std::string root = MakeTestFolder("movefail");
    const std::string program = root + "/program/";
    LogPath = root + "/Logs/";
    fs::create_directories(LogPath);
    // A folder under a log's name matches "*.txt" but cannot be copied, so exactly one message is
    // expected.
    fs::create_directories(program + "2010_01_01_log.txt"); // a folder with a log's name
    writeFile(program + "2010_01_02_log.txt", "next");
    MoveFiles(program, "*.txt", LogPath);
    ASSERT_EQ(messages.size(), 1u);
    // The text is checked exactly, including the two spaces before "vers".
    EXPECT_EQ(messages[0], "Erreur ! Ne peut copier [" + program + "2010_01_01_log.txt]  vers [" +
                               LogPath + "2010_01_01_log.txt] !");
    // The file after the failing one is still moved.
    EXPECT_EQ(ReadFileText(LogPath + "2010_01_02_log.txt"), "next");
    SetShowMessageHandler(nullptr);
}

// What stands at a target's name and is no regular file (a FIFO, a device) is never replaced by
// a moved file, and a FIFO at the name a copy once went through holds nobody: the move of that
// file fails and is shown, the others go on.
TEST(Folders, AMoveNeverReplacesNorWaitsOnWhatIsNoRegularFile) {
    std::vector<std::string> messages;
    SetShowMessageHandler([&](const std::string &text) { messages.push_back(text); });
    const std::string root = MakeTestFolder("movefifo");
    const std::string program = root + "/program/";
    LogPath = root + "/Logs/";
    fs::create_directories(LogPath);
    writeFile(program + "2010_01_01_log.txt", "fifo at its name");
    writeFile(program + "2010_01_02_log.txt", "fifo at its old temporary name");
    writeFile(program + "2010_01_03_log.txt", "next");
    // A FIFO at the destination name must stay a FIFO, and the move of 2010_01_01 must fail.
    ASSERT_EQ(::mkfifo((LogPath + "2010_01_01_log.txt").c_str(), 0600), 0);
    // A FIFO at the temporary ".moving" name of 2010_01_02 must not stop that move: the content
    // still arrives at the final name.
    ASSERT_EQ(::mkfifo((LogPath + "2010_01_02_log.txt.moving").c_str(), 0600), 0);
    // The message count is returned as the exit code. The ten-second limit keeps a move that waits
    // on a FIFO from holding up the test.
    const int code = ExitCodeWithin(
        [&] {
            MoveFiles(program, "*.txt", LogPath);
            return static_cast<int>(messages.size());
        },
        std::chrono::seconds(10));
    EXPECT_EQ(code, 1) << "one failed move shown, and no wait";
    EXPECT_TRUE(fs::is_fifo(LogPath + "2010_01_01_log.txt"));
    // A failed move leaves its source in place.
    EXPECT_EQ(ReadFileText(program + "2010_01_01_log.txt"), "fifo at its name");
    EXPECT_EQ(ReadFileText(LogPath + "2010_01_02_log.txt"), "fifo at its old temporary name");
    EXPECT_EQ(ReadFileText(LogPath + "2010_01_03_log.txt"), "next");
    SetShowMessageHandler(nullptr);
}

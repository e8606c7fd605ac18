/*
 * Tests the shell services: splitting a command line into words, starting a program directly
 * rather than through a shell, the messages for each failed start, finding sound files, logging
 * sound failures, and handing a folder to the desktop opener. The tests share the globals AppPath
 * and LogPath and the process working folder. So each test sets the globals it relies on, and any
 * test that changes folder restores the previous one before it ends.
 */
#include "model/Errors.h"
#include "model/Folders.h"
#include "model/Log.h"
#include "model/Records.h"
#include "model/ShellServices.h"
#include "model/UserPrompts.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Writes a sh script and marks it executable (0755), so RunProgram or a PATH lookup can start it.
void writeScript(const std::string &path, const std::string &body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
}

// Waits for a file the started program writes last.
std::string waitForFile(const std::string &path) {
    // Each script touches path + ".done" only after writing path, so the content is complete once
    // the marker exists. qWaitFor keeps the event loop running for up to 20 s, and a timeout gives
    // a readable mismatch instead of an empty read.
    if (!QTest::qWaitFor([&] { return fs::exists(path + ".done"); }, 20000))
        return "(never written)";
    return ReadFileText(path);
}

// Turns the outcome into a string: the thrown Exception's message, or "(no error)" when RunProgram
// returns normally, so the cases compare with EXPECT_EQ.
std::string runProgramError(const std::string &command) {
    try {
        RunProgram(command);
    } catch (const Exception &e) {
        return e.Message();
    }
    return "(no error)";
}
} // namespace

TEST(ShellServices, SplitCommandLine) {
    using Words = std::vector<std::string>;
    // The words are checked only when ok is expected. Inside quotes, \" gives a quote, while a\b
    // outside quotes keeps its backslash. Quotes in mid-word join their pieces, so pre"fix suf"fix
    // becomes one word, "prefix suffix".
    struct Case {
        const char *command;
        bool ok;
        Words words;
    } cases[] = {
        {"/opt/tools/alarm -x 5", true, {"/opt/tools/alarm", "-x", "5"}},
        {"\"/opt/my tools/alarm\"  -x \"two words\" ",
         true,
         {"/opt/my tools/alarm", "-x", "two words"}},
        {"/bin/echo \"say \\\"hi\\\"\" a\\b", true, {"/bin/echo", "say \"hi\"", "a\\b"}},
        {"/bin/echo \"\" x", true, {"/bin/echo", "", "x"}},
        {"/bin/echo pre\"fix suf\"fix", true, {"/bin/echo", "prefix suffix"}},
        {"   ", true, {}},
        {"\"/opt/unbalanced -x", false, {}},
    };
    for (const auto &c : cases) {
        Words words;
        EXPECT_EQ(SplitCommandLine(c.command, words), c.ok) << c.command;
        if (c.ok) {
            EXPECT_EQ(words, c.words) << c.command;
        }
    }
}

// The script brackets each argument it receives, lists its open descriptors padded with spaces,
// then appends its working folder. The space in "mes outils" makes the quoting around the path
// necessary.
TEST(ShellServices, RunProgramStartsTheFileWithItsArgumentsNeverThroughAShell) {
    const std::string folder = MakeTestFolder("run") + "/mes outils";
    fs::create_directories(folder);
    const std::string marker = folder + "/args.txt";
    writeScript(folder + "/alarm.sh", "for a in \"$@\"; do printf '[%s]' \"$a\" >> '" + marker +
                                          "'; done\necho \" \"$(ls /proc/$$/fd)\" \" > '" + folder +
                                          "/fds.txt'\npwd >> '" + marker + "'\ntouch '" + marker +
                                          ".done'\n");
    // A descriptor of ours without close-on-exec (a serial port, say) must not leak into it.
    const int leaked = ::dup2(::open(marker.c_str(), O_RDONLY | O_CREAT, 0600), 200);
    // The copy is fixed at descriptor 200 so the child's descriptor list can be searched for that
    // exact number.
    ASSERT_EQ(leaked, 200);
    // The shell characters ";" and "$HOME" must arrive as plain words, and pwd must print the
    // script's own folder.
    RunProgram("\"" + folder + "/alarm.sh\" -x \"5 6\" ; touch pwned $HOME");
    // Run in its own folder, where a shell would have made "pwned".
    EXPECT_EQ(waitForFile(marker), "[-x][5 6][;][touch][pwned][$HOME]" + folder + "\n");
    EXPECT_FALSE(fs::exists(folder + "/pwned"));
    // The spaces written around the ls output let " 200 " match only a whole descriptor number.
    EXPECT_EQ(ReadFileText(folder + "/fds.txt").find(" 200 "), std::string::npos)
        << ReadFileText(folder + "/fds.txt");
    ::close(leaked);
    // An empty or blank command starts nothing and raises nothing.
    EXPECT_NO_THROW(RunProgram(""));
    EXPECT_NO_THROW(RunProgram("   "));
}

TEST(ShellServices, RunProgramErrors) {
    const std::string folder = MakeTestFolder("runerr");
    const std::string plain = folder + "/notes.txt";
    std::ofstream(plain) << "text";
    const std::string broken = folder + "/broken.sh";
    std::ofstream(broken) << "#!/nonexistent/interpreter\n";
    ::chmod(broken.c_str(), 0755);
    // A plain file, a folder and an unbalanced quote each give the "not a valid executable"
    // message with the whole command and [-1]. A script whose interpreter is missing is found, but
    // then fails at launch with [2].
    struct Case {
        std::string command, message;
    } cases[] = {
        {"/nonexistent/alarm -x 5", "Fichier non trouvé : \"/nonexistent/alarm\""},
        {"alarm -x 5", "Fichier non trouvé : \"alarm\""}, // no search path lookup
        {plain + " -x", "N'est pas un fichier éxécutable valide : " + plain + " -x [-1]"},
        {folder, "N'est pas un fichier éxécutable valide : " + folder + " [-1]"},
        {"\"" + broken, "N'est pas un fichier éxécutable valide : \"" + broken + " [-1]"},
        {broken + " now", "Erreur lors du lancement de \"" + broken + "\" [2]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(runProgramError(c.command), c.message);
}

// A relative name is first looked up in the working folder, then in AppPath. An absolute path that
// exists is returned as given, and a missing or empty name gives "".
TEST(ShellServices, SoundFileIsLookedForHereThenBesideTheProgram) {
    const std::string program = MakeTestFolder("app") + "/";
    const std::string here = MakeTestFolder("cwd");
    std::ofstream(program + "GoodConditions.wav") << "RIFF";
    std::ofstream(program + "Rain.wav") << "RIFF";
    std::ofstream(here + "/Rain.wav") << "RIFF";
    AppPath = program;
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(here.c_str()), 0);
    EXPECT_EQ(ResolveSoundFile("GoodConditions.wav"), program + "GoodConditions.wav");
    // Rain.wav exists in both folders, so the working folder wins and the bare name comes back
    // unchanged.
    EXPECT_EQ(ResolveSoundFile("Rain.wav"), "Rain.wav");
    EXPECT_EQ(ResolveSoundFile(program + "Rain.wav"), program + "Rain.wav");
    EXPECT_EQ(ResolveSoundFile("Missing.wav"), "");
    EXPECT_EQ(ResolveSoundFile(""), "");
    // Whether or not a sound server answers here, playing never raises nor blocks.
    EXPECT_NO_THROW(PlaySoundFile("GoodConditions.wav"));
    EXPECT_NO_THROW(PlaySoundFile("Missing.wav"));
    ReleaseSoundPlayer();
    ASSERT_EQ(::chdir(previous), 0);
}

// A little-endian field of a WAV header.
std::uint32_t Field(const std::string &bytes, std::size_t at, int size) {
    // Bytes are taken from last to first, each shifted in below the previous ones. For example,
    // bytes 44 AC 00 00 give 0xAC44, which is 44100.
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// DataDeclaraInit fills SetupInfos with its default sound names. Moving into the log folder, which
// holds no such files, forces each lookup to fall back to the build folder.
TEST(ShellServices, DefaultSoundsComeWithTheProgram) {
    DataDeclaraInit();
    LogPath = MakeTestFolder("soundlog") + "/";
    AppPath = std::string(BRUMACAST_BINARY_DIR) + "/";
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(LogPath.c_str()), 0); // nothing of that name here
    for (const std::string &name : {SetupInfos.Sound_at_RelayClose, SetupInfos.Sound_on_goodCond,
                                    SetupInfos.Sound_on_BadCond, SetupInfos.Sound_on_Rainning}) {
        SCOPED_TRACE(name);
        const std::string file = ResolveSoundFile(name);
        ASSERT_EQ(file, AppPath + name);
        // A PCM WAV of a second or so, mono 16-bit, that is not silent.
        const std::string wav = ReadFileText(file);
        ASSERT_GT(wav.size(), 44u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(Field(wav, 20, 2), 1u); // PCM
        EXPECT_EQ(Field(wav, 22, 2), 1u); // mono
        EXPECT_EQ(Field(wav, 34, 2), 16u);
        EXPECT_EQ(wav.substr(36, 4), "data");
        // The data size must equal everything after the 44-byte header, so no other chunk may
        // follow.
        EXPECT_EQ(Field(wav, 40, 4), wav.size() - 44);
        // The duration is data bytes divided by the byte rate at offset 28; for example, 88200
        // bytes at 88200 bytes/s gives 1.0 s.
        const double seconds = double(wav.size() - 44) / Field(wav, 28, 4);
        EXPECT_GT(seconds, 0.3);
        EXPECT_LT(seconds, 2.0);
        int peak = 0;
        for (std::size_t at = 44; at + 1 < wav.size(); at += 2)
            peak = std::max(peak, std::abs(static_cast<std::int16_t>(Field(wav, at, 2))));
        EXPECT_GT(peak, 8000);
        PlaySoundFile(name);
    }
    ReleaseSoundPlayer();
    ASSERT_EQ(::chdir(previous), 0);
    const std::string log = ReadFileText(LogPath + LogFileName());
    // No "Sound file" line means every default sound was found and read as a WAV.
    EXPECT_EQ(CountOccurrences(log, "Sound file"), 0u) << log;
    // Without a sound device here (a test machine), one line says so for all four.
    EXPECT_LE(CountOccurrences(log, "Sounds cannot be played"), 1u) << log;
}

// Three rounds of each failure are expected to log one line per file. A total of two "Sound" lines
// also shows that the empty name logs nothing.
TEST(ShellServices, SoundThatCannotPlayIsLoggedOnce) {
    LogPath = MakeTestFolder("soundlog") + "/";
    AppPath = MakeTestFolder("app") + "/";
    std::ofstream(AppPath + "Broken.wav") << "not a sound at all";
    for (int i = 0; i < 3; ++i) {
        PlaySoundFile("Missing.wav");
        PlaySoundFile("Broken.wav");
        PlaySoundFile(""); // no sound chosen: nothing to say
    }
    ReleaseSoundPlayer();
    const std::string log = ReadFileText(LogPath + LogFileName());
    EXPECT_EQ(CountOccurrences(log, "Sound file not found : Missing.wav (nor in " + AppPath + ")"),
              1u);
    EXPECT_EQ(CountOccurrences(log, "Sound file cannot be played : " + AppPath +
                                        "Broken.wav -> not a WAV file"),
              1u);
    EXPECT_EQ(CountOccurrences(log, "Sound"), 2u) << log;
}

// The fake xdg-open writes its argument count and first argument. The folder name with "; ls" and
// an accented letter must still arrive as exactly one argument.
TEST(ShellServices, OpenExplorerHandsTheFolderToTheDesktopOpener) {
    std::vector<std::string> messages;
    SetShowMessageHandler([&](const std::string &text) { messages.push_back(text); });
    const std::string bin = MakeTestFolder("bin");
    const std::string marker = MakeTestFolder("opened") + "/arg.txt";
    writeScript(bin + "/xdg-open",
                "printf '%s|%s' \"$#\" \"$1\" > '" + marker + "'\n: > '" + marker + ".done'\n");
    const std::string previousPath = std::getenv("PATH");
    setenv("PATH", bin.c_str(), 1);
    const std::string folder = MakeTestFolder("Données; ls");
    OpenExplorer(folder);
    EXPECT_EQ(waitForFile(marker), "1|" + folder);
    // A missing folder gives the path message, and a PATH without xdg-open gives the file message,
    // in that order.
    OpenExplorer(folder + "/missing");
    setenv("PATH", "/nonexistent", 1);
    OpenExplorer(folder);
    setenv("PATH", previousPath.c_str(), 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Le chemin spécifié n'a pas été trouvé !",
                                                  "Le fichier spécifié n'a pas été trouvé !"}));
    // Removes the handler so later tests do not push into this test's vector after it is gone.
    SetShowMessageHandler(nullptr);
}

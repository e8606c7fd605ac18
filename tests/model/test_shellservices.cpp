#include "model/Errors.h"
#include "model/Folders.h"
#include "model/ShellServices.h"
#include "model/UserPrompts.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
void writeScript(const std::string &path, const std::string &body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
}

// Waits for a file the started program writes last.
std::string waitForFile(const std::string &path) {
    if (!QTest::qWaitFor([&] { return fs::exists(path + ".done"); }, 20000))
        return "(never written)";
    return ReadFileText(path);
}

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
    ASSERT_EQ(leaked, 200);
    RunProgram("\"" + folder + "/alarm.sh\" -x \"5 6\" ; touch pwned $HOME");
    // Run in its own folder, where a shell would have made "pwned".
    EXPECT_EQ(waitForFile(marker), "[-x][5 6][;][touch][pwned][$HOME]" + folder + "\n");
    EXPECT_FALSE(fs::exists(folder + "/pwned"));
    EXPECT_EQ(ReadFileText(folder + "/fds.txt").find(" 200 "), std::string::npos)
        << ReadFileText(folder + "/fds.txt");
    ::close(leaked);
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
    OpenExplorer(folder + "/missing");
    setenv("PATH", "/nonexistent", 1);
    OpenExplorer(folder);
    setenv("PATH", previousPath.c_str(), 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Le chemin spécifié n'a pas été trouvé !",
                                                  "Le fichier spécifié n'a pas été trouvé !"}));
    SetShowMessageHandler(nullptr);
}

#include "model/ShellServices.h"

#include "model/InterfaceText.h"

#include "model/Errors.h"
#include "model/Folders.h"
#include "model/Log.h"
#include "model/NumberText.h"
#include "model/UserPrompts.h"

#include <canberra.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool isExecutableFile(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

bool exists(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string folderOf(const std::string &path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The executable of that name on the search path; empty when there is none.
std::string findOnPath(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && isExecutableFile(folder + "/" + name))
            return folder + "/" + name;
        start = end + 1;
    }
    return {};
}

} // namespace

bool SplitCommandLine(const std::string &command, std::vector<std::string> &words) {
    words.clear();
    std::string word;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (quoted) {
            if (c == '\\' && i + 1 < command.size() &&
                (command[i + 1] == '"' || command[i + 1] == '\\'))
                word += command[++i];
            else if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (c == '"') {
            quoted = true;
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        return false;
    if (inWord)
        words.push_back(word);
    return true;
}

int StartDetached(const std::string &program, const std::vector<std::string> &arguments,
                  const std::string &workingFolder) {
    // Everything the children use is prepared before fork: after it, only async-signal-safe
    // calls.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return error;
    }
    if (child == 0) {
        // Double fork: the program is adopted by init, so it never becomes our zombie.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0) {
            if (grandchild < 0) {
                int error = errno;
                (void)!::write(report[1], &error, sizeof error);
            }
            ::_exit(0);
        }
        // The program must not inherit our serial port, sockets or files: close them at exec
        // (the report pipe already is, and stays open until then).
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) {
            int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::execv(program.c_str(), argv.data());
        int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes without data when execv succeeded (close-on-exec).
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

void RunProgram(const std::string &command) {
    std::vector<std::string> words;
    const bool balanced = SplitCommandLine(command, words);
    if (balanced && words.empty())
        return;
    const std::string notExecutable =
        TrText("Messages", "N'est pas un fichier éxécutable valide : ") + command + " [" +
        Format("%d", -1) + "]";
    if (!balanced)
        throw Exception(notExecutable);
    const std::string program = words.front();
    // Only a path names the program: a bare name is not looked up on the search path, so what
    // runs is exactly the file the user configured.
    if (program.find('/') == std::string::npos || !exists(program))
        throw Exception(TrText("Messages", "Fichier non trouvé : ") + "\"" + program + "\"");
    if (!isExecutableFile(program))
        throw Exception(notExecutable);
    const std::vector<std::string> arguments(words.begin() + 1, words.end());
    const int error = StartDetached(program, arguments, folderOf(program));
    if (error != 0)
        throw Exception(TrText("Messages", "Erreur lors du lancement de ") + "\"" + program +
                        "\" [" + Format("%d", error) + "]");
}

std::string ResolveSoundFile(const std::string &name) {
    if (name.empty())
        return {};
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return name;
    const std::string besideProgram = AppPath + name;
    if (!AppPath.empty() && ::stat(besideProgram.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return besideProgram;
    return {};
}

namespace {
std::mutex g_soundLock;
ca_context *g_sound = nullptr;
constexpr std::uint32_t kSoundId = 1;
// What was reported about each sound name (and "" for the sound service): a problem is
// logged once, not at every alarm, until that sound plays again.
std::map<std::string, std::string> g_soundProblems;

void reportOnce(const std::string &key, const std::string &problem) {
    auto [at, added] = g_soundProblems.emplace(key, problem);
    if (!added && at->second == problem)
        return;
    at->second = problem;
    LogMessage(problem);
}

// True when the file starts as one the sound service reads (a RIFF WAVE or an Ogg file);
// otherwise says why not.
bool looksPlayable(const std::string &file, std::string &why) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    char head[12] = {};
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    const std::string start(head, n > 0 ? static_cast<std::size_t>(n) : 0);
    if ((start.size() == 12 && start.compare(0, 4, "RIFF") == 0 &&
         start.compare(8, 4, "WAVE") == 0) ||
        start.compare(0, 4, "OggS") == 0)
        return true;
    why = "not a WAV file";
    return false;
}

// Errors that say the file's content cannot be played; the others come from the sound service
// (no server, no device: ALSA without a sound card answers "not found"), once the file has
// been found and checked.
bool isFileError(int result) {
    return result == CA_ERROR_CORRUPT || result == CA_ERROR_NOTSUPPORTED;
}
} // namespace

void PlaySoundFile(const std::string &name) {
    try {
        if (name.empty()) // no sound chosen
            return;
        std::lock_guard<std::mutex> lock(g_soundLock);
        std::string file = ResolveSoundFile(name);
        if (file.empty()) {
            reportOnce(name, "Sound file not found : " + name + " (nor in " + AppPath + ")");
            return;
        }
        std::string why;
        if (!looksPlayable(file, why)) {
            reportOnce(name, "Sound file cannot be played : " + file + " -> " + why);
            return;
        }
        if (file.front() != '/') {
            char cwd[4096];
            if (::getcwd(cwd, sizeof cwd) != nullptr)
                file = std::string(cwd) + "/" + file;
        }
        int result = CA_SUCCESS;
        if (g_sound == nullptr) {
            result = ca_context_create(&g_sound);
            if (result == CA_SUCCESS)
                ca_context_change_props(g_sound, CA_PROP_APPLICATION_NAME, "Brumacast", nullptr);
        }
        if (result == CA_SUCCESS) {
            // One id for every sound: a new one cancels the one still playing.
            ca_context_cancel(g_sound, kSoundId);
            result = ca_context_play(g_sound, kSoundId, CA_PROP_MEDIA_FILENAME, file.c_str(),
                                     CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr);
        }
        if (result == CA_SUCCESS) {
            g_soundProblems.erase(name);
            g_soundProblems.erase("");
        } else if (isFileError(result)) {
            reportOnce(name,
                       "Sound file cannot be played : " + file + " -> " + ca_strerror(result));
        } else {
            reportOnce("", std::string("Sounds cannot be played (sound server or device) : ") +
                               ca_strerror(result));
        }
    } catch (...) {
        // Sounds are a courtesy: they never report to the user.
    }
}

void ReleaseSoundPlayer() {
    std::lock_guard<std::mutex> lock(g_soundLock);
    if (g_sound != nullptr) {
        ca_context_destroy(g_sound);
        g_sound = nullptr;
    }
}

void OpenExplorer(const std::string &folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        ShowUserMessage(TrText("Messages", "Le chemin spécifié n'a pas été trouvé !"));
        return;
    }
    const std::string opener = findOnPath("xdg-open");
    if (opener.empty()) {
        ShowUserMessage(TrText("Messages", "Le fichier spécifié n'a pas été trouvé !"));
        return;
    }
    // A name starting with "-" would read as an option of the opener.
    const std::string argument = folder.front() == '-' ? "./" + folder : folder;
    switch (StartDetached(opener, {argument}, {})) {
    case 0:
        break;
    case ENOMEM:
    case EAGAIN:
        ShowUserMessage(TrText("Messages", "Le système n'a plus de ressource mémoire !"));
        break;
    case ENOENT:
        ShowUserMessage(TrText("Messages", "Le fichier spécifié n'a pas été trouvé !"));
        break;
    default:
        ShowUserMessage(TrText("Messages", "Le fichier .exe n'est pas valide !"));
        break;
    }
}

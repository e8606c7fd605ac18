#include "model/Folders.h"

#include "model/InterfaceText.h"

#include "model/AtomicFile.h"
#include "model/DataFiles.h"
#include "model/Errors.h"
#include "model/NumberText.h"
#include "model/UserPrompts.h"

#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

std::string AppPath;
std::string DataPath;
std::string LogPath;
std::string JpegPath;

namespace fs = std::filesystem;

namespace {

std::string programFolder() {
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error)
        throw Exception("Dossier du programme introuvable : " + error.message());
    return exe.parent_path().string();
}

bool isDirectory(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool endsWithNoCase(const std::string &text, const std::string &suffix) {
    if (suffix.size() > text.size())
        return false;
    return strncasecmp(text.c_str() + text.size() - suffix.size(), suffix.c_str(), suffix.size()) ==
           0;
}

// "*.txt" and the like: what follows the star ends the name, in any letter case.
bool matchesMask(const std::string &name, const std::string &mask) {
    if (mask.empty() || mask[0] != '*')
        return name == mask;
    return endsWithNoCase(name, mask.substr(1));
}

// The files of older versions are month files, logs and images: none is larger than a month's
// file can be.
constexpr std::size_t kMaxMovedBytes = kMaxMonthFileBytes;

bool sameContent(const std::string &a, const std::string &b) {
    try {
        return ReadWholeFile(a, kMaxMovedBytes) == ReadWholeFile(b, kMaxMovedBytes);
    } catch (const Exception &) {
        return false;
    }
}

// Copies through a temporary file of our own and a rename, so a crash never leaves half a file
// at the target (which would then shadow the source at the next start); what stands at the
// target and is no regular file is never replaced.
bool copyReplacing(const std::string &origin, const std::string &target) {
    try {
        WriteFileAtomically(target, ReadWholeFile(origin, kMaxMovedBytes));
        return true;
    } catch (const Exception &) {
        return false;
    }
}

void showCannotDelete(const std::string &origin) {
    ShowUserMessage(Format(TrText("Messages", "Ne peut effacer ce fichier [%s], des droits "
                                              "administrateurs sont sans doute requis !"),
                           origin));
}

} // namespace

std::string GetMyDocumentsDir() {
    std::string folder;
    if (const char *env = std::getenv("XDG_DOCUMENTS_DIR"); env != nullptr && env[0] == '/')
        folder = env;
    else
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

void AddTrailingBackslash(std::string &path) {
    if (path.empty())
        throw ERangeError();
    if (path.back() != '/')
        path += '/';
}

void EnsureDirectory(const std::string &folder) {
    std::error_code error;
    if (!folder.empty() &&
        (isDirectory(folder) || (fs::create_directories(folder, error), isDirectory(folder))))
        return;
    ShowUserMessage(Format(
        TrText("Messages", "Le chemin suivant [%s] n'existe pas et ne peut pas être créé, le "
                           "programme sera terminé !"),
        folder));
    // The modules started before this one hold nothing that needs releasing.
    std::exit(1);
}

bool IsOlderVersionFileName(const std::string &name) {
    static const std::regex kDatedNames(
        R"(\d{4}_\d\d_\d\d_(FTP_)?log\.txt|\d{4}_\d\d\.bin(\.back)?)");
    static const char *const kFixedNames[] = {
        "Photodiode.log",    "infodata.txt",       "last_overview.jpg",
        "last_SkyCloud.jpg", "last_SkyLight.jpg",  "last_Humidity.jpg",
        "last_Temp.jpg",     "last_WindSpeed.jpg", "last_WindDisplay.jpg",
    };
    for (const char *fixed : kFixedNames)
        if (name == fixed)
            return true;
    return std::regex_match(name, kDatedNames);
}

void MoveFiles(const std::string &source, const std::string &mask, const std::string &destination) {
    std::error_code error;
    fs::directory_iterator entries(source, error);
    if (error)
        return; // a missing source folder does nothing
    for (const fs::directory_entry &entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!matchesMask(name, mask) || !IsOlderVersionFileName(name))
            continue;
        const std::string origin = source + name;
        const std::string target = destination + name;
        if (isRegularFile(target) && isRegularFile(origin)) {
            // The copy already in place stays; the source goes only when it is the same file
            // content, never when it holds something the target lacks.
            if (sameContent(origin, target) && ::unlink(origin.c_str()) != 0)
                showCannotDelete(origin);
            continue;
        }
        if (!isRegularFile(origin) || !copyReplacing(origin, target)) {
            ShowUserMessage(Format(TrText("Messages", "Erreur ! Ne peut copier [%s]  vers [%s] !"),
                                   origin, target));
            continue;
        }
        if (::unlink(origin.c_str()) != 0)
            showCannotDelete(origin);
    }
}

void MoveOlderVersionFiles(const std::string &programFolder) {
    const std::string oldData = programFolder + "Datas/";
    MoveFiles(programFolder, "*.txt", LogPath);
    MoveFiles(programFolder, "*.log", LogPath);
    MoveFiles(oldData, "*.bin", DataPath);
    MoveFiles(oldData, "*.bin.back", DataPath);
    MoveFiles(oldData, "*.txt", LogPath);
    MoveFiles(oldData, "*.jpg", JpegPath);
    // Succeeds only when empty; a folder still holding anything stays.
    if (isDirectory(oldData))
        ::rmdir(oldData.c_str());
}

void FoldersInit() {
    try {
        std::string documents = GetMyDocumentsDir();
        if (documents.empty())
            throw Exception("Le dossier Documents de l'utilisateur est introuvable");
        AddTrailingBackslash(documents);
        LogPath = documents + "Kestrix/Logs/";
        JpegPath = documents + "Kestrix/Jpeg/";
        DataPath = documents + "Kestrix/Datas/";
        EnsureDirectory(DataPath);
        EnsureDirectory(LogPath);
        EnsureDirectory(JpegPath);

        AppPath = programFolder();
        AddTrailingBackslash(AppPath);

        MoveOlderVersionFiles(AppPath);
    } catch (const std::exception &e) {
        ShowUserMessage(Format(TrText("Messages", "Erreur grave au démarrage : [%s] !"), e.what()));
        // Without a documents folder there is nowhere to keep data or logs.
        if (DataPath.empty())
            std::exit(1);
    }
}

void FoldersExit() {
    AppPath.clear();
    DataPath.clear();
    LogPath.clear();
    JpegPath.clear();
}

// The program's folders (each ends with "/"), their set-up at start and the move of files
// that older versions left beside the program.
#pragma once

#include <string>

extern std::string AppPath;  // folder of the running program
extern std::string DataPath; // documents + "Kestrix/Datas/"
extern std::string LogPath;  // documents + "Kestrix/Logs/"
extern std::string JpegPath; // documents + "Kestrix/Jpeg/"

// The user's documents folder, without a trailing "/": $XDG_DOCUMENTS_DIR when set, else the
// desktop's documents folder (user-dirs.dirs, then ~/Documents). Empty when unknown.
std::string GetMyDocumentsDir();
// Appends the path separator "/" unless the text ends with it; raises ERangeError for "".
void AddTrailingBackslash(std::string &path);
// Returns when the folder exists or could be made with its missing parents; otherwise shows
// "Le chemin suivant [...] n'existe pas..." and ends the program with exit code 1.
void EnsureDirectory(const std::string &folder);
// True for the names an older version of this program wrote: day logs, FTP day logs,
// "Photodiode.log", monthly data files and their ".back", "infodata.txt", the seven images.
bool IsOlderVersionFileName(const std::string &name);
// Moves into destination every file of source matching the mask ("*.txt", "*.bin.back"...)
// that IsOlderVersionFileName accepts. A file already at the destination is kept; the source
// is then deleted only when it holds the same bytes. Each failure is shown and the next file
// is tried.
void MoveFiles(const std::string &source, const std::string &mask, const std::string &destination);

// The six moves of files older versions left in the program folder and its "Datas/"
// sub-folder, into LogPath, DataPath and JpegPath; then "Datas/" goes when it is empty.
void MoveOlderVersionFiles(const std::string &programFolder);

// Module start-up: sets the four folders, makes the three under the documents folder (exit
// code 1 when one cannot be made) and moves files left by older versions. Other failures are
// shown as "Erreur grave au démarrage : [...] !" and start-up goes on.
void FoldersInit();
// Module exit: clears the four folders.
void FoldersExit();

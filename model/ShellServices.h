// Starting an external program, playing a sound file and showing a folder in the desktop's
// file manager; never through a shell.
#pragma once

#include <string>
#include <vector>

// Splits a command line into words: blanks separate, double quotes group (and are removed),
// a backslash inside quotes escapes a double quote or a backslash. False for an unbalanced
// quote.
bool SplitCommandLine(const std::string &command, std::vector<std::string> &words);

// Starts `program` with `arguments`, detached (it outlives us and leaves no zombie), in
// `workingFolder`. Returns 0 on success, else the system's error number (ENOENT, EACCES...).
int StartDetached(const std::string &program, const std::vector<std::string> &arguments,
                  const std::string &workingFolder);

// Starts the program named first in the command with the rest as its arguments, in the
// program's folder. A blank command does nothing. Raises Exception with:
// "N'est pas un fichier éxécutable valide : <command> [-1]" (unbalanced quote, or a file that
// is not an executable file), "Fichier non trouvé : "<program>"" (no such file; the name must
// be a path, the search path is not used), "Erreur lors du lancement de "<program>" [errno]".
void RunProgram(const std::string &command);

// The file PlaySoundFile would play: the name as given (absolute or from the current folder),
// else AppPath + name; empty when neither exists.
std::string ResolveSoundFile(const std::string &name);
// Plays a .wav file asynchronously through the desktop's event-sound service; a new sound
// cancels the one playing. An empty name plays nothing. A file that is missing or cannot be
// played, or a missing sound server or device, is logged once (again only after that sound
// has played in between); nothing is shown to the user.
void PlaySoundFile(const std::string &name);
// Stops the sound and releases the sound service (module exit).
void ReleaseSoundPlayer();

// Shows the folder in a new window of the desktop's file manager (xdg-open). Failures are
// shown to the user.
void OpenExplorer(const std::string &folder);

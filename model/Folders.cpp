#include "model/Folders.h"

std::string AppPath;
std::string DataPath;
std::string LogPath;
std::string JpegPath;

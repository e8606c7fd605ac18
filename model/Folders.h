// The program's folders: each ends with "/".
#pragma once

#include <string>

extern std::string AppPath;  // folder of the running program
extern std::string DataPath; // documents + "Kestrix/Datas/"
extern std::string LogPath;  // documents + "Kestrix/Logs/"
extern std::string JpegPath; // documents + "Kestrix/Jpeg/"

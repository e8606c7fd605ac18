// The information file "infodata.txt": the latest raw readings as named values for other programs.
#pragma once

#include "model/Records.h"

#include <string>

// The file's 20 lines, each ended by CR LF, in Latin-1 (the degree sign and the superscript two
// are one byte each), "=" in column 22, numbers with "." whatever the locale.
std::string BuildInfoDataText(const TcapteursInfos &reading);

// Rewrites DataPath + "infodata.txt" from the reading through a temporary file and a rename, so
// a reader never sees half a file. Raises EInOutError (with the system's error code) when the
// file cannot be written; the previous file then stays whole.
void WriteInfoDataFile(TcapteursInfos reading);

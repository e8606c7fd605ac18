// Export of the history shown by the graphs as ";"-separated text a spreadsheet opens: newest
// point first, points with a valid light level only.
#pragma once

#include "model/Records.h"

#include <string>
#include <vector>

// The chosen name with ".csv" appended unless its extension already is ".csv" in any letter
// case: "mesures" and "mesures.txt" get it, "mesures.CSV" stays.
std::string CsvFileName(const std::string &chosen);

// The header line, CR LF ended; the same in every interface language (a file, not a text of
// the interface).
std::string CsvHeaderLine();

// The file's text (UTF-8, CR LF, "." decimals, ";" after every field, empty for a value that is
// not a number). Walks from the last dated point: a point without a valid light level is
// skipped, the first one with a valid light level outside the display range
// (SetupInfos.RangeDateDisplay before the newest point, NewestPointEnd) ends the walk.
std::string CsvExportText(const std::vector<TcapteursInfos> &points);
// The same text in pieces to write one after the other: the header, then runs of lines made
// side by side on a few threads for a long history.
std::vector<std::string> CsvExportPieces(const std::vector<TcapteursInfos> &points);

// Writes the export of the history to fileName, replacing the file whole; the history's lock is
// held while the text is made. Raises EInOutError with the file name and the system's reason.
void ExportHistoryCsv(const std::string &fileName, const TTDataStation &Data);

// The message shown and logged for a failed export.
std::string CsvExportErrorText(const std::string &reason);

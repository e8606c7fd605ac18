// The data table's contents: the points within the display range, newest first, taken from the
// history when the table is filled, and the text of each header and cell.
#pragma once

#include "model/Records.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

constexpr int kDataTableColumns = 9;

// The display choices a fill takes from the settings and the sky page.
struct TDataTableOptions {
    bool MagniDisplay = false;   // light as magnitudes
    bool SkyMinusGround = false; // sky column as sky minus ambient
};

struct TDataTableSnapshot {
    TDataTableOptions Options;
    // The display range when the table was filled, in days.
    double RangeDays = 0;
    // Points within the display range: the table's rows.
    std::size_t InRange = 0;
    // 1-based index in the history of the newest point (row 1).
    std::size_t NewestIndex = 0;
    // The points of rows 1, 2... walked from the newest until the first out of the range; rows
    // beyond these (only in a history out of time order) stay empty.
    std::vector<TcapteursInfos> Rows;
    // The oldest point's date; none for an empty history.
    std::optional<TDateTime> Oldest;
};

// Takes the table's points under Data.Lock (display range of SetupInfos).
TDataTableSnapshot TakeDataTableSnapshot(const TTDataStation &Data,
                                         const TDataTableOptions &options);

std::array<std::string, kDataTableColumns> DataTableHeaders(const TDataTableOptions &options);
// The cell of row `row` (1 = the newest point); empty beyond the points walked.
std::string DataTableCell(const TDataTableSnapshot &table, std::size_t row, int column);
// "Affichage des données des 1 dernier(s) jour(s) : 1440 données".
std::string DataTableCountText(const TDataTableSnapshot &table);

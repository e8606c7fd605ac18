// The data table's contents: the rows the points within the display range give, newest first,
// after the points without a usable date at the history's end and those dated after the newest
// point, and before those dated before year 1; counted when the table is filled and read from
// the history when drawn, and the text of each header and cell.
#pragma once

#include "model/Records.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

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
    // Points within the display range or after the newest point, and undated points: the
    // table's rows.
    std::size_t InRange = 0;
    // 1-based index in the history of its last point at the fill (row 1); row k up to Walked
    // shows the point of index NewestIndex - k + 1.
    std::size_t NewestIndex = 0;
    // Rows walked from the history's last point (the undated ones first) until the first out of
    // the range.
    std::size_t Walked = 0;
    // The points dated before year 1, the history's first: the rows after the walked ones, from
    // index Leading down to 1. The rows beyond (only in a history out of time order) stay empty.
    std::size_t Leading = 0;
    // The oldest dated point's date (the oldest point's when none is dated); none for an empty
    // history.
    std::optional<TDateTime> Oldest;
};

// Takes the table's points under Data.Lock (display range of SetupInfos).
TDataTableSnapshot TakeDataTableSnapshot(const TTDataStation &Data,
                                         const TDataTableOptions &options);

std::array<std::string, kDataTableColumns> DataTableHeaders(const TDataTableOptions &options);
// The cell of row `row` (1 = the history's last point) as the history holds its point now (under
// Data.Lock); empty beyond the rows listed or the end of the history, and for a value that is
// not a number.
std::string DataTableCell(const TDataTableSnapshot &table, const TTDataStation &Data,
                          std::size_t row, int column);
// A point's date as the table shows it; "????" for a date that is not usable (a damaged record).
std::string DataTableDateText(TDateTime date);
// "Affichage des données des 1 dernier(s) jour(s) : 1440 données".
std::string DataTableCountText(const TDataTableSnapshot &table);

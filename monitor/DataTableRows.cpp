/*
 * Builds the data table's contents from the station's history. TakeDataTableSnapshot runs once per
 * fill under Data.Lock: it counts how many rows come from walking back from the history's end
 * (Walked) and how many come from its undated first points (Leading), and records the display
 * range and oldest date. DataTableCell maps a row to a history index with those counts, copies
 * that point under the lock and formats one column. Header, date and count texts are built
 * separately, with translated words.
 */
#include "monitor/DataTableRows.h"

#include "model/Conversions.h"
#include "model/InterfaceText.h"
#include "model/ModelUtilities.h"
#include "model/NumberText.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Shown when a point's validity flag says the value was not measured. A missing number is shown as
// an empty cell instead.
const std::string kUnknown = "???";

// A value that is not a number is a missing one: its cell stays empty.
std::string oneDecimal(double value) {
    // For example, 12.345 becomes "12.3", and NaN or infinity gives an empty cell.
    return std::isfinite(value) ? Format("%1.1f", value) : std::string();
}

} // namespace

TDataTableSnapshot TakeDataTableSnapshot(const TTDataStation &Data,
                                         const TDataTableOptions &options) {
    TDataTableSnapshot table;
    table.Options = options;
    table.RangeDays = SetupInfos.RangeDateDisplay;
    // The lock is held for the whole count, so all the counts describe the same state of the
    // history.
    std::lock_guard lock(Data.Lock);
    const std::vector<TcapteursInfos> &points = Data.Points;
    if (points.empty())
        return table;
    // The oldest dated point: undated ones before it would only show "????".
    const auto oldest = std::find_if(points.begin(), points.end(),
                                     [](const auto &p) { return IsUsableDate(p.DateSysteme); });
    table.Oldest = (oldest != points.end() ? *oldest : points.front()).DateSysteme;
    // The 1-based index of the history's last point. Row 1 of the table shows it.
    table.NewestIndex = points.size();
    // Every point without a usable date is listed, so that it can be seen and deleted: those of
    // the history's end first, those before year 1 (its first points) last. The display range
    // is counted from the newest point; the points dated after it (while the PC's clock was
    // ahead) come before it.
    const std::size_t dated = DatedPointsEnd(points);
    table.Leading = dated == 0 ? 0 : LeadingUndatedEnd(points);
    // The points from `dated` to the end are the undated tail. They are counted both as walked
    // rows and as rows in range. For example, with 100 points and dated 95, both counts start at
    // 5. With Leading 3, InRange becomes 8.
    table.InRange = table.Walked = points.size() - dated;
    table.InRange += table.Leading;
    // With no dated point, Leading stays 0 and every point is a walked row.
    if (dated == 0)
        return table;
    const TDateTime newest = NewestPointDate(points);
    // Counts every in-range point between the leading block and the tail, including those that the
    // backward walk below never reaches.
    for (std::size_t i = table.Leading; i < dated; ++i)
        if (IsWithinDays(points[i], newest, table.RangeDays))
            ++table.InRange;
    // The walk goes back from the tail and stops at the first point out of range. Continuing the
    // example, if points 80 to 94 (0-based) are in range and 79 is not, Walked becomes 20 and
    // InRange becomes 23.
    for (std::size_t i = dated; i > 0 && IsWithinDays(points[i - 1], newest, table.RangeDays); --i)
        ++table.Walked;
    return table;
}

// The order of the headers is the column numbering used by DataTableCell. Column 5 names the light
// either as magnitudes or as light, and column 7 carries the current speed unit.
std::array<std::string, kDataTableColumns> DataTableHeaders(const TDataTableOptions &options) {
    return {TrText("DataTable", "Index"),
            TrText("DataTable", "Date"),
            TrText("DataTable", "Temp °C"),
            TrText("DataTable", "Tp Ciel °C"),
            TrText("DataTable", "Pluie"),
            options.MagniDisplay ? TrText("DataTable", "Magnitude")
                                 : TrText("DataTable", "Lumière"),
            TrText("DataTable", "Dir. Vent (°)"),
            Format(TrText("DataTable", "Vent (%s)"), SpeedUnitText()),
            TrText("DataTable", "Humidité (%)")};
}

std::string DataTableCell(const TDataTableSnapshot &table, const TTDataStation &Data,
                          std::size_t row, int column) {
    // Rows 1 to Walked count back from the last point: row k reads 0-based index NewestIndex - k.
    // The next Leading rows count down from Leading - 1 to 0. For example, with Walked 20 and
    // Leading 3, row 21 reads index 2 and row 23 reads index 0.
    std::size_t index = 0; // 0-based
    if (row >= 1 && row <= table.Walked)
        index = table.NewestIndex - row;
    else if (row > table.Walked && row <= table.Walked + table.Leading)
        index = table.Leading - (row - table.Walked);
    else
        return {};
    // The point is copied under the lock and formatted after it is released, so the lock is held
    // only for the copy.
    TcapteursInfos p;
    {
        std::lock_guard lock(Data.Lock);
        // The history may have shrunk since the snapshot was taken, for example after a deletion,
        // so an index past its end gives an empty cell.
        if (index >= Data.Points.size())
            return {};
        p = Data.Points[index];
    }
    switch (column) {
    case 0:
        // The column shows the 1-based index, the same number the deletion edits take.
        return std::to_string(index + 1);
    case 1:
        return DataTableDateText(p.DateSysteme);
    case 2:
        return oneDecimal(p.ValueTempDeg);
    case 3:
        // The difference is taken in double. For example, a sky reading of -20 with an ambient of
        // 5 gives -25.0.
        return oneDecimal(table.Options.SkyMinusGround
                              ? static_cast<double>(p.ValueSkyDeg) - p.ValueTempDeg
                              : p.ValueSkyDeg);
    case 4:
        // Only a status of 1 counts as rain. Any other value shows as no.
        return p.RainStatus == 1 ? TrText("DataTable", "OUI") : TrText("DataTable", "NON");
    case 5: {
        if (!p.ValidLight)
            return kUnknown;
        const double light = table.Options.MagniDisplay ? LightToMagnitude(p.Lumex) : p.Lumex;
        // The magnitude conversion can give a value that is not finite; that cell stays empty.
        return std::isfinite(light) ? Format("%1.2f", light) : std::string();
    }
    case 6:
        // The gust flag governs both the direction column and the speed column.
        if (!p.ValidWindGUST)
            return kUnknown;
        return IsWindDirection(p.DirSpeedMax_deg) ? oneDecimal(p.DirSpeedMax_deg) : std::string();
    case 7:
        return p.ValidWindGUST ? oneDecimal(MsToKmh(p.WindSpeedMax_ms)) : kUnknown;
    case 8:
        return oneDecimal(p.Humidity);
    default:
        return {};
    }
}

std::string DataTableDateText(TDateTime date) {
    return IsUsableDate(date) ? DateTimeToStr(date) : "????";
}

std::string DataTableCountText(const TDataTableSnapshot &table) {
    // "%1.0f" prints the range with no decimals, so 1.0 day is shown as "1".
    return Format(
        TrText("DataTable", "Affichage des données des %1.0f dernier(s) jour(s) : %d données"),
        table.RangeDays, table.InRange);
}

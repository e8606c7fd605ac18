/*
 * Turns the data page's two maintenance requests into history edits. Each one is refused while a
 * sensor memory download runs. Otherwise it passes an editing callback to EditHistoryAndSave,
 * which returns false when the data files are busy. The deletion parses the typed range inside the
 * callback and checks it against the current point count. The gust clean-up rewrites bad gust
 * speeds and reports how many months it touched.
 */
#include "monitor/DataMaintenance.h"

#include "model/InterfaceText.h"
#include "model/Log.h"
#include "model/NumberText.h"
#include "sensorlink/SensorOrders.h"

#include <cstdint>

namespace {

bool parseIndex(const std::string &text, std::size_t &index) {
    std::int64_t value = 0;
    // Accepts only whole numbers of at least 1: "0", "-2" or "abc" make the range invalid.
    if (!TryStrToInt64(text, value) || value < 1)
        return false;
    index = static_cast<std::size_t>(value);
    return true;
}

} // namespace

std::string CheckDeleteRange(const std::string &firstText, const std::string &lastText,
                             std::size_t count, TIndexRange &range) {
    TIndexRange typed;
    if (!parseIndex(firstText, typed.First) || !parseIndex(lastText, typed.Last))
        return TrText("DataTable", kIndexNotValid);
    if (typed.First > typed.Last)
        return TrText("DataTable", kEndIndexBeforeStart);
    if (typed.Last > count)
        return TrText("DataTable", kEndIndexBeyondPoints);
    // The out parameter is written only on success, so a refused range leaves it as it was.
    range = typed;
    return {};
}

THistoryEdit DeletePoints(std::vector<TcapteursInfos> &points, TIndexRange range) {
    THistoryEdit edit;
    // 1-based and inclusive: First 3 and Last 5 cover indices 2 to 4, so three points go.
    const auto first = points.begin() + static_cast<std::ptrdiff_t>(range.First - 1);
    const auto last = points.begin() + static_cast<std::ptrdiff_t>(range.Last);
    for (auto it = first; it != last; ++it)
        edit.Touch(it->DateSysteme);
    // Copied before the erase, which would invalidate first and last.
    edit.Removed.assign(first, last);
    points.erase(first, last);
    return edit;
}

bool CleanGust(TcapteursInfos &point) {
    const Single before = point.WindSpeedMax_ms;
    // Example: -3 and 150 both become 0, while 0 and 100 stay.
    if (point.WindSpeedMax_ms < 0.0f)
        point.WindSpeedMax_ms = 0;
    if (point.WindSpeedMax_ms > 100.0f)
        point.WindSpeedMax_ms = 0;
    return point.WindSpeedMax_ms != before;
}

THistoryEdit CleanGusts(std::vector<TcapteursInfos> &points) {
    THistoryEdit edit;
    for (TcapteursInfos &p : points)
        if (CleanGust(p))
            edit.Touch(p.DateSysteme);
    // Rewrite carries the same rule as a function of one point.
    edit.Rewrite = [](TcapteursInfos &p) { CleanGust(p); };
    return edit;
}

MaintenanceOutcome DeleteHistoryPoints(const std::string &Dir, TTDataStation &Data,
                                       const std::string &firstText, const std::string &lastText) {
    if (MemoryDownloadRunning())
        return {false, TrText("DataTable", kMaintenanceDuringDownload)};
    MaintenanceOutcome outcome;
    TIndexRange range;
    const bool edited = EditHistoryAndSave(Dir, Data, [&](std::vector<TcapteursInfos> &points) {
        // Checked against points.size() as the callback sees it, so the range matches the history
        // being edited; a bad range returns an empty edit.
        outcome.Message = CheckDeleteRange(firstText, lastText, points.size(), range);
        if (!outcome.Message.empty())
            return THistoryEdit{};
        return DeletePoints(points, range);
    });
    if (!edited)
        return {false, TrText("DataTable", kMaintenanceFilesBusy)};
    outcome.Done = outcome.Message.empty();
    if (outcome.Done)
        LogMessage(Format("Data deleted : points %u to %u", range.First, range.Last));
    return outcome;
}

MaintenanceOutcome CleanHistoryGusts(const std::string &Dir, TTDataStation &Data) {
    if (MemoryDownloadRunning())
        return {false, TrText("DataTable", kMaintenanceDuringDownload)};
    std::size_t months = 0;
    const bool edited = EditHistoryAndSave(Dir, Data, [&](std::vector<TcapteursInfos> &points) {
        THistoryEdit edit = CleanGusts(points);
        months = edit.Months.size();
        return edit;
    });
    if (!edited)
        return {false, TrText("DataTable", kMaintenanceFilesBusy)};
    LogMessage(Format("Data cleaned : %u month(s) rewritten", months));
    return {true, {}};
}

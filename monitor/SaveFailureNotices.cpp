/*
 * Reports only the month failures whose reason is new or changed since the last failure.
 */
#include "monitor/SaveFailureNotices.h"

std::string SaveFailureNotices::newFailures(const EMonthsNotSaved &failure) {
    std::map<std::string, std::string> failing;
    std::string text;
    for (const EMonthsNotSaved::Month &month : failure.Months()) {
        failing[month.FileName] = month.Reason;
        const auto shown = m_shown.find(month.FileName);
        if (shown == m_shown.end() || shown->second != month.Reason)
            text += (text.empty() ? "" : " ; ") + month.Reason;
    }
    // Replacing the map drops the months saved since, so they are shown again if they fail again.
    m_shown = std::move(failing);
    return text;
}

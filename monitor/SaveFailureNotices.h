// Which months the periodic save has told the user it could not write: each failure is shown
// once, then only logged while it lasts (the save tries the month again every time).
#pragma once

#include "model/DataFiles.h"

#include <map>
#include <string>

class SaveFailureNotices {
public:
    // The reasons of the months of `failure` not shown before with the same reason, joined;
    // empty when every one was. A month it no longer names was saved since: shown again when it
    // fails again.
    std::string newFailures(const EMonthsNotSaved &failure);
    // A save that wrote every month.
    void allSaved() { m_shown.clear(); }

private:
    std::map<std::string, std::string> m_shown; // file name -> reason shown
};

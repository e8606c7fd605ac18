// Texts of the serial-link status panel and of the status bar's three panels.
#pragma once

#include "model/DateTime.h"
#include "model/Records.h"

#include <optional>
#include <string>

// What ShowComStatus puts in the serial-link status panel.
struct ComStatusView {
    std::string Text; // "...." in front when longer than 80 characters
    std::string Hint; // "Affiché à " + when it was shown
    bool Error = false;
    bool operator==(const ComStatusView &) const = default;
};
ComStatusView MakeComStatus(const std::string &text, bool error, TDateTime now);

// What an evaluated reading writes in the status panel: "Ok", or, while the weather file cannot
// be written, that failure and its cause in red, written once: nothing while the panel shows it
// already, so observatory software's stale line is never hidden behind an "Ok".
struct ComStatusLine {
    std::string Text;
    bool Error = false;
    bool operator==(const ComStatusLine &) const = default;
};
std::optional<ComStatusLine> ReadingStatus(const std::string &weatherFileFailure,
                                           const std::string &panelText);

// The three status-bar panels; an empty optional leaves a panel as it is.
struct StatusBarTexts {
    std::optional<std::string> Panel0, Panel1, Panel2;
};

// After the version and setup were read from the head (panels 0 and 1; panel 2 cleared).
// A negative memory address is a range error (ERangeError).
StatusBarTexts VersionTexts(const TSetupInfos_Hardware &hw);

// Memory download progress: the label and panel 2 while running, panel 2 at the end.
struct ProgressView {
    bool Finished = false;
    std::string Text;
};
ProgressView DownloadProgress(long done, long total);

// Panel 2 after an evaluated reading: stored points and, when publishing, the upload state.
std::string StoredPointsText(std::size_t points, bool publishing, bool uploadRunning,
                             TDateTime uploadStart, TDateTime now);

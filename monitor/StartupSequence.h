// The window-free steps of the monitor's start: the command line, the debug marker, the
// settings with their defaults, the history load and the start-up order list.
#pragma once

#include "model/DateTime.h"
#include "model/Records.h"
#include "sensorlink/Commands.h"

#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// "/Sim=1" exactly, as the first argument after the program name (Qt has taken its own).
bool IsSimulationSwitch(const QStringList &arguments);
// "debug.txt" in the logs folder.
bool DebugMarkerPresent();

// Settings of the window itself, read beside those of SetupInfos.
struct StartupSettings {
    std::int32_t CurrentLang = 1033;
    TDateTime StatsFrom = 0; // the statistics calendars
    TDateTime StatsTo = 0;
};

// "NbMonthtoLoad", logged as the start-up does.
void ReadMonthsToLoad();
// The defaults the window sets itself, then every other start-up setting in the order the
// window reads them, each through its typed entry; a missing or unreadable value, or one outside
// the entry's range (only an edited store can hold it), keeps its default.
StartupSettings ReadStartupSettings(TDateTime now);
// The placeholder server of the web publishing until one is configured.
inline const char *const kDefaultFtpHost = "ftp.example.org";

// Why the stored readings could not all be read, with the stack of the place it was raised.
struct HistoryLoadError {
    std::string Message;
    std::vector<std::string> Stack;
};

// Loads the last NbMonthtoLoad months into DataStation. Returns the error when the load failed
// (the monitor still starts, with the months that could be read, or none).
std::optional<HistoryLoadError> LoadHistory();

// Version, memory download, clock.
std::vector<Tcommand> StartupOrders();

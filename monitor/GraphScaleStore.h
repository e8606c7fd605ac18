// The graph scales and follow choices kept in the settings store under "\GraphicScales\".
#pragma once

#include "model/DateTime.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"

#include <string_view>

// Fills MinX, MaxX, MinY and MaxY of Tg with the defaults, then with the stored values of the
// graph `Name`; a stored time window keeps its place relative to the present (shifted by the
// time since it was written). DX and DY are left alone.
void LoadGraphScale(TDatabaseRegistry &store, std::string_view Name, TgraphicSetupSky &Tg,
                    double X1, double X2, double Y1, double Y2, TDateTime now);

// Writes the window of graph `Name`: "X1", "X2", "X1_date", "Y1_date", "Y1", "Y2", "Date".
void SaveGraphScale(TDatabaseRegistry &store, std::string_view Name, const TgraphicSetupSky &Tg,
                    TDateTime now);

// A follow choice of "\GraphicScales\Autoscale"; false when missing or unreadable.
bool ReadFollowChoice(TDatabaseRegistry &store, const TRegSetting<bool> &setting);

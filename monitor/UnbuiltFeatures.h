// The window's entries for features not built yet, greyed out until each one lands.
#pragma once

#include <span>

class QMainWindow;

// Object names of the menu entries and tabs of features still to come.
std::span<const char *const> UnbuiltFeatureEntries();
// Greys those entries out: a menu entry is disabled, a tab cannot be chosen.
void GreyOutUnbuiltFeatures(QMainWindow &window);

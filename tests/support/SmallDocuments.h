// The monitor's documents (data, logs) on a small file system of their own, in a mount namespace
// of their own, and a disk that fills up: the monitor is started in the namespace, the test sees
// its files through it. Needs root.
#pragma once

#include "tests/support/MonitorProgram.h"
#include "tests/support/MountNamespace.h"

#include <memory>
#include <string>

// A tmpfs named `name` of `size` (mount's size option) over the monitor's documents folder; the
// monitor sees its files through it from then on. Not ready when not root.
std::unique_ptr<MountNamespace> SmallDocuments(MonitorProgram &monitor, const std::string &name,
                                               const std::string &size = "4m");

// Writes `filler` until its file system is full; true once it is.
bool FillUp(const std::string &filler);

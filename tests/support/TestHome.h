// Points HOME and the XDG folders of the test process at a fresh temporary folder, which goes
// again when the process ends, however it ends.
#pragma once

#include <string>

// Creates the folder once per process and sets HOME, XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_RUNTIME_DIR, XDG_DOCUMENTS_DIR under it; returns its path (no trailing "/"). The folder
// is removed when the process ends: at a normal end by RemoveTestHome(), after a failed
// assertion, a crash or a kill (the test runner's time-out) by a helper process that waits
// for this one to end.
std::string IsolateTestHome();
// The folder made by IsolateTestHome().
std::string TestHomePath();
// A new empty folder under the test home, for one test.
std::string MakeTestFolder(const std::string &hint);
// Removes the test home and all it holds now (the end of the test program).
void RemoveTestHome();
// Removes a folder and everything under it, folders a test made read-only included.
void RemoveTree(const std::string &path);

// Points HOME and the XDG folders of the test process at a fresh temporary folder.
#pragma once

#include <string>

// Creates the folder once per process and sets HOME, XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_RUNTIME_DIR, XDG_DOCUMENTS_DIR under it; returns its path (no trailing "/").
std::string IsolateTestHome();
// The folder made by IsolateTestHome().
std::string TestHomePath();
// A new empty folder under the test home, for one test.
std::string MakeTestFolder(const std::string &hint);

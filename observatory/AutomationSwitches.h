// The automation switches of the monitor's command line.
#pragma once

#include <string>
#include <vector>

struct AutomationSwitches {
    bool automation = false;  // "AUTOMATION"
    bool embedding = false;   // "EMBEDDING"
    bool regServer = false;   // "REGSERVER"
    bool unregServer = false; // "UNREGSERVER"

    // Started by the bus for a client: ends when its last object goes.
    bool startedByActivation() const { return automation || embedding; }
};

// Each switch is a whole argument after "-" or "/", in any letter case ("-regserver",
// "/REGSERVER", "-UnRegServer"). The first argument (the program) is skipped.
AutomationSwitches ParseAutomationSwitches(const std::vector<std::string> &arguments);

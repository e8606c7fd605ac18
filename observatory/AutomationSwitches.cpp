/*
 * Sets each of the four switch flags when any argument after the program name matches it; flags
 * only accumulate, so order and repeats do not matter and other arguments are ignored.
 */
#include "observatory/AutomationSwitches.h"

#include <algorithm>
#include <cctype>

namespace {

bool isSwitch(const std::string &argument, const std::string &upperName) {
    // The length test also rules out an empty argument before argument[0] is read, and it rejects
    // "-REGSERVERX".
    if (argument.size() != upperName.size() + 1 || (argument[0] != '-' && argument[0] != '/'))
        return false;
    return std::equal(upperName.begin(), upperName.end(), argument.begin() + 1,
                      [](char expected, char c) {
                          return expected == std::toupper(static_cast<unsigned char>(c));
                      });
}

} // namespace

AutomationSwitches ParseAutomationSwitches(const std::vector<std::string> &arguments) {
    AutomationSwitches s;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string &a = arguments[i];
        s.automation = s.automation || isSwitch(a, "AUTOMATION");
        s.embedding = s.embedding || isSwitch(a, "EMBEDDING");
        s.regServer = s.regServer || isSwitch(a, "REGSERVER");
        s.unregServer = s.unregServer || isSwitch(a, "UNREGSERVER");
    }
    return s;
}

// The ClarityII automation library as described by its embedded introspection XML.
#pragma once

#include <string>
#include <vector>

struct AutomationMember {
    std::string name;
    std::string signature; // D-Bus type: "s", "i", "d" or "b"
    std::string comType;   // BSTR, int, long, double, VARIANT_BOOL or an enumeration
    int dispId = 0;
    int slot = 0; // position in the interface table, from 1
    bool isMethod = false;
};

struct AutomationClass {
    std::string interfaceName; // D-Bus interface, "ClarityII.IVavuvArezovII"
    std::string interfaceGuid;
    std::string className; // "VavuvArezovII"
    std::string classGuid;
    std::string classHelpString; // empty for VavuvArezov
    std::string progId;          // also the bus name
    std::string objectPath;      // "/VavuvArezovII"
    std::vector<AutomationMember> members;
    std::string introspection; // the <interface> element as stored

    const AutomationMember *memberByDispId(int dispId) const;
    const AutomationMember *memberByName(const std::string &name) const;
};

struct AutomationLibrary {
    std::string guid;
    std::string version; // "8.0"
    std::string helpString;
    std::vector<AutomationClass> classes;

    const AutomationClass &byClassName(const std::string &className) const;
};

// Parses the XML; raises Exception when an element the server needs is missing.
AutomationLibrary ParseAutomationLibrary(const std::string &xml);
// The embedded XML, as one text.
std::string ClarityIIXml();
// The library parsed once from the embedded XML.
const AutomationLibrary &ClarityIILibrary();

// The older class's second programmatic identifier, owned on the bus like the two ProgIDs.
inline const char *const kClarityAliasProgId = "Clarity.VavuvArezov";

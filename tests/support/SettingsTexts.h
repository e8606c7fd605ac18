// Settings files as a person or an older tool may have left them: for the settings store's
// tests and the settings reader's fuzzing seeds.
#pragma once

#include <string>

// Edited by hand in Windows style: CR LF, a comment, a value form this program does not use, a
// hex list over two lines, a deletion entry and a value after it.
inline std::string HandEditedSettingsText() {
    return "Windows Registry Editor Version 5.00\r\n"
           "; edited by hand\r\n"
           "[HKEY_CURRENT_USER\\Software\\Brumacast\\Config]\r\n"
           "\"portcom\"=\"7\"\r\n"
           "\"Flags\"=dword:0000000a\r\n"
           "\"Path\"=\"\\\"C:\\\\data\\\"\"\r\n"
           "\"Blob\"=hex:01,02,\\\r\n"
           "  03\r\n"
           "; keep me\r\n"
           "[-HKEY_CURRENT_USER\\Software\\Old]\r\n"
           "\"Stray\"=\"1\"\r\n";
}

// Hex lists announced to go on that do not, and a key written "[\]".
inline std::string BrokenLinesSettingsText() {
    const std::string base = "[HKEY_CURRENT_USER\\Software\\Brumacast";
    return "REGEDIT4\n" + base + "\\Config]\n" + "\"Blob\"=hex:01,02,\\\n" + // continued by nothing
           base + "\\CloseCriteria]\n" +
           "\"RH\"=\"90\"\n"
           "\"Raw\"=hex:0a,\\\n" +
           "\"Wind\"=\"40\"\n"
           "[\\]\n"
           "\"Odd\"=\"1\"\n";
}

// Port numbers to device names: the "COMn" names shown to the user and the device paths of the
// per-user port table ports.conf ("COM3=/dev/ttyUSB0"; no line: /dev/ttyS<n-1>).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "COM3" below 10, "\\.\COM12" from 10 on: the names the logs and texts show.
std::string ComPortName(std::uint8_t n);

// $XDG_CONFIG_HOME/Brumacast/ports.conf ($HOME/.config when XDG_CONFIG_HOME is not set).
std::string PortsConfPath();

// The device of port n: its line in ports.conf, else /dev/ttyS<n-1>; empty for port 0 with
// no line. A line's path must be absolute; other lines are ignored. "#" starts a comment, in a
// line of its own or after the path; blanks around the path do not count.
std::string ComDevicePath(int n);
// The same rules over the table's text: the device of port n, empty when no line gives one.
std::string PortTableDevice(std::string_view table, int n);

// Sets the line "COMn=path" in ports.conf, keeping every other line; the file is replaced
// whole so a reader never sees half of it. Throws EInOutError on failure.
void WritePortMapping(int n, const std::string &devicePath);
// The table's text with the line of port n set to the device (its comment kept, a second line
// of the same port dropped, a new line added at the end when it had none); other lines stay.
std::string PortTableWithDevice(std::string_view table, int n, const std::string &devicePath);

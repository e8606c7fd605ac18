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

// What the table says of port n. A line names port n when it starts (after blanks) with "COM",
// in any case, and the number n in decimal (not followed by a further digit). Such a line must
// read "COMn=path": blanks around "=" and the path do not count, "#" starts a comment, and the
// path is absolute and holds no control character. The first line that names the port is its
// line; one that does not read so is Unusable, never taken for no line.
struct PortTableEntry {
    enum class Kind { NoLine, Device, Unusable };
    Kind kind = Kind::NoLine;
    std::string device; // Device
    int lineNumber = 0; // Device and Unusable: counted from 1
    std::string line;   // Unusable: the line, control characters and other bytes shown as \xHH
    std::string reason; // Unusable: why it cannot be used
};
PortTableEntry PortTableLookUp(std::string_view table, int n);

// The device of port n: its line in ports.conf, else /dev/ttyS<n-1>; empty for port 0 with no
// line. Raises Exception naming the file (and the line) and why, when the file cannot be read
// (anything but a regular file of a reasonable size) or the port's line cannot be used.
std::string ComDevicePath(int n);

// Sets the line "COMn=path" in ports.conf, keeping every other line; the file is replaced
// whole so a reader never sees half of it. Throws EInOutError on failure, also when the file
// there cannot be read (it is then left as it is).
void WritePortMapping(int n, const std::string &devicePath);
// The table's text with the line of port n set to the device: the first line that names the
// port is replaced (its comment kept), further ones dropped, a new line added at the end when
// it had none; other lines stay.
std::string PortTableWithDevice(std::string_view table, int n, const std::string &devicePath);

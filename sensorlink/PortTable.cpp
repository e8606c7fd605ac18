#include "sensorlink/PortTable.h"

#include "model/AtomicFile.h"
#include "model/Errors.h"
#include "model/TextEscape.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

std::string ComPortName(std::uint8_t n) {
    const std::string number = std::to_string(n);
    return n < 10 ? "COM" + number : "\\\\.\\COM" + number;
}

std::string PortsConfPath() {
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (config != nullptr && *config == '/') {
        folder = config;
    } else {
        const char *home = std::getenv("HOME");
        folder = std::string(home != nullptr ? home : "") + "/.config";
    }
    return folder + "/Brumacast/ports.conf";
}

namespace {

// A real table holds a few lines: anything near this size is no port table.
constexpr std::size_t kPortTableMaxBytes = 1 << 20;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The port number a line names ("COM", in any case, and digits, after blanks), or -1; `after`
// receives where the number ends.
int namedPort(std::string_view line, std::size_t &after) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    if (line.size() < i + 4)
        return -1;
    for (std::size_t k = 0; k < 3; ++k)
        if (std::toupper(static_cast<unsigned char>(line[i + k])) != "COM"[k])
            return -1;
    i += 3;
    if (!std::isdigit(static_cast<unsigned char>(line[i])))
        return -1;
    int n = 0;
    for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i)
        n = std::min(n * 10 + (line[i] - '0'), 1000000);
    after = i;
    return n;
}

// Why what follows "COMn" cannot be used (empty when it can); `path` receives the device.
std::string readDevice(std::string_view rest, std::string &path) {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    if (rest.empty() || rest.front() != '=')
        return "no \"=\" after the port's name";
    rest.remove_prefix(1);
    // "COM3=/dev/ttyUSB0     # USB serial adapter": the comment is no part of the path.
    rest = trimmed(rest.substr(0, rest.find('#')));
    if (rest.empty())
        return "no device path after \"=\"";
    for (char c : rest)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "a control character in the path";
    if (rest.front() != '/')
        return "the path is not absolute";
    path = std::string(rest);
    return {};
}

// The line as a message may show it: cut short, controls and bytes that are no UTF-8 as \xHH.
std::string shownLine(std::string_view line) {
    constexpr std::size_t kShown = 80;
    line = trimmed(line);
    const std::string shown = EscapeUntrustedText(line.substr(0, kShown));
    return line.size() > kShown ? shown + "..." : shown;
}

std::vector<std::string> splitLines(std::string_view table) {
    std::vector<std::string> lines;
    while (!table.empty()) {
        const std::size_t end = table.find('\n');
        lines.emplace_back(table.substr(0, end));
        if (end == std::string_view::npos)
            break;
        table.remove_prefix(end + 1);
    }
    return lines;
}

// The table's text; none when there is no file. Anything but a regular file of a reasonable
// size (a FIFO would block the open for good, /dev/zero never ends) is refused with its reason.
std::string readTable(const std::string &file) {
    const RegularFileRead read = ReadRegularFile(file, kPortTableMaxBytes);
    if (read.outcome == RegularFileRead::Outcome::Refused)
        throw EInOutError(read.error, EIO);
    return std::string(read.bytes.begin(), read.bytes.end());
}

} // namespace

PortTableEntry PortTableLookUp(std::string_view table, int n) {
    int number = 0;
    for (const std::string &line : splitLines(table)) {
        ++number;
        std::size_t after = 0;
        if (namedPort(line, after) != n)
            continue;
        PortTableEntry entry;
        entry.lineNumber = number;
        std::string path;
        const std::string why = readDevice(std::string_view(line).substr(after), path);
        if (why.empty()) {
            entry.kind = PortTableEntry::Kind::Device;
            entry.device = std::move(path);
        } else {
            entry.kind = PortTableEntry::Kind::Unusable;
            entry.line = shownLine(line);
            entry.reason = why;
        }
        return entry;
    }
    return {};
}

std::string ComDevicePath(int n) {
    const std::string file = PortsConfPath();
    const PortTableEntry entry = PortTableLookUp(readTable(file), n);
    switch (entry.kind) {
    case PortTableEntry::Kind::Device:
        return entry.device;
    case PortTableEntry::Kind::Unusable:
        throw Exception(file + ", line " + std::to_string(entry.lineNumber) + " \"" + entry.line +
                        "\": " + entry.reason);
    case PortTableEntry::Kind::NoLine:
        break;
    }
    return n > 0 ? "/dev/ttyS" + std::to_string(n - 1) : std::string();
}

std::string PortTableWithDevice(std::string_view table, int n, const std::string &devicePath) {
    std::string text;
    bool replaced = false;
    for (const std::string &line : splitLines(table)) {
        std::size_t after = 0;
        if (namedPort(line, after) == n) {
            // The line's own comment stays with it.
            const auto comment = line.find('#');
            if (!replaced)
                text +=
                    "COM" + std::to_string(n) + '=' + devicePath +
                    (comment == std::string::npos ? std::string() : "  " + line.substr(comment)) +
                    '\n';
            replaced = true;
        } else {
            text += line + '\n';
        }
    }
    if (!replaced)
        text += "COM" + std::to_string(n) + '=' + devicePath + '\n';
    return text;
}

void WritePortMapping(int n, const std::string &devicePath) {
    const std::string file = PortsConfPath();
    const std::string folder = file.substr(0, file.rfind('/'));
    const std::string parent = folder.substr(0, folder.rfind('/'));
    ::mkdir(parent.c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    WriteFileAtomically(file, PortTableWithDevice(readTable(file), n, devicePath));
}

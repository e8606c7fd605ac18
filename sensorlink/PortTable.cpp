#include "sensorlink/PortTable.h"

#include "model/AtomicFile.h"
#include "model/Errors.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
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
std::string trimmed(const std::string &text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The port number of a "COMn=..." line, or -1 when the line is no such line.
int lineNumber(const std::string &line, std::string *path) {
    const std::string text = trimmed(line);
    const auto eq = text.find('=');
    if (text.empty() || text[0] == '#' || eq == std::string::npos)
        return -1;
    const std::string key = trimmed(text.substr(0, eq));
    if (key.size() < 4 || key.size() > 6)
        return -1;
    for (std::size_t i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(key[i])) != "COM"[i])
            return -1;
    int n = 0;
    for (std::size_t i = 3; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9')
            return -1;
        n = n * 10 + (key[i] - '0');
    }
    if (path != nullptr) {
        // "COM3=/dev/ttyUSB0     # USB serial adapter": the comment is no part of the path.
        const std::string value = text.substr(eq + 1);
        *path = trimmed(value.substr(0, value.find('#')));
    }
    return n;
}

std::vector<std::string> splitLines(std::string_view table) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(table)};
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string readTable(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

std::string PortTableDevice(std::string_view table, int n) {
    for (const std::string &line : splitLines(table)) {
        std::string path;
        if (lineNumber(line, &path) == n && !path.empty() && path[0] == '/')
            return path;
    }
    return {};
}

std::string ComDevicePath(int n) {
    std::string path = PortTableDevice(readTable(PortsConfPath()), n);
    if (!path.empty() || n <= 0)
        return path;
    return "/dev/ttyS" + std::to_string(n - 1);
}

std::string PortTableWithDevice(std::string_view table, int n, const std::string &devicePath) {
    std::ostringstream text;
    bool replaced = false;
    for (const std::string &line : splitLines(table)) {
        if (lineNumber(line, nullptr) == n) {
            // The line's own comment stays with it.
            const auto comment = line.find('#');
            if (!replaced)
                text << "COM" << n << '=' << devicePath
                     << (comment == std::string::npos ? std::string() : "  " + line.substr(comment))
                     << '\n';
            replaced = true;
        } else {
            text << line << '\n';
        }
    }
    if (!replaced)
        text << "COM" << n << '=' << devicePath << '\n';
    return text.str();
}

void WritePortMapping(int n, const std::string &devicePath) {
    const std::string file = PortsConfPath();
    const std::string folder = file.substr(0, file.rfind('/'));
    const std::string parent = folder.substr(0, folder.rfind('/'));
    ::mkdir(parent.c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    WriteFileAtomically(file, PortTableWithDevice(readTable(file), n, devicePath));
}

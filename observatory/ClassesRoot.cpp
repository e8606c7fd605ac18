#include "observatory/ClassesRoot.h"

#include "observatory/AtomicFile.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

const std::string kRootName = "HKEY_CLASSES_ROOT";

std::string quoted(const std::string &text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Reads a quoted text starting at `pos`; returns the position after its closing quote.
std::size_t unquote(const std::string &line, std::size_t pos, std::string &text) {
    if (pos >= line.size() || line[pos] != '"')
        throw EOleRegistrationError("Bad line in the class registry: " + line);
    text.clear();
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '\\' && pos + 1 < line.size())
            c = line[++pos];
        else if (c == '"')
            return pos + 1;
        text += c;
    }
    throw EOleRegistrationError("Bad line in the class registry: " + line);
}

bool hasSubkey(const RegistryKeys &keys, const std::string &key) {
    const std::string prefix = key + "\\";
    const RegistryNameLess less;
    for (const auto &entry : keys) {
        if (entry.first.size() <= prefix.size())
            continue;
        const std::string head = entry.first.substr(0, prefix.size());
        if (!less(head, prefix) && !less(prefix, head))
            return true;
    }
    return false;
}

} // namespace

bool RegistryNameLess::operator()(const std::string &a, const std::string &b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

ClassesRootFile::ClassesRootFile(std::string fileName)
    : m_fileName(std::move(fileName)) {
    struct stat st {};
    if (::stat(m_fileName.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return;
        throw EOleRegistrationError(m_fileName + " : " + std::strerror(errno));
    }
    std::ifstream in(m_fileName, std::ios::binary);
    if (!in)
        throw EOleRegistrationError(m_fileName + " : cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    m_keys = fromText(text.str());
}

void ClassesRootFile::createKey(const std::string &key, const std::string &valueName,
                                const std::string &value) {
    RegistryKeys changed = m_keys;
    changed[key][valueName] = value;
    save(changed);
    m_keys = std::move(changed);
}

void ClassesRootFile::deleteKey(const std::string &key) {
    if (m_keys.find(key) == m_keys.end() || hasSubkey(m_keys, key))
        return;
    RegistryKeys changed = m_keys;
    changed.erase(key);
    try {
        save(changed);
        m_keys = std::move(changed);
    } catch (const std::exception &) {
        // As on the registry: a key that cannot be deleted stays, without notice.
    }
}

void ClassesRootFile::save(const RegistryKeys &keys) {
    try {
        ReplaceFileContent(m_fileName, toText(keys), 0644);
    } catch (const std::exception &e) {
        throw EOleRegistrationError(e.what());
    }
}

std::string ClassesRootFile::toText(const RegistryKeys &keys) {
    std::string text = "REGEDIT4\n";
    for (const auto &[key, values] : keys) {
        text += "\n[" + kRootName + "\\" + key + "]\n";
        for (const auto &[name, value] : values)
            text += (name.empty() ? std::string("@") : quoted(name)) + "=" + quoted(value) + "\n";
    }
    return text;
}

RegistryKeys ClassesRootFile::fromText(const std::string &text) {
    RegistryKeys keys;
    std::istringstream lines(text);
    std::string line;
    RegistryValues *current = nullptr;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line == "REGEDIT4" || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            std::string key = line.substr(1, line.size() - 2);
            if (key.rfind(kRootName + "\\", 0) == 0)
                key.erase(0, kRootName.size() + 1);
            current = &keys[key];
            continue;
        }
        if (current == nullptr)
            throw EOleRegistrationError("Value outside a key in the class registry: " + line);
        std::string name, value;
        std::size_t pos = 0;
        if (line[0] == '@')
            pos = 1;
        else
            pos = unquote(line, 0, name);
        if (pos >= line.size() || line[pos] != '=')
            throw EOleRegistrationError("Bad line in the class registry: " + line);
        unquote(line, pos + 1, value);
        (*current)[name] = value;
    }
    return keys;
}

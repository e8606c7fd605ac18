// The class registry of the automation classes (keys and string values, as under the Windows
// classes root), kept in one file.
#pragma once

#include "model/Errors.h"

#include <map>
#include <string>

// A key or value of the class registry cannot be written.
class EOleRegistrationError : public Exception {
public:
    using Exception::Exception;
};

// Case-insensitive order: key and value names match whatever their case, and keep it.
struct RegistryNameLess {
    bool operator()(const std::string &a, const std::string &b) const;
};

using RegistryValues = std::map<std::string, std::string, RegistryNameLess>; // "" = default
using RegistryKeys = std::map<std::string, RegistryValues, RegistryNameLess>;

// The file is a REGEDIT4 text: "[HKEY_CLASSES_ROOT\key]" sections, then @="default" and
// "Name"="value" lines. Every change rewrites it whole through a temporary file (mode 0644).
class ClassesRootFile {
public:
    // Reads the file when it exists; raises EOleRegistrationError when it cannot be read.
    explicit ClassesRootFile(std::string fileName);

    // Creates the key if needed and sets one value (empty name: the default value). Raises
    // EOleRegistrationError when the file cannot be written; nothing is changed then.
    void createKey(const std::string &key, const std::string &valueName, const std::string &value);
    // Deletes one key with its values; a key that still has subkeys, or a failure, is left.
    void deleteKey(const std::string &key);

    const RegistryKeys &keys() const { return m_keys; }
    const std::string &fileName() const { return m_fileName; }

    static std::string toText(const RegistryKeys &keys);
    static RegistryKeys fromText(const std::string &text);

private:
    void save(const RegistryKeys &keys);

    std::string m_fileName;
    RegistryKeys m_keys;
};

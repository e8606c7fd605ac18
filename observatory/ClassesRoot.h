// The class registry of the automation classes (keys and string values, as under the Windows
// classes root), kept by the settings store in a file of its own.
#pragma once

#include "model/Errors.h"
#include "model/SettingsStore.h"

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

// Keys are relative to the root ("CLSID\{...}\LocalServer32"). The file is readable by every
// user (mode 0644) and is replaced whole at each update.
class ClassesRootFile {
public:
    explicit ClassesRootFile(const std::string &fileName);

    // Creates the key if needed and sets one value (empty name: the default value). Inside
    // update() the write waits for the end of the update. Raises EOleRegistrationError.
    void createKey(const std::string &key, const std::string &valueName, const std::string &value);
    // Deletes the key with everything below it; a failure is ignored.
    void deleteKey(const std::string &key);

    // Runs `steps` as one update of the file: a reader sees all of their entries or none.
    // Raises EOleRegistrationError when the file cannot be written.
    template <typename Steps> void update(Steps steps) {
        {
            TDatabaseRegistry::Batch batch(m_store);
            steps();
        }
        if (!m_store.LastWriteError().empty())
            throw EOleRegistrationError(m_store.LastWriteError());
    }

    // The keys as the file holds them now.
    RegistryKeys keys() const;
    const std::string &fileName() const { return m_fileName; }

private:
    std::string m_fileName;
    TDatabaseRegistry m_store;
};

/*
 * Keeps the class registry in a settings-store file under the root key HKEY_CLASSES_ROOT.
 * createKey and deleteKey write through the store. keys() skips the store and parses the file as
 * it stands on disk. Names compare without regard to case, both in the returned maps and when the
 * root prefix is stripped.
 */
#include "observatory/ClassesRoot.h"

#include "model/AtomicFile.h"
#include "model/RegistryDocument.h"
#include "model/SettingsStore.h"

#include <algorithm>
#include <cctype>

namespace {

const std::string kRootKey = "HKEY_CLASSES_ROOT";

// With no base key, each key given to the store sits directly below the root, and mode 0644 lets
// other accounts read the file.
TRegStoreLocation classesRootLocation(const std::string &fileName) {
    TRegStoreLocation location;
    location.FileName = fileName;
    location.RootKey = kRootKey;
    location.BaseKey.clear();
    location.FileMode = 0644;
    return location;
}

} // namespace

// Each byte is widened to unsigned char before tolower, because a negative char argument is
// undefined behaviour.
bool RegistryNameLess::operator()(const std::string &a, const std::string &b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

ClassesRootFile::ClassesRootFile(const std::string &fileName)
    : m_fileName(fileName)
    , m_store(classesRootLocation(fileName)) {}

void ClassesRootFile::createKey(const std::string &key, const std::string &valueName,
                                const std::string &value) {
    if (!m_store.WriteText(key, valueName, value))
        throw EOleRegistrationError(m_store.LastWriteError());
}

void ClassesRootFile::deleteKey(const std::string &key) {
    m_store.DeleteKeyTree(key);
}

RegistryKeys ClassesRootFile::keys() const {
    RegistryKeys keys;
    // A file that does not exist yet reads as an empty registry, not as an error.
    if (!FileExists(m_fileName))
        return keys;
    const std::vector<std::uint8_t> bytes = ReadWholeFile(m_fileName, kSettingsFileMaxBytes);
    const TRegDocument doc = TRegDocument::parse(
        std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    const std::string prefix = kRootKey + "\\";
    for (const TRegKey &key : doc.keys()) {
        std::string path = key.Path;
        // Only a leading root prefix is removed, in any case: "hkey_classes_root\CLSID" becomes
        // "CLSID". Any other path is kept whole.
        if (path.size() >= prefix.size() && SameRegName(path.substr(0, prefix.size()), prefix))
            path.erase(0, prefix.size());
        // The key is entered even when it has no text value, so empty keys still show. Values of
        // any other kind are skipped.
        RegistryValues &values = keys[path];
        for (const TRegValue &value : key.Values)
            if (value.kind == TRegValue::Kind::Text)
                values[value.Name] = value.Data;
    }
    return keys;
}

// The settings store's text file in memory: REGEDIT4-like keys in brackets with "Name"="text"
// and "Name"=hex:.. lines; key and value names match without regard to case and keep their case.
// Keys are indexed by their path, so reading a file costs the same per key however many it
// holds.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct TRegValue {
    enum class Kind { Text, Binary, Other };
    std::string Name; // empty: the key's default value, written @=
    Kind kind = Kind::Text;
    // Text: the text itself (UTF-8); Binary: the bytes; Other: a value form this program does not
    // use (dword:, hex(2):...), kept as found so a rewrite never drops it.
    std::string Data;
};

struct TRegKey {
    std::string Path; // normalised: "HKEY_CURRENT_USER\Software\Brumacast\Config"
    // Between the brackets as the file had it ("\" stays "\", never the empty "[]" that a
    // later read could not take for a key); empty when that is the path itself (a key made here,
    // or read from a file this program wrote), which is then written.
    std::string Header;
    std::vector<TRegValue> Values;
    // Comments and lines this program cannot read, kept as found (written after the values).
    std::vector<std::string> OtherLines;
};

class TRegDocument {
public:
    // Tolerant: blank lines are skipped; comments (;) and lines it cannot read are kept as
    // found, so a rewrite never drops what a person wrote.
    static TRegDocument parse(std::string_view text);
    std::string format() const;

    // True when the key, or a key below it, is in the document.
    bool keyExists(std::string_view path) const;
    const TRegValue *findValue(std::string_view keyPath, std::string_view name) const;
    // Creates the key when missing; a value of the same name (any case) keeps its name's case.
    void setValue(std::string_view keyPath, TRegValue value);
    // Deletes the key and every key below it; false when there was none.
    bool deleteKey(std::string_view path);
    bool deleteValue(std::string_view keyPath, std::string_view name);

    const std::vector<TRegKey> &keys() const { return m_keys; }

private:
    TRegKey *findKey(std::string_view path);
    const TRegKey *findKey(std::string_view path) const;
    // header: how the file writes the key when it is new (empty: its normalised path).
    TRegKey &ensureKey(std::string_view path, std::string_view header = {});
    // Puts key `at` of m_keys, indexed as `name`, and every path above it into m_paths.
    void index(std::size_t at, std::string name);
    void reindex();

    std::vector<TRegKey> m_keys;
    std::vector<std::string> m_preamble; // comments and other lines before the first key
    // By lower-case normalised path, every key's path and every path above one (what keyExists
    // finds): the key's place in m_keys, or kNoKey for a path that only lies above keys.
    static constexpr std::size_t kNoKey = static_cast<std::size_t>(-1);
    std::unordered_map<std::string, std::size_t> m_paths;
};

// "\Software\\Brumacast\Config\" -> "Software\Brumacast\Config": empty components dropped.
std::string NormalizeKeyPath(std::string_view path);
// ASCII case-insensitive equality, as registry names compare.
bool SameRegName(std::string_view a, std::string_view b);

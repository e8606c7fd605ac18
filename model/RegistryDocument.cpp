#include "model/RegistryDocument.h"

#include <algorithm>
#include <cctype>

namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && SameRegName(s.substr(0, prefix.size()), prefix);
}

// Reads a quoted string at the start of s (REGEDIT4 escapes \\ and \"); returns false when the
// closing quote is missing. rest receives what follows the closing quote.
bool readQuoted(std::string_view s, std::string &out, std::string_view &rest) {
    if (s.empty() || s.front() != '"')
        return false;
    out.clear();
    for (std::size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            out += s[++i];
        } else if (c == '"') {
            rest = s.substr(i + 1);
            return true;
        } else {
            out += c;
        }
    }
    return false;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

bool parseHexBytes(std::string_view list, std::string &bytes) {
    bytes.clear();
    list = trim(list);
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        std::string_view item = trim(list.substr(0, comma));
        if (item.empty() || item.size() > 2)
            return false;
        int v = 0;
        for (char c : item) {
            int d = std::isdigit(static_cast<unsigned char>(c))      ? c - '0'
                    : (lowerAscii(c) >= 'a' && lowerAscii(c) <= 'f') ? lowerAscii(c) - 'a' + 10
                                                                     : -1;
            if (d < 0)
                return false;
            v = v * 16 + d;
        }
        bytes += static_cast<char>(v);
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return true;
}

std::string hexBytes(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out += ',';
        auto b = static_cast<unsigned char>(bytes[i]);
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// The lines of a text one after the other, without their "\n"; a text ending with "\n" has no
// empty line after it.
class LineReader {
public:
    explicit LineReader(std::string_view text)
        : m_rest(text) {}
    bool hasNext() const { return !m_rest.empty(); }
    std::string_view peek() const { return m_rest.substr(0, m_rest.find('\n')); }
    std::string_view next() {
        const std::size_t end = m_rest.find('\n');
        const std::string_view line = m_rest.substr(0, end);
        m_rest = end == std::string_view::npos ? std::string_view() : m_rest.substr(end + 1);
        return line;
    }

private:
    std::string_view m_rest;
};

// A further line of a hex list: bytes and commas, perhaps ending in a backslash. Never a key
// header, a value line or a comment.
bool isHexContinuation(std::string_view line) {
    if (!line.empty() && line.back() == '\\')
        line.remove_suffix(1);
    if (trim(line).empty())
        return false;
    return std::all_of(line.begin(), line.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) || c == ',' || c == ' ' || c == '\t';
    });
}

bool needsHexText(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// The right-hand side of a value line.
bool parseValueData(std::string_view rhs, TRegValue &value) {
    std::string_view rest;
    if (!rhs.empty() && rhs.front() == '"') {
        if (!readQuoted(rhs, value.Data, rest) || !trim(rest).empty())
            return false;
        value.kind = TRegValue::Kind::Text;
        return true;
    }
    if (startsWithNoCase(rhs, "hex:")) {
        value.kind = TRegValue::Kind::Binary;
        return parseHexBytes(rhs.substr(4), value.Data);
    }
    if (startsWithNoCase(rhs, "hex(1):")) {
        // A text holding control characters; the last NUL ends it.
        value.kind = TRegValue::Kind::Text;
        if (!parseHexBytes(rhs.substr(7), value.Data))
            return false;
        if (!value.Data.empty() && value.Data.back() == '\0')
            value.Data.pop_back();
        return true;
    }
    if (rhs.empty())
        return false;
    value.kind = TRegValue::Kind::Other;
    value.Data = std::string(rhs);
    return true;
}

} // namespace

namespace {
// The name a key is indexed by: its normalised path in lower case (names compare so).
std::string indexName(std::string path) {
    for (char &c : path)
        c = lowerAscii(c);
    return path;
}

// The key itself or a key below it.
bool isAtOrBelow(const std::string &keyPath, const std::string &wanted) {
    return SameRegName(keyPath, wanted) ||
           (keyPath.size() > wanted.size() && keyPath[wanted.size()] == '\\' &&
            SameRegName(std::string_view(keyPath).substr(0, wanted.size()), wanted));
}
} // namespace

bool SameRegName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

std::string NormalizeKeyPath(std::string_view path) {
    std::string out;
    while (!path.empty()) {
        std::size_t sep = path.find('\\');
        std::string_view part = path.substr(0, sep);
        if (!part.empty()) {
            if (!out.empty())
                out += '\\';
            out += part;
        }
        if (sep == std::string_view::npos)
            break;
        path.remove_prefix(sep + 1);
    }
    return out;
}

TRegDocument TRegDocument::parse(std::string_view text) {
    TRegDocument doc;
    TRegKey *current = nullptr;
    LineReader reader(text);
    std::vector<std::string_view> valueLines; // the lines of one value, hex lists may go on
    bool headerSeen = false;
    while (reader.hasNext()) {
        std::string_view line = trim(reader.next());
        if (line.empty())
            continue;
        // A line outside any key stays where it was; after a key it can only follow the last
        // key, so it is kept as a comment there and never becomes one of its values.
        auto keep = [&] {
            if (current != nullptr)
                current->OtherLines.emplace_back(line);
            else if (doc.m_keys.empty())
                doc.m_preamble.emplace_back(line);
            else if (line.front() == ';')
                doc.m_keys.back().OtherLines.emplace_back(line);
            else
                doc.m_keys.back().OtherLines.push_back("; " + std::string(line));
        };
        if (!headerSeen && current == nullptr && doc.m_keys.empty() &&
            (line == "REGEDIT4" || startsWithNoCase(line, "Windows Registry Editor"))) {
            headerSeen = true;
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3 || line[1] == '-') {
                // deletion entries and broken headers are no keys
                current = nullptr;
                keep();
                continue;
            }
            const std::string_view header = line.substr(1, line.size() - 2);
            current = &doc.ensureKey(header, header);
            continue;
        }
        if (line.front() == ';' || current == nullptr) {
            keep();
            continue;
        }
        TRegValue value;
        std::string_view rest;
        if (line.front() == '@') {
            rest = line.substr(1);
        } else if (!readQuoted(line, value.Name, rest)) {
            keep();
            continue;
        }
        rest = trim(rest);
        if (rest.empty() || rest.front() != '=') {
            keep();
            continue;
        }
        std::string rhs(trim(rest.substr(1)));
        valueLines.assign(1, line);
        // hex lists may continue on the next lines after a trailing backslash
        if (startsWithNoCase(rhs, "hex")) {
            while (!rhs.empty() && rhs.back() == '\\' && reader.hasNext() &&
                   isHexContinuation(trim(reader.peek()))) {
                rhs.pop_back();
                valueLines.push_back(trim(reader.next()));
                rhs += valueLines.back();
            }
        }
        if (parseValueData(rhs, value)) {
            current->Values.push_back(std::move(value));
            continue;
        }
        // Each line as it was, on its own: what follows stays what it is.
        for (std::string_view kept : valueLines) {
            line = kept;
            keep();
        }
    }
    return doc;
}

std::string TRegDocument::format() const {
    std::string out = "REGEDIT4\n";
    for (const std::string &line : m_preamble)
        out += line + "\n";
    for (const TRegKey &key : m_keys) {
        out += "\n[" + (key.Header.empty() ? key.Path : key.Header) + "]\n";
        // The values come first and the lines kept as found after them, so lines that were apart
        // may meet: a line ending in a backslash must not take the next one as its hex list's
        // continuation, which the next read would join into a value that was never written. A
        // blank line keeps them apart.
        bool previousContinues = false;
        auto writeLine = [&](const std::string &line) {
            if (previousContinues && isHexContinuation(trim(line)))
                out += '\n';
            out += line + '\n';
            const std::string_view text = trim(line);
            previousContinues = !text.empty() && text.back() == '\\';
        };
        for (const TRegValue &v : key.Values) {
            std::string line = v.Name.empty() ? std::string("@") : quoted(v.Name);
            line += '=';
            switch (v.kind) {
            case TRegValue::Kind::Text:
                if (needsHexText(v.Data))
                    line += "hex(1):" + hexBytes(v.Data + std::string(1, '\0'));
                else
                    line += quoted(v.Data);
                break;
            case TRegValue::Kind::Binary:
                line += "hex:" + hexBytes(v.Data);
                break;
            case TRegValue::Kind::Other:
                line += v.Data;
                break;
            }
            writeLine(line);
        }
        for (const std::string &line : key.OtherLines)
            writeLine(line);
    }
    return out;
}

TRegKey *TRegDocument::findKey(std::string_view path) {
    const auto found = m_paths.find(indexName(NormalizeKeyPath(path)));
    return found == m_paths.end() || found->second == kNoKey ? nullptr : &m_keys[found->second];
}

const TRegKey *TRegDocument::findKey(std::string_view path) const {
    return const_cast<TRegDocument *>(this)->findKey(path);
}

TRegKey &TRegDocument::ensureKey(std::string_view path, std::string_view header) {
    std::string normalised = NormalizeKeyPath(path);
    std::string name = indexName(normalised);
    if (const auto found = m_paths.find(name); found != m_paths.end() && found->second != kNoKey)
        return m_keys[found->second];
    std::string written = header == normalised ? std::string() : std::string(header);
    m_keys.push_back(TRegKey{std::move(normalised), std::move(written), {}, {}});
    index(m_keys.size() - 1, std::move(name));
    return m_keys.back();
}

void TRegDocument::index(std::size_t at, std::string name) {
    m_paths.insert_or_assign(name, at);
    // The paths above it, up to the first one already known (those above that are known too).
    for (std::size_t sep = name.rfind('\\'); sep != std::string::npos && sep > 0;
         sep = name.rfind('\\', sep - 1)) {
        name.resize(sep);
        if (!m_paths.emplace(name, kNoKey).second)
            break;
    }
}

void TRegDocument::reindex() {
    m_paths.clear();
    for (std::size_t at = 0; at < m_keys.size(); ++at)
        index(at, indexName(m_keys[at].Path));
}

bool TRegDocument::keyExists(std::string_view path) const {
    return m_paths.count(indexName(NormalizeKeyPath(path))) > 0;
}

const TRegValue *TRegDocument::findValue(std::string_view keyPath, std::string_view name) const {
    const TRegKey *key = findKey(keyPath);
    if (key == nullptr)
        return nullptr;
    for (const TRegValue &v : key->Values)
        if (SameRegName(v.Name, name))
            return &v;
    return nullptr;
}

void TRegDocument::setValue(std::string_view keyPath, TRegValue value) {
    TRegKey &key = ensureKey(keyPath);
    for (TRegValue &v : key.Values) {
        if (SameRegName(v.Name, value.Name)) {
            v.kind = value.kind;
            v.Data = std::move(value.Data);
            return;
        }
    }
    key.Values.push_back(std::move(value));
}

bool TRegDocument::deleteKey(std::string_view path) {
    std::string wanted = NormalizeKeyPath(path);
    auto end = std::remove_if(m_keys.begin(), m_keys.end(),
                              [&](const TRegKey &key) { return isAtOrBelow(key.Path, wanted); });
    bool any = end != m_keys.end();
    m_keys.erase(end, m_keys.end());
    if (any)
        reindex();
    return any;
}

bool TRegDocument::deleteValue(std::string_view keyPath, std::string_view name) {
    TRegKey *key = findKey(keyPath);
    if (key == nullptr)
        return false;
    auto it = std::find_if(key->Values.begin(), key->Values.end(),
                           [&](const TRegValue &v) { return SameRegName(v.Name, name); });
    if (it == key->Values.end())
        return false;
    key->Values.erase(it);
    return true;
}

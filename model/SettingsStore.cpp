/*
 * Keeps the program's settings in one per-user text file and serves typed reads and writes on it.
 * Reads go through document(), which parses the file again only when its stat stamp changes and
 * lays any changes queued by an open Batch over a copy, so a batch sees its own writes. Each write
 * is a Change applied to a TRegDocument. modify queues it while a Batch is open; otherwise commit
 * takes an exclusive lock file, reads the file again unless the cached stamp still matches,
 * applies the changes and replaces the file only when its text differs. m_mutex guards the cache,
 * the queue and the batch depth.
 */
#include "model/SettingsStore.h"

#include "model/AtomicFile.h"
#include "model/Log.h"
#include "model/NumberText.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

// Built with an empty location, so FileName() picks the per-user file anew at every access.
TDatabaseRegistry DatabaseRegistry;

namespace {

// The limit finishShortString applies, counted in characters, not bytes.
constexpr std::size_t kShortStringMax = 255;
// Another instance holds the file only for the time of one write; past this, give up.
constexpr auto kLockDeadline = std::chrono::seconds(5);

// varShortString counts as a string here, while readVariant itself reads it as varString.
bool isStringCode(int code) {
    return code == varString || code == varUString || code == varShortString;
}

// Whether x fits the code's integer width: 300 fails varByte and -1 fails varWord, while varInt64
// and every non-integer code pass.
bool fitsIntegerCode(std::int64_t x, int code) {
    switch (code) {
    case varSmallint:
        return x >= INT16_MIN && x <= INT16_MAX;
    case varInteger:
        return x >= INT32_MIN && x <= INT32_MAX;
    case varShortInt:
        return x >= INT8_MIN && x <= INT8_MAX;
    case varByte:
        return x >= 0 && x <= UINT8_MAX;
    case varWord:
        return x >= 0 && x <= UINT16_MAX;
    case varLongWord:
        return x >= 0 && x <= static_cast<std::int64_t>(UINT32_MAX);
    default:
        return true;
    }
}

// The default converted to the code's type must equal the default (2.5 is no integer).
bool defaultFits(const TRegVariant &d, int code) {
    // Examples: a default of 3.0 fits varInteger and 2.5 does not; true fits varByte as 1; an
    // integer default fits varBoolean only as 0 or 1.
    const bool isString = isStringCode(d.VType);
    const bool isInt = RegDetail::isIntegerCode(d.VType);
    const bool isReal = d.VType == varSingle || d.VType == varDouble || d.VType == varDate;
    const bool isBool = d.VType == varBoolean;
    if (isStringCode(code))
        return isString;
    if (RegDetail::isIntegerCode(code)) {
        if (isInt || isBool)
            return fitsIntegerCode(isBool ? d.Bool : d.Int, code);
        // A real default must be finite and whole, and below 9.2e18 in size so that the cast to
        // int64 which follows stays in range.
        if (!isReal || !std::isfinite(d.Float) || std::trunc(d.Float) != d.Float ||
            std::fabs(d.Float) > 9.2e18)
            return false;
        return fitsIntegerCode(static_cast<std::int64_t>(d.Float), code);
    }
    switch (code) {
    case varSingle:
        // 16777217 fails here, because a float rounds it to 16777216.
        if (isInt)
            return static_cast<double>(static_cast<float>(d.Int)) == static_cast<double>(d.Int);
        return isReal && static_cast<double>(static_cast<float>(d.Float)) == d.Float;
    case varDouble:
    case varDate:
        return isInt || isReal;
    case varBoolean:
        return isBool || (isInt && (d.Int == 0 || d.Int == 1));
    default:
        return true;
    }
}

// Writes the little-endian bytes of the double's bits whatever the host order, byte i holding bits
// 8i to 8i+7; bytesDouble reverses this.
std::string doubleBytes(double v) {
    std::string bytes(8, '\0');
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return bytes;
}

// Needs at least 8 bytes; readVariant checks that the size is exactly 8 before calling it.
double bytesDouble(const std::string &bytes) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    double v = 0;
    std::memcpy(&v, &bits, 8);
    return v;
}

// Characters of a UTF-8 text (each stands for one character of the 8-bit code page).
std::size_t characterCount(const std::string &text) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", two bytes, counts
    // as one.
    std::size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

// The text without its first and its last character, whatever they are.
std::string stripEnds(const std::string &text) {
    if (characterCount(text) < 2)
        return {};
    // first moves past the continuation bytes of the first character, and last moves back to the
    // lead byte of the last one. A quoted "é" therefore gives "é", and a multi-byte first or last
    // character is removed whole.
    std::size_t first = 1;
    while (first < text.size() && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80)
        ++first;
    std::size_t last = text.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80)
        --last;
    return text.substr(first, last - first);
}

// The stored form of a variant; false for the codes that write nothing.
bool storedForm(const TRegVariant &v, TRegValue &out) {
    // The kind is Text unless set otherwise below. varShortString and any code not listed return
    // false, so WriteCFGtoRegister writes nothing for them.
    out.kind = TRegValue::Kind::Text;
    switch (v.VType) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        out.Data = std::to_string(v.Int);
        return true;
    case varSingle:
    case varDouble:
        out.Data = FloatToStr(v.Float);
        return true;
    case varBoolean:
        out.Data = v.Bool ? "Yes" : "No";
        return true;
    case varString:
    case varUString:
        // The quotes become part of the stored data. readVariant's string case strips them again,
        // while ReadText returns them.
        out.Data = "\"" + v.Text + "\"";
        return true;
    case varDate:
        // Dates alone are stored as 8 binary bytes, the only form the varDate read accepts.
        out.kind = TRegValue::Kind::Binary;
        out.Data = doubleBytes(v.Float);
        return true;
    default:
        return false;
    }
}

// The folder part of the name, or "." when it has no slash, so a bare name lands in the working
// directory.
std::string folderOf(const std::string &fileName) {
    std::size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string(".") : fileName.substr(0, slash);
}

// An exclusive lock on fileName + ".lock", held while the file is re-read and replaced.
class StoreFileLock {
public:
    // Locks a separate file because each write replaces the settings file with a new one, so a
    // lock on the settings file itself would hold the old file. It tries flock without blocking
    // every 5 ms until kLockDeadline and retries after EINTR.
    StoreFileLock(const std::string &fileName, int mode) {
        const std::string lockName = fileName + ".lock";
        // As every file the program writes: never another user's file or a device.
        try {
            m_fd = OpenWritableFile(lockName, O_RDWR, mode);
        } catch (const EInOutError &e) {
            throw EReadWriteRegister("cannot open " + lockName + " : " + e.Message());
        }
        const auto deadline = std::chrono::steady_clock::now() + kLockDeadline;
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) ||
                std::chrono::steady_clock::now() > deadline) {
                // errno is saved first since close may change it.
                int error = errno;
                ::close(m_fd);
                throw EReadWriteRegister("cannot lock " + lockName + " : " + std::strerror(error));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Unlocks and closes; the lock file stays on disk for the next writer.
    ~StoreFileLock() {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    StoreFileLock(const StoreFileLock &) = delete;
    StoreFileLock &operator=(const StoreFileLock &) = delete;

private:
    int m_fd = -1;
};

// A view over the bytes, valid only while the vector lives; callers copy it into a string first.
std::string_view textOf(const std::vector<std::uint8_t> &bytes) {
    return std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

// The file's keys, and its text in `text`; an empty store, said in the log, when it is no
// regular file of a settings file's size or cannot be read: every default stays. `refused`
// tells which.
std::shared_ptr<TRegDocument> readDocument(const std::string &name, bool &refused,
                                           std::string &text) {
    // Outcomes other than Read and Refused give an empty document without a log line. A parse that
    // runs out of memory is treated as a refusal.
    text.clear();
    RegularFileRead read = ReadRegularFile(name, kSettingsFileMaxBytes);
    refused = read.outcome == RegularFileRead::Outcome::Refused;
    if (read.outcome == RegularFileRead::Outcome::Read) {
        try {
            text = textOf(read.bytes);
            return std::make_shared<TRegDocument>(TRegDocument::parse(text));
        } catch (const std::bad_alloc &) {
            text.clear();
            read.error = name + " : not enough memory to read it";
            refused = true;
        }
    }
    if (refused)
        LogMessage("Settings store: " + read.error + " -> every setting keeps its default");
    return std::make_shared<TRegDocument>();
}

} // namespace

// XDG_CONFIG_HOME counts only when it is absolute. Otherwise the base is HOME, or the passwd entry
// when HOME is unset or empty, followed by "/.config". With XDG unset and HOME=/home/u this gives
// "/home/u/.config" plus the fixed folder and file; with no home at all the path starts at
// "/.config".
std::string PerUserSettingsFileName() {
    std::string config;
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        config = xdg;
    } else {
        const char *home = std::getenv("HOME");
        std::string homeDir = home != nullptr && home[0] != '\0' ? home : "";
        if (homeDir.empty()) {
            if (const passwd *pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
                homeDir = pw->pw_dir;
        }
        config = homeDir + "/.config";
    }
    return config + "/Brumacast/Brumacast.reg";
}

TDatabaseRegistry::TDatabaseRegistry()
    : TDatabaseRegistry(TRegStoreLocation{}) {}

TDatabaseRegistry::TDatabaseRegistry(TRegStoreLocation location)
    : m_location(std::move(location)) {}

std::string TDatabaseRegistry::FileName() const {
    return m_location.FileName.empty() ? PerUserSettingsFileName() : m_location.FileName;
}

// For example, root R, base "Software\App" and section "\Stats\" give "R\Software\App\\Stats\",
// which normalises to "R\Software\App\Stats". An empty section names the base key itself.
std::string TDatabaseRegistry::keyPath(const std::string &section) const {
    return NormalizeKeyPath(m_location.RootKey + "\\" + m_location.BaseKey + "\\" + section);
}

// Name, device, inode, size and nanosecond modification time identify one version of the file. A
// replacement gets a new inode, so it is noticed even with the same size and time. A missing file
// gives no stamp.
std::optional<TDatabaseRegistry::FileStamp> TDatabaseRegistry::stampOf(const std::string &name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0)
        return std::nullopt;
    return FileStamp{name, st.st_dev, st.st_ino, st.st_size,
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                         st.st_mtim.tv_nsec};
}

std::shared_ptr<const TRegDocument> TDatabaseRegistry::document() {
    std::lock_guard guard(m_mutex);
    const std::string name = FileName();
    const auto stamp = stampOf(name);
    // With no file there is an empty document and a cleared stamp, so a file that appears later is
    // read.
    if (!stamp) {
        m_cache = std::make_shared<TRegDocument>();
        m_cacheText.clear();
        m_cacheStamp = {};
        m_cacheRefused = false;
    } else if (*stamp != m_cacheStamp) {
        // Kept with what it stood for, a refusal too: said once, not at every read.
        m_cache = readDocument(name, m_cacheRefused, m_cacheText);
        m_cacheStamp = *stamp;
    }
    // With no queued changes the shared cache itself is returned. Otherwise the changes queued by
    // an open Batch are applied to a copy, leaving the cache as the file is.
    if (m_pending.empty())
        return m_cache;
    auto doc = std::make_shared<TRegDocument>(*m_cache);
    for (const Change &change : m_pending)
        change(*doc);
    return doc;
}

// Runs inside commit with m_mutex held and the lock file taken.
TRegDocument TDatabaseRegistry::currentDocument(const std::string &name, std::string &text) {
    // Another instance replaces the file under the same lock, always by a new file: a stamp
    // unchanged since the cache was read or written means the file is what the cache holds.
    if (const auto stamp = stampOf(name); stamp && *stamp == m_cacheStamp && !m_cacheRefused) {
        // The cache is handed over to commit and may be moved from. Clearing the stamp first means
        // that if commit then fails, the next document() reads the file again instead of trusting
        // an emptied cache.
        m_cacheStamp = {};
        text = std::move(m_cacheText);
        // Moves only when no reader still holds the document; otherwise it copies.
        if (m_cache.use_count() == 1)
            return std::move(*m_cache); // nobody else holds it: no copy
        return *m_cache;
    }
    // A file that cannot be read is left as it is: replacing it would lose what it holds.
    const RegularFileRead read = ReadRegularFile(name, kSettingsFileMaxBytes);
    // Only a refusal throws, so commit fails and leaves the file untouched; any other outcome is
    // parsed from read.bytes.
    if (read.outcome == RegularFileRead::Outcome::Refused)
        throw EReadWriteRegister(read.error);
    text = textOf(read.bytes);
    return TRegDocument::parse(text);
}

// Inside a Batch the change is queued, and true then only means queued. The guard ends before
// commit, which takes m_mutex again.
bool TDatabaseRegistry::modify(Change change) {
    {
        std::lock_guard guard(m_mutex);
        if (m_batchDepth > 0) {
            m_pending.push_back(std::move(change));
            return true;
        }
    }
    return commit({std::move(change)});
}

bool TDatabaseRegistry::commit(const std::vector<Change> &changes) {
    std::lock_guard guard(m_mutex);
    const std::string name = FileName();
    try {
        // A FileMode of 0600 leaves group and others nothing and gives a 0700 folder; 0644 gives
        // 0755.
        const bool private_ = (m_location.FileMode & 077) == 0;
        ForceDirectories(folderOf(name), private_ ? 0700 : 0755);
        // The order matters: folder, then lock, then the read. The changes thus land on the file
        // as it is under the lock, and no other instance writes in between.
        StoreFileLock lock(name, m_location.FileMode);
        // As the file is under the lock: another instance may have written since our last read.
        std::string before;
        TRegDocument doc = currentDocument(name, before);
        for (const Change &change : changes)
            change(doc);
        std::string after = doc.format();
        // A value written as it is stored (the settings saved at every close) leaves the file
        // alone: a replacement is two flushes to the disk.
        if (after != before)
            WriteFileAtomically(name, after, m_location.FileMode);
        // Kept as the file now is (still under the lock): the next read or write need not read
        // it again.
        m_cache = std::make_shared<TRegDocument>(std::move(doc));
        m_cacheText = std::move(after);
        m_cacheRefused = false;
        // Takes the stamp after the write, or of the unchanged file, so document() reuses this
        // cache.
        if (const auto stamp = stampOf(name))
            m_cacheStamp = *stamp;
        m_lastWriteError.clear();
        return true;
    } catch (const std::exception &e) {
        m_lastWriteError = e.what();
        LogMessage("Settings store: " + name + " not written -> " + m_lastWriteError);
        return false;
    }
}

// Builds the message from BaseKey, Path and the inner text. readVariant sets ErrorMessage only on
// failure and never clears it on success.
void TDatabaseRegistry::failRead(const std::string &Path, const std::string &inner) {
    ErrorMessage = "Registry Read Error : -> " + m_location.BaseKey + Path + ":" + inner +
                   ", Default value used...";
}

bool TDatabaseRegistry::readVariant(const std::string &Path, const std::string &IDString, int code,
                                    const TRegVariant &Default, TRegVariant &result) {
    // A short string is read as a string; finishShortString applies its length limit afterwards.
    const int readCode = code == varShortString ? varString : code;
    const std::shared_ptr<const TRegDocument> doc = document();
    const std::string key = keyPath(Path);
    // Checks run in order: key, the default's type, the value's presence, its size, then the parse
    // for the code. Any failure returns false and leaves result untouched.
    if (!doc->keyExists(key)) {
        ErrorMessage = "Registry Read Error : Key " + m_location.BaseKey + Path + " not found!";
        return false;
    }
    const bool known = RegDetail::isIntegerCode(readCode) || isStringCode(readCode) ||
                       readCode == varSingle || readCode == varDouble || readCode == varDate ||
                       readCode == varBoolean;
    // Unknown codes and varShortInt skip the default check and end in the switch's failing
    // branches.
    if (known && readCode != varShortInt && !defaultFits(Default, readCode)) {
        failRead(Path, IDString + " : Default value has wrong type.");
        return false;
    }
    const TRegValue *stored = doc->findValue(key, IDString);
    if (stored == nullptr) {
        failRead(Path, IDString + " : value does not exists.");
        return false;
    }
    if (stored->Data.size() > kSettingsValueMaxBytes) {
        // Taken, a file name of megabytes went into the log at every reading.
        const std::string refused = " : a value of " + std::to_string(stored->Data.size()) +
                                    " bytes refused, longer than any setting";
        failRead(Path, IDString + refused + ".");
        LogMessage("Settings store: " + Path + (!Path.empty() && Path.back() == '\\' ? "" : "\\") +
                   IDString + refused + " (" + std::to_string(kSettingsValueMaxBytes) +
                   " bytes at most) -> default kept");
        return false;
    }
    const bool isText = stored->kind == TRegValue::Kind::Text;
    switch (readCode) {
    case varSmallint:
    case varInteger:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: {
        std::int64_t v = 0;
        // Only text values parse: "300" read as varByte parses, then fails the range check below.
        if (!isText || !TryStrToInt64(stored->Data, v)) {
            failRead(Path, IDString + " : Failed to read.");
            return false;
        }
        if (!fitsIntegerCode(v, readCode)) {
            failRead(Path, IDString + " : value out of range.");
            return false;
        }
        result = TRegVariant::integer(readCode, v);
        return true;
    }
    case varSingle:
    case varDouble: {
        double v = 0;
        if (!isText || !TryStrToFloat(stored->Data, v)) {
            failRead(Path, IDString + " : Failed to read.");
            return false;
        }
        // A varSingle read keeps the double but refuses a magnitude beyond the largest float.
        if (readCode == varSingle && std::fabs(v) > std::numeric_limits<float>::max()) {
            failRead(Path, IDString + " : value out of range.");
            return false;
        }
        result = TRegVariant::real(readCode, v);
        return true;
    }
    case varDate: {
        double v = 0;
        // A date needs the binary form of exactly 8 bytes holding a finite double.
        if (stored->kind != TRegValue::Kind::Binary || stored->Data.size() != 8 ||
            !std::isfinite(v = bytesDouble(stored->Data))) {
            failRead(Path, IDString + " : Failed to read.");
            return false;
        }
        result = TRegVariant::date(v);
        return true;
    }
    case varBoolean:
        if (!isText) {
            failRead(Path, IDString + " : Failed to read.");
            return false;
        }
        // The comparison is exact: only "Yes" is true, and any other text is false.
        result = TRegVariant::boolean(stored->Data == "Yes");
        return true;
    case varString:
    case varUString:
        if (!isText) {
            failRead(Path, IDString + " : Failed to read.");
            return false;
        }
        // stripEnds drops the first and last character, which are the quotes storedForm adds.
        result = TRegVariant::string(stripEnds(stored->Data), readCode);
        return true;
    case varCurrency:
    case varOleStr:
    case varDispatch:
    case varError:
    case varVariant:
    case varUnknown:
    case varStrArg:
        failRead(Path, IDString + " : Data type not supported !");
        return false;
    case varEmpty:
    case varNull:
        failRead(Path, IDString + " Null or empty Variant !");
        return false;
    default:
        ErrorMessage = "Read register for " + Path + IDString + " has failed !";
        return false;
    }
}

// A default over 255 characters clears Value, and stored text over 255 gives Value the default;
// both return false. 300 two-byte characters, 600 bytes, count as 300 and are too long.
bool TDatabaseRegistry::finishShortString(const std::string &Path, const std::string &IDString,
                                          std::string &Value, const TRegVariant &Default,
                                          const TRegVariant &parsed) {
    if (characterCount(Default.Text) > kShortStringMax) {
        Value.clear();
        ErrorMessage = "Read register for " + Path + IDString + " Default string too long !";
        return false;
    }
    if (characterCount(parsed.Text) > kShortStringMax) {
        Value = Default.Text;
        ErrorMessage = "Read register for " + Path + IDString + " String too long !";
        return false;
    }
    Value = parsed.Text;
    return true;
}

// Returns true without touching the file for codes with no stored form; otherwise it returns the
// result of modify, which is true while the change is queued in a Batch.
bool TDatabaseRegistry::WriteCFGtoRegister(const std::string &Path, const TRegVariant &Value,
                                           const std::string &IDString) {
    TRegValue stored;
    if (!storedForm(Value, stored))
        return true; // a code that writes nothing
    stored.Name = IDString;
    return modify([key = keyPath(Path), stored](TRegDocument &doc) { doc.setValue(key, stored); });
}

// The result of DeleteKeyTree is dropped.
void TDatabaseRegistry::DeleteKey(const std::string &Path) {
    DeleteKeyTree(Path);
}

// An empty section normalises to the base key itself.
bool TDatabaseRegistry::SWKeyExists() {
    return document()->keyExists(keyPath(""));
}

bool TDatabaseRegistry::SubKeyexists(const std::string &SubKey) {
    return document()->keyExists(keyPath(SubKey));
}

// Stores the text as given, with no quotes added, unlike WriteCFGtoRegister.
bool TDatabaseRegistry::WriteText(const std::string &kp, const std::string &name,
                                  const std::string &text) {
    TRegValue value{name, TRegValue::Kind::Text, text};
    return modify([key = keyPath(kp), value](TRegDocument &doc) { doc.setValue(key, value); });
}

bool TDatabaseRegistry::ReadText(const std::string &kp, const std::string &name,
                                 std::string &text) {
    const std::shared_ptr<const TRegDocument> doc = document();
    // Returns Data as stored, so a value written by WriteCFGtoRegister comes back with its quotes.
    const TRegValue *v = doc->findValue(keyPath(kp), name);
    if (v == nullptr || v->kind != TRegValue::Kind::Text)
        return false;
    text = v->Data;
    return true;
}

// A key already absent returns true without a write. Otherwise the deletion runs again on the file
// as read under the lock, and the false result deleteKey may give there is ignored.
bool TDatabaseRegistry::DeleteKeyTree(const std::string &kp) {
    if (!document()->keyExists(keyPath(kp)))
        return true;
    return modify([key = keyPath(kp)](TRegDocument &doc) { doc.deleteKey(key); });
}

// Same pattern as DeleteKeyTree, for one value.
bool TDatabaseRegistry::DeleteValue(const std::string &kp, const std::string &name) {
    if (document()->findValue(keyPath(kp), name) == nullptr)
        return true;
    return modify([key = keyPath(kp), name](TRegDocument &doc) { doc.deleteValue(key, name); });
}

bool TDatabaseRegistry::KeyExists(const std::string &kp) {
    return document()->keyExists(keyPath(kp));
}

// The error of the last failed commit, cleared by each successful one.
std::string TDatabaseRegistry::LastWriteError() const {
    std::lock_guard guard(m_mutex);
    return m_lastWriteError;
}

// Nested batches only raise the depth; the outermost one to finish writes everything queued.
TDatabaseRegistry::Batch::Batch(TDatabaseRegistry &store)
    : m_store(store) {
    std::lock_guard guard(m_store.m_mutex);
    ++m_store.m_batchDepth;
}

// Commits on destruction, where a failed write can only be seen through LastWriteError.
TDatabaseRegistry::Batch::~Batch() {
    commit();
}

bool TDatabaseRegistry::Batch::commit() {
    // exchange makes commit run once, so an explicit commit followed by the destructor lowers the
    // depth only once.
    if (!std::exchange(m_open, false))
        return true;
    std::vector<Change> changes;
    {
        std::lock_guard guard(m_store.m_mutex);
        // An inner batch, or one with nothing queued, returns true without touching the file.
        if (--m_store.m_batchDepth > 0 || m_store.m_pending.empty())
            return true;
        changes.swap(m_store.m_pending);
    }
    // The queue is taken out under the mutex and written outside it, since commit locks the mutex
    // again.
    return m_store.commit(changes);
}

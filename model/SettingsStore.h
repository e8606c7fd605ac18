// The settings store: typed values kept as texts under registry-like keys in a per-user
// REGEDIT4-like file, converted by variant type code; reads and writes never raise.
#pragma once

#include "model/DateTime.h"
#include "model/Errors.h"
#include "model/Records.h"
#include "model/RegistryDocument.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <type_traits>
#include <vector>

// Variant type codes (the platform's numbers) and the short string of this program's own.
constexpr int varEmpty = 0;
constexpr int varNull = 1;
constexpr int varSmallint = 2;
constexpr int varInteger = 3;
constexpr int varSingle = 4;
constexpr int varDouble = 5;
constexpr int varCurrency = 6;
constexpr int varDate = 7;
constexpr int varOleStr = 8;
constexpr int varDispatch = 9;
constexpr int varError = 10;
constexpr int varBoolean = 11;
constexpr int varVariant = 12;
constexpr int varUnknown = 13;
constexpr int varShortInt = 16;
constexpr int varByte = 17;
constexpr int varWord = 18;
constexpr int varLongWord = 19;
constexpr int varInt64 = 20;
constexpr int varStrArg = 72;
constexpr int varString = 256;
constexpr int varUString = 258;
constexpr int varShortString = 30873;

// The store's own failures; raised and caught inside the store only.
class EReadWriteRegister : public Exception {
public:
    using Exception::Exception;
};

// A type code and a value of that type.
struct TRegVariant {
    int VType = varEmpty;
    std::int64_t Int = 0; // integer codes
    double Float = 0;     // 4, 5 and 7
    bool Bool = false;    // 11
    std::string Text;     // 256, 258 and 30873

    static TRegVariant integer(int vtype, std::int64_t v) {
        TRegVariant r;
        r.VType = vtype;
        r.Int = v;
        return r;
    }
    static TRegVariant real(int vtype, double v) {
        TRegVariant r;
        r.VType = vtype;
        r.Float = v;
        return r;
    }
    static TRegVariant boolean(bool v) {
        TRegVariant r;
        r.VType = varBoolean;
        r.Bool = v;
        return r;
    }
    static TRegVariant string(std::string v, int vtype = varString) {
        TRegVariant r;
        r.VType = vtype;
        r.Text = std::move(v);
        return r;
    }
    // Stored as the 8-byte binary value, not as text.
    static TRegVariant date(TDateTime v) { return real(varDate, v); }
};

namespace RegDetail {

template <typename T> constexpr int naturalCode() {
    if constexpr (std::is_enum_v<T>) {
        return naturalCode<std::underlying_type_t<T>>();
    } else if constexpr (std::is_same_v<T, bool>) {
        return varBoolean;
    } else if constexpr (std::is_integral_v<T>) {
        static_assert(sizeof(T) < 8 || std::is_signed_v<T>, "no code for unsigned 64-bit");
        if constexpr (sizeof(T) == 1)
            return std::is_signed_v<T> ? varShortInt : varByte;
        else if constexpr (sizeof(T) == 2)
            return std::is_signed_v<T> ? varSmallint : varWord;
        else if constexpr (sizeof(T) == 4)
            return std::is_signed_v<T> ? varInteger : varLongWord;
        else
            return varInt64;
    } else if constexpr (std::is_same_v<T, float>) {
        return varSingle;
    } else if constexpr (std::is_same_v<T, double>) {
        return varDouble;
    } else {
        static_assert(std::is_same_v<T, std::string>, "no variant type code for this type");
        return varString;
    }
}

constexpr bool isIntegerCode(int code) {
    return code == varSmallint || code == varInteger || code == varShortInt || code == varByte ||
           code == varWord || code == varLongWord || code == varInt64;
}

// Why a parsed value could not go into the caller's variable.
enum class Fit { Ok, WrongKind, OutOfRange };

struct Range {
    bool active = false;
    std::int64_t min = 0, max = 0;
};

// The members of the program's enumerations: a stored number outside them is a failed read,
// whichever way the value is read.
template <typename T> constexpr Range enumRange(const T *) {
    return {};
}
constexpr Range enumRange(const TlogVerbose *) {
    return {true, LogBasic, LogExpert};
}
constexpr Range enumRange(const TFileVersionDataCS *) {
    return {true, VavuvArezov_NOFile, VavuvArezovII_File};
}
constexpr Range enumRange(const TTypeDataGraph *) {
    return {true, Lighdata, HeatData};
}

template <typename T> Fit assign(const TRegVariant &v, T &out, Range range) {
    if constexpr (std::is_same_v<T, std::string>) {
        if (v.VType != varString && v.VType != varUString && v.VType != varShortString)
            return Fit::WrongKind;
        out = v.Text;
        return Fit::Ok;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (v.VType != varBoolean)
            return Fit::WrongKind;
        out = v.Bool;
        return Fit::Ok;
    } else if constexpr (std::is_floating_point_v<T>) {
        double x = 0;
        if (v.VType == varSingle || v.VType == varDouble || v.VType == varDate)
            x = v.Float;
        else if (isIntegerCode(v.VType))
            x = static_cast<double>(v.Int);
        else
            return Fit::WrongKind;
        if (x > std::numeric_limits<T>::max() || x < std::numeric_limits<T>::lowest())
            return Fit::OutOfRange;
        out = static_cast<T>(x);
        return Fit::Ok;
    } else {
        // integers and enumerations
        using U = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>,
                                              std::type_identity<T>>::type;
        if (!isIntegerCode(v.VType))
            return Fit::WrongKind;
        const std::int64_t x = v.Int;
        if constexpr (std::is_unsigned_v<U>) {
            if (x < 0 || static_cast<std::uint64_t>(x) > std::numeric_limits<U>::max())
                return Fit::OutOfRange;
        } else {
            if (x < std::numeric_limits<U>::min() || x > std::numeric_limits<U>::max())
                return Fit::OutOfRange;
        }
        if (range.active && (x < range.min || x > range.max))
            return Fit::OutOfRange;
        if constexpr (std::is_enum_v<T>) {
            const Range members = enumRange(static_cast<const T *>(nullptr));
            if (members.active && (x < members.min || x > members.max))
                return Fit::OutOfRange;
        }
        out = static_cast<T>(static_cast<U>(x));
        return Fit::Ok;
    }
}

} // namespace RegDetail

// The variant of a C++ value, by its natural code (an enumeration by its underlying type).
template <typename T> TRegVariant ToRegVariant(const T &value) {
    constexpr int code = RegDetail::naturalCode<T>();
    if constexpr (code == varBoolean)
        return TRegVariant::boolean(value);
    else if constexpr (code == varSingle || code == varDouble)
        return TRegVariant::real(code, value);
    else if constexpr (code == varString)
        return TRegVariant::string(value);
    else
        return TRegVariant::integer(code, static_cast<std::int64_t>(value));
}

// One stored setting: section, value name, the type code it is read with and, for integers
// and enumerations, the range a stored value must lie in (outside: a failed read).
template <typename T> struct TRegSetting {
    std::string_view Section;
    std::string_view Name;
    int Type = RegDetail::naturalCode<T>();
    bool HasRange = false;
    std::int64_t Min = 0;
    std::int64_t Max = 0;

    // The same value name under another section (the graph scale keys are built at run time).
    TRegSetting in(std::string_view section) const {
        TRegSetting copy = *this;
        copy.Section = section;
        return copy;
    }
};

// Where a store keeps its keys.
struct TRegStoreLocation {
    std::string FileName; // empty: the per-user settings file, found at each use
    std::string RootKey = "HKEY_CURRENT_USER";
    std::string BaseKey = "\\Software\\Brumacast";
    int FileMode = 0600;
};

// $XDG_CONFIG_HOME/Brumacast/Brumacast.reg (~/.config when the variable is unset or relative).
std::string PerUserSettingsFileName();

// A real settings file holds a few kilobytes; a larger one than this is no settings file (and
// reading it whole would hold the start).
constexpr std::size_t kSettingsFileMaxBytes = 16u << 20;
// The longest stored value a read takes: sixteen times the longest path the system accepts,
// far beyond any setting (a file name, a host name, a number). A longer one is refused, with its
// default kept and a line in the log.
constexpr std::size_t kSettingsValueMaxBytes = 64u << 10;

class TDatabaseRegistry {
public:
    TDatabaseRegistry();
    explicit TDatabaseRegistry(TRegStoreLocation location);
    TDatabaseRegistry(const TDatabaseRegistry &) = delete;
    TDatabaseRegistry &operator=(const TDatabaseRegistry &) = delete;

    std::string FileName() const;

    // The message of the last failed read; empty until a read fails.
    std::string ErrorMessage;

    // Reads the setting into `value` by its type code; on any failure (missing, unreadable, of
    // the wrong kind or outside the entry's range) `value` keeps its content, which is the
    // default, ErrorMessage says why and the result is false. The one way a setting is read:
    // section, name, code and range come from the entry (RegistryKeys.h), never from the caller.
    template <typename T> bool read(const TRegSetting<T> &setting, T &value) {
        return readInto(std::string(setting.Section), std::string(setting.Name), value,
                        defaultFor(value, setting.Type), setting.Type,
                        RegDetail::Range{setting.HasRange, setting.Min, setting.Max});
    }
    // Writes the value as text in its own width (a date entry as the 8-byte binary value). False
    // when the file could not be written: the failure is logged, the file stays as it was and
    // LastWriteError() says why. Inside a Batch the write is only noted and returns true.
    template <typename T> bool write(const TRegSetting<T> &setting, const T &value) {
        TRegVariant v = ToRegVariant(value);
        if constexpr (std::is_floating_point_v<T>) {
            if (setting.Type == varDate)
                v = TRegVariant::date(value);
        }
        return WriteCFGtoRegister(std::string(setting.Section), v, std::string(setting.Name));
    }

    void DeleteKey(const std::string &Path);
    bool SWKeyExists();
    bool SubKeyexists(const std::string &SubKey);

    // Plain text values (no added quotes), for class-registry entries; paths lie below the base
    // key, an empty name is the key's default value. Writes return false on failure and keep
    // the reason in LastWriteError().
    bool WriteText(const std::string &keyPath, const std::string &name, const std::string &text);
    bool ReadText(const std::string &keyPath, const std::string &name, std::string &text);
    bool DeleteKeyTree(const std::string &keyPath);
    bool DeleteValue(const std::string &keyPath, const std::string &name);
    bool KeyExists(const std::string &keyPath);
    std::string LastWriteError() const;

    // Groups the writes made while it lives into one update of the file, made by commit() or,
    // when nobody called it, at its end.
    class Batch {
    public:
        explicit Batch(TDatabaseRegistry &store);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
        // Writes what was noted (the outermost batch only); false when the file could not be
        // written, with LastWriteError() saying why.
        bool commit();

    private:
        TDatabaseRegistry &m_store;
        bool m_open = true;
    };

private:
    using Change = std::function<void(TRegDocument &)>;

    // Writes the value as text by its type code under base key + Path; false when the file
    // could not be written (logged, the file left as it was).
    bool WriteCFGtoRegister(const std::string &Path, const TRegVariant &Value,
                            const std::string &IDString);

    template <typename T> static TRegVariant defaultFor(const T &value, int code) {
        TRegVariant def = ToRegVariant(value);
        if (code == varDate && def.VType == varDouble)
            def.VType = varDate;
        return def;
    }

    // Steps of a read up to the typed value of the code; false with ErrorMessage set.
    bool readVariant(const std::string &Path, const std::string &IDString, int code,
                     const TRegVariant &Default, TRegVariant &result);
    void failRead(const std::string &Path, const std::string &inner);

    template <typename T>
    bool readInto(const std::string &Path, const std::string &IDString, T &Value,
                  const TRegVariant &Default, int TypeVar, RegDetail::Range range) {
        TRegVariant parsed;
        if (!readVariant(Path, IDString, TypeVar, Default, parsed))
            return false;
        if constexpr (std::is_same_v<T, std::string>) {
            if (TypeVar == varShortString)
                return finishShortString(Path, IDString, Value, Default, parsed);
        }
        switch (RegDetail::assign(parsed, Value, range)) {
        case RegDetail::Fit::Ok:
            return true;
        case RegDetail::Fit::WrongKind:
            failRead(Path, IDString + " : Failed to read.");
            return false;
        case RegDetail::Fit::OutOfRange:
            failRead(Path, IDString + " : value out of range.");
            return false;
        }
        return false;
    }
    bool finishShortString(const std::string &Path, const std::string &IDString, std::string &Value,
                           const TRegVariant &Default, const TRegVariant &parsed);

    std::string keyPath(const std::string &section) const;
    // The file as it is now (read again only when it changed), with the pending writes of a
    // batch applied. Anything but a regular file of at most kSettingsFileMaxBytes reads as an
    // empty store, said once in the log.
    std::shared_ptr<const TRegDocument> document();
    bool modify(Change change);
    bool commit(const std::vector<Change> &changes);
    // Under the file's lock: the file as it is now, taken from the cache when unchanged since it
    // was read, and its text in `text`; raises when it cannot be read (it must then not be
    // replaced).
    TRegDocument currentDocument(const std::string &name, std::string &text);

    // What the file was when it was read: its name, identity and time stamp.
    struct FileStamp {
        std::string name;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = -1;
        std::int64_t mtimeNs = -1;
        bool operator==(const FileStamp &) const = default;
    };
    // The file's stamp now; none when there is no file.
    static std::optional<FileStamp> stampOf(const std::string &name);

    TRegStoreLocation m_location;
    mutable std::mutex m_mutex;
    // The file as last read or written, recognised by its stamp; an empty store for a file
    // that was refused (which no write may then replace).
    std::shared_ptr<TRegDocument> m_cache = std::make_shared<TRegDocument>();
    std::string m_cacheText; // the file's text the cache was read from or written as
    FileStamp m_cacheStamp;
    bool m_cacheRefused = false;
    std::string m_lastWriteError;
    int m_batchDepth = 0;
    std::vector<Change> m_pending;
};

// The program's one settings store, on the per-user file.
extern TDatabaseRegistry DatabaseRegistry;

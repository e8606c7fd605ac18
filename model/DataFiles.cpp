#include "model/DataFiles.h"

#include "model/InterfaceText.h"

#include "model/AtomicFile.h"
#include "model/DataRecordCodec.h"
#include "model/Errors.h"
#include "model/Folders.h"
#include "model/HistoryOrder.h"
#include "model/Locks.h"
#include "model/Log.h"
#include "model/NumberText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// Months as MonthIndex counts them, so month arithmetic crosses years.
using MonthKey = std::int64_t;

// Every month of years 1 to 9999: a wider span can only come from a wrong date.
constexpr Cardinal kMaxMonths = 9999 * 12;

int yearOf(MonthKey key) {
    return static_cast<int>(key / 12);
}
int monthOf(MonthKey key) {
    return static_cast<int>(key % 12) + 1;
}

// A month whose points are now in its file is unmarked, unless a point came since its mark was
// taken (`taken`: the marks as they stood then).
void MarkSaved(TTDataStation &data, const std::map<MonthKey, std::uint64_t> &taken, MonthKey key) {
    const auto then = taken.find(key);
    if (then == taken.end())
        return;
    std::lock_guard dataLock(data.Lock);
    const auto now = data.UnsavedMonths.find(key);
    if (now != data.UnsavedMonths.end() && now->second == then->second)
        data.UnsavedMonths.erase(now);
}

// The month of one point after another; a run of points of one month skips the calendar.
class PointMonth {
public:
    bool of(TDateTime date, MonthKey &key) {
        // Before 1899-12-30 the time of day counts away from the day: no shortcut there.
        if (date >= m_from && date < m_to && date >= 0) {
            key = m_key;
            return true;
        }
        if (!MonthIndexOf(date, key))
            return false;
        m_key = key;
        const int year = yearOf(key), month = monthOf(key);
        // Inner bounds, clear of the millisecond rounding at midnight.
        m_from = EncodeDate(year, month, 1) + 0.001;
        m_to = EncodeDate(year, month, DaysInMonth(year, month)) + 1 - 0.001;
        return true;
    }

private:
    MonthKey m_key = 0;
    TDateTime m_from = 1, m_to = 0;
};

MonthKey monthKeyOrRaise(TDateTime date) {
    MonthKey key = 0;
    if (!MonthIndexOf(date, key))
        throw ERangeError("Invalid date-time value");
    return key;
}

std::string fileNameOf(const std::string &Dir, MonthKey key) {
    return DataFileName(Dir, yearOf(key), monthOf(key));
}

// The 74-byte image orders and compares points exactly, NaN fields included.
using Image = std::array<std::uint8_t, kDataRecordSize>;
Image imageOf(const TcapteursInfos &p) {
    Image image{};
    EncodeDataRecord(p, DataRecordBytes(image.data(), image.size()));
    return image;
}

// A time to sort by: a point without a usable date goes last.
double sortTime(const TcapteursInfos &p) {
    return std::isnan(p.DateSysteme) ? std::numeric_limits<double>::infinity() : p.DateSysteme;
}

// Time order; points of the same time ordered by their bytes, so duplicates end up side by side.
bool pointLess(const TcapteursInfos *x, const TcapteursInfos *y) {
    const double tx = sortTime(*x), ty = sortTime(*y);
    if (tx != ty)
        return tx < ty;
    return imageOf(*x) < imageOf(*y);
}

std::vector<const TcapteursInfos *> sortedPointers(const std::vector<TcapteursInfos> &points) {
    std::vector<const TcapteursInfos *> out;
    out.reserve(points.size());
    for (const TcapteursInfos &p : points)
        out.push_back(&p);
    if (!std::is_sorted(out.begin(), out.end(), pointLess))
        std::sort(out.begin(), out.end(), pointLess);
    return out;
}

struct Merged {
    std::vector<TcapteursInfos> points; // in time order, exact duplicates dropped
    bool fileWithinMemory = true;       // every point of the file is also in memory
    bool memoryWithinFile = true;       // the file already holds every point of memory
};

Merged merge(const std::vector<TcapteursInfos> &file, const std::vector<TcapteursInfos> &memory) {
    const auto a = sortedPointers(file), b = sortedPointers(memory);
    Merged m;
    m.points.reserve(a.size() + b.size());
    Image last{};
    bool any = false;
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        const bool fromFile = j == b.size() || (i < a.size() && !pointLess(b[j], a[i]));
        const bool fromMemory = i == a.size() || (j < b.size() && !pointLess(a[i], b[j]));
        const TcapteursInfos *next = fromFile ? a[i] : b[j];
        i += fromFile;
        j += fromMemory;
        const Image image = imageOf(*next);
        if (any && image == last)
            continue; // an exact duplicate of the point just taken
        last = image;
        any = true;
        m.points.push_back(*next);
        if (!fromMemory)
            m.fileWithinMemory = false;
        if (!fromFile)
            m.memoryWithinFile = false;
    }
    return m;
}

void logDamage(const std::string &name, std::size_t size, const DataFileLayout &d) {
    LogMessage(Format("%s is damaged: %u points declared, %d bytes, %d whole points read", name,
                      d.DeclaredCount, static_cast<long long>(size),
                      static_cast<long long>(d.DeclaredRecords())));
}

std::string formatError(const std::string &name) {
    return name + TrText("Messages", " n'a pas le bon format !");
}

// A year of history is tens of megabytes: large pages spare most of the page faults of the
// first filling of a new array. Only advice: nothing changes where the kernel does not follow it.
template <typename T> void adviseLargePages(std::vector<T> &array) {
    constexpr std::uintptr_t kLarge = 2u << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(array.data());
    const std::uintptr_t end = begin + array.capacity() * sizeof(T);
    const std::uintptr_t alignedBegin = (begin + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t alignedEnd = end & ~(kLarge - 1);
    if (alignedEnd > alignedBegin)
        ::madvise(reinterpret_cast<void *>(alignedBegin), alignedEnd - alignedBegin, MADV_HUGEPAGE);
}

// What a record past a file's declared count may give back: a point dated inside the file's
// month with every value finite. Anything else there is what a crash or a foreign write left.
bool soundValuesOf(const TcapteursInfos &p) {
    for (float value : {p.ValueSkyVolts, p.ValueSkyDeg, p.ValueCanVolts, p.ValueCanDeg,
                        p.ValueTempDeg, p.ValueTempFceDeg, p.DeltaTempDeg, p.Humidity, p.DewPoint,
                        p.WindSpeedMax_ms, p.DirSpeedMax_deg, p.PowerVolts})
        if (!std::isfinite(value))
            return false;
    return std::isfinite(p.Lumex);
}
bool soundPointOf(const TcapteursInfos &p, MonthKey key, PointMonth &month) {
    MonthKey pointKey = 0;
    return month.of(p.DateSysteme, pointKey) && pointKey == key && soundValuesOf(p);
}

// The file is already kept under base or a numbered name after it (an earlier start linked it
// there, or kept a copy): the same file, or one of the same size that starts with `head`.
bool keptAlready(const std::string &name, std::span<const std::uint8_t> head,
                 const std::string &base) {
    struct stat original {};
    if (::stat(name.c_str(), &original) != 0)
        return false;
    std::vector<std::uint8_t> kept;
    for (int n = 0;; ++n) {
        const std::string candidate = NumberedName(base, n);
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0)
            return false; // the names are taken in turn: none further
        if (!S_ISREG(st.st_mode))
            continue;
        if (st.st_dev == original.st_dev && st.st_ino == original.st_ino)
            return true;
        if (st.st_size != original.st_size)
            continue;
        try {
            ReadFileHead(candidate, head.size(), kept);
        } catch (const Exception &) {
            continue;
        }
        if (std::equal(kept.begin(), kept.end(), head.begin(), head.end()))
            return true;
    }
}

// The file a month's name leads to: a link of the user's to a file on another disk is followed,
// so that what is set aside stays on that disk beside the file (a second name there needs no
// room) and the link stays for the month's save. The name itself when the save would refuse
// the link anyway.
std::string fileBehind(const std::string &name) {
    try {
        return WriteTarget(name);
    } catch (const EInOutError &) {
        return name;
    }
}

// Bytes past a file's declared records that gave no point, or past the most a month's file can
// hold, stay out of the history; the file as it was is kept aside once under a ".damaged" name,
// so nothing is thrown away unseen. A second name for the file (no room needed, the file keeps
// its own name until the save replaces it), or where the file system has no links, the file
// itself moved there (the save then writes the month from memory). Raises EInOutError when
// neither can be done: the month must then not be written, or the tail would go with it.
void keepTailAside(const std::string &name, std::span<const std::uint8_t> bytes,
                   const LoadedDataFile &file) {
    const std::string keptFile = fileBehind(name);
    const std::string base = keptFile + ".damaged";
    if (keptAlready(name, bytes, base))
        return;
    const std::string what =
        file.Oversized
            ? Format("%s is larger than a month's file can be, only its first %d bytes read, "
                     "%d point(s) of its month taken back past its %u declared points",
                     name, static_cast<long long>(bytes.size()),
                     static_cast<long long>(file.Recovered), file.DeclaredCount)
            : Format("%s has %d bytes past its %u declared points, %d point(s) of its month "
                     "taken back",
                     name,
                     static_cast<long long>(bytes.size() - kDataFileHeaderSize -
                                            kDataRecordSize * file.DeclaredRecords),
                     file.DeclaredCount, static_cast<long long>(file.Recovered));
    std::string aside;
    try {
        try {
            aside = LinkUnderFreeName(keptFile, base);
        } catch (const EInOutError &linkError) {
            LogMessage(linkError.Message());
            aside = RenameToFreeName(keptFile, base);
        }
        LogMessage(what + " -> kept as " + aside);
    } catch (const EInOutError &e) {
        LogMessage(what + " -> not kept aside : " + e.Message());
        throw EInOutError("Cannot keep " + name + " as " + base + " : " + e.Message(),
                          e.ErrorCode());
    }
}

// One monthly file as the loader and the saves take it: its points appended to `points`, those
// of other months apart, no more than a month's file can hold read of it. Raises Exception with
// the format text for a wrong signature, EInOutError when it cannot be read. What lies past its
// count or its bound is for keepTailAside.
LoadedDataFile readMonthFile(const std::string &name, MonthKey key,
                             std::vector<TcapteursInfos> &points,
                             std::vector<std::uint8_t> &bytes) {
    const bool oversized = ReadFileHead(name, kMaxMonthFileBytes, bytes);
    LoadedDataFile file = LoadDataFileImage(name, yearOf(key), monthOf(key), bytes, points);
    if (oversized) {
        file.Oversized = true;
        file.Intact = false;
        file.LeftOut = true;
    }
    return file;
}

// Buffers of earlier saves, kept (up to a bound) so a save does not take fresh memory each time:
// on some machines the first touch of new pages costs more than encoding. Used under
// CS_DataFiles only.
class ImageBuffers {
public:
    // The smallest spare that holds `capacity`; failing that the largest, grown. The current
    // month outgrows every spare at nearly every save: growing one keeps the spares to the
    // images of the last save, where a fresh buffer each time would keep every smaller one
    // (about a kilobyte per stored point until the bound).
    std::vector<std::uint8_t> take(std::size_t capacity) {
        auto best = m_spare.end();
        for (auto it = m_spare.begin(); it != m_spare.end(); ++it)
            if (it->capacity() >= capacity &&
                (best == m_spare.end() || it->capacity() < best->capacity()))
                best = it;
        if (best == m_spare.end())
            best =
                std::max_element(m_spare.begin(), m_spare.end(), [](const auto &a, const auto &b) {
                    return a.capacity() < b.capacity();
                });
        std::vector<std::uint8_t> buffer;
        if (best != m_spare.end()) {
            buffer = std::move(*best);
            m_spare.erase(best);
            buffer.clear();
        }
        buffer.reserve(capacity);
        return buffer;
    }
    void give(std::vector<std::uint8_t> &&buffer) {
        if (keptBytes() + buffer.capacity() <= kMaxKept)
            m_spare.push_back(std::move(buffer));
    }
    std::size_t keptBytes() const {
        std::size_t kept = 0;
        for (const auto &b : m_spare)
            kept += b.capacity();
        return kept;
    }

private:
    static constexpr std::size_t kMaxKept = 16u << 20;
    std::vector<std::vector<std::uint8_t>> m_spare;
};

ImageBuffers &imageBuffers() {
    static ImageBuffers buffers;
    return buffers;
}

// One month as the file it becomes: header and records.
struct MonthImage {
    std::vector<std::uint8_t> bytes;
    Cardinal count = 0;
    // For a month not held whole, the points themselves (to be merged with its file).
    std::vector<TcapteursInfos> points;

    static MonthImage of(const std::vector<TcapteursInfos> &points) {
        return MonthImage{EncodeDataFile(points), static_cast<Cardinal>(points.size()), {}};
    }
    static MonthImage empty() { return of({}); }
};

std::uint64_t digestOf(std::span<const std::uint8_t> bytes) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

// The file as it is now, with the digest of what was written to it (none for a file read).
MonthFileStamp stampOf(const std::string &name, std::optional<std::uint64_t> digest) {
    MonthFileStamp stamp;
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0)
        return stamp; // Size -1: never matches a file
    stamp.Digest = digest;
    stamp.Size = st.st_size;
    stamp.ModifiedNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.Inode = st.st_ino;
    return stamp;
}

// The file is still what was last written or read, and that is `image`.
bool fileHoldsImage(const std::string &name, const MonthFileStamp &stamp, const MonthImage &image,
                    std::uint64_t digest) {
    if (stampOf(name, stamp.Digest) != stamp)
        return false;
    if (stamp.Digest)
        return *stamp.Digest == digest;
    // Read at start and not written since: its bytes say (the load spares itself the digest),
    // unless its size already does.
    if (static_cast<std::int64_t>(image.bytes.size()) != stamp.Size)
        return false;
    std::vector<std::uint8_t> bytes;
    try {
        ReadWholeFile(name, bytes, image.bytes.size());
    } catch (const Exception &) {
        return false;
    }
    return bytes == image.bytes;
}

// The previous content goes to ".back" (a second name for the file about to be replaced, which
// is never changed in place, or a copy), replaced whole or not at all, and only when it is a
// file: whatever else stands there (a device, a FIFO, a folder) stays, and the month goes
// without its ".back".
void backUp(const std::string &name) {
    const std::string back = name + ".back";
    struct stat st {};
    if (::lstat(back.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        LogMessage(back + " : not a regular file -> no copy kept");
        return;
    }
    // A failed copy leaves the file itself untouched, and the former ".back" too.
    try {
        KeepCopy(name, back, kMaxMonthFileBytes);
    } catch (const std::exception &) {
    }
}

// Writes one month: ".back" of the previous content, then an atomic replacement.
void writeMonthFile(const std::string &name, const MonthImage &image) {
    if (FileExists(name))
        backUp(name);
    LogMessage("Saving -> " + name);
    WriteFileAtomically(name, image.bytes);
    LogMessage(Format("Saved -> %s %u points", name, image.count));
}

// A file that cannot be decoded is never overwritten: it is moved aside, to a name nothing
// stands at (a rename needs no room on the disk).
void setAside(const std::string &name) {
    const std::string file = fileBehind(name);
    const std::string aside = RenameToFreeName(file, file + ".damaged");
    LogMessage(formatError(name) + " -> kept as " + aside);
}

std::string withSlash(const std::string &Dir) {
    return !Dir.empty() && Dir.back() != '/' ? Dir + "/" : Dir;
}

// Parses Dir + "YYYY_MM.bin" back into its month.
bool monthOfFileName(const std::string &Dir, const std::string &name, MonthKey &key) {
    const std::string dir = withSlash(Dir);
    if (name.size() <= dir.size() || name.compare(0, dir.size(), dir) != 0)
        return false;
    const std::string base = name.substr(dir.size());
    const std::size_t sep = base.find('_');
    std::int64_t year = 0, month = 0;
    if (sep == std::string::npos || base.size() != sep + 7 ||
        base.compare(sep + 3, 4, ".bin") != 0 || !TryStrToInt64(base.substr(0, sep), year) ||
        !TryStrToInt64(base.substr(sep + 1, 2), month) || month < 1 || month > 12 || year < 1 ||
        year > 9999)
        return false;
    key = MonthIndex(static_cast<int>(year), static_cast<int>(month));
    return fileNameOf(Dir, key) == name;
}

// Something stands at the name, a link to nothing aside (written over as a missing file would
// be): a file, or what no save may write over (a FIFO, a folder...).
bool entryAt(const std::string &name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 || errno != ENOENT;
}

// The months of a save that could not be written, by file name: each month is saved on its own,
// and the failures are raised together once every other month is written.
class MonthFailures {
public:
    // Runs one month's step; a failure is noted, not raised. False when it failed.
    template <typename Step> bool attempt(const std::string &name, Step &&step) {
        try {
            step();
            return true;
        } catch (const std::exception &e) {
            add(name, e.what());
        }
        return false;
    }
    void add(const std::string &name, const std::string &reason) {
        if (failed(name))
            return;
        LogMessage(name + " not saved -> " + reason);
        // The reason names the file, so the user knows which month.
        m_months.push_back(
            {name, reason.find(name) == std::string::npos ? name + " : " + reason : reason});
    }
    void add(const EMonthsNotSaved &e) {
        for (const EMonthsNotSaved::Month &month : e.Months())
            if (!failed(month.FileName))
                m_months.push_back(month);
    }
    bool failed(const std::string &name) const {
        return std::any_of(m_months.begin(), m_months.end(),
                           [&](const EMonthsNotSaved::Month &m) { return m.FileName == name; });
    }
    void raiseIfAny() const {
        if (!m_months.empty())
            throw EMonthsNotSaved(m_months);
    }

private:
    std::vector<EMonthsNotSaved::Month> m_months;
};

// A month's file as a save found it, for a month not held whole.
struct MonthOnDisk {
    bool exists = false;
    bool readable = true; // false: not a data file, set aside before the month is written
    bool intact = true;
    std::vector<TcapteursInfos> own;    // its points of its own month, or of no month at all
    std::vector<TcapteursInfos> others; // its points of other months, still in it
};

// The months of one save, between the pass that finds them and the pass that writes them.
class MonthSave {
public:
    // editOthers: an edit of the history just made, made to the points of other months found
    // in a file too, so that what it took out or changed does not come back from there.
    MonthSave(const std::string &Dir, TTDataStation &Data, MonthKey oldest, MonthKey newest,
              std::function<void(std::vector<TcapteursInfos> &)> editOthers = {})
        : m_dir(Dir)
        , m_data(Data)
        , m_oldest(oldest)
        , m_newest(newest)
        , m_editOthers(std::move(editOthers)) {}

    // Runs under CS_DataFiles. Each month is written on its own, newest first: one that cannot
    // be read, set aside or written keeps none of the others from being written, and stays
    // marked for the next save. Raises EMonthsNotSaved naming those months afterwards.
    void run() {
        if (!findMonths())
            return;
        try {
            ForceDirectories(m_dir);
        } catch (const EInOutError &e) {
            for (const auto &[key, image] : m_images)
                m_failures.add(fileNameOf(m_dir, key), e.Message());
            m_failures.raiseIfAny();
        }
        readFilesNotHeldWhole();
        takePoints();
        // A file holding points of other months keeps them until each is safely in its own
        // month's file: written in its turn with them, and without them once those months are.
        for (auto &entry : m_images) {
            const MonthKey key = entry.first;
            MonthImage &image = entry.second;
            attempt(key, [&] {
                if (m_shedding.count(key) != 0)
                    writeKeepingOtherMonths(key);
                else
                    writeMonth(key, image);
            });
        }
        for (MonthKey key : m_shedding)
            if (othersSaved(key))
                attempt(key, [&] { writeMonth(key, m_images[key]); });
        m_failures.raiseIfAny();
    }

private:
    bool inWindow(MonthKey key) const { return key >= m_oldest && key <= m_newest; }
    bool heldWhole(MonthKey key) const { return m_whole.count(fileNameOf(m_dir, key)) != 0; }
    bool failed(MonthKey key) const { return m_failures.failed(fileNameOf(m_dir, key)); }
    template <typename Step> void attempt(MonthKey key, Step &&step) {
        if (!failed(key))
            m_failures.attempt(fileNameOf(m_dir, key), step);
    }
    // Every month the points of other months found in this month's file belong to is saved.
    bool othersSaved(MonthKey key) const {
        if (failed(key))
            return false;
        const auto months = m_strayMonths.find(key);
        return months == m_strayMonths.end() ||
               std::none_of(months->second.begin(), months->second.end(),
                            [&](MonthKey other) { return failed(other); });
    }

    // The months of the window that hold points or were held whole, and every month holding a
    // point not saved yet, whatever the clock says.
    bool findMonths() {
        std::lock_guard dataLock(m_data.Lock);
        if (m_data.Points.empty()) {
            // Emptied at shutdown (never wipe the files), or every point deleted by an edit,
            // which wrote its months itself: nothing is left to save.
            m_data.UnsavedMonths.clear();
            return false;
        }
        std::set<MonthKey> unsaved;
        for (const auto &[key, change] : m_data.UnsavedMonths)
            unsaved.insert(key);
        PointMonth month;
        MonthKey last = -1;
        for (const TcapteursInfos &p : m_data.Points) {
            MonthKey key = 0;
            if (!month.of(p.DateSysteme, key) || key == last)
                continue;
            last = key;
            if (inWindow(key))
                m_images[key];
        }
        for (MonthKey key : unsaved)
            m_images[key];
        m_whole = m_data.WholeMonthFiles;
        for (const std::string &name : m_whole) {
            MonthKey key = 0;
            if (monthOfFileName(m_dir, name, key) && inWindow(key))
                m_images[key]; // held whole: written with no point if it holds none now
        }
        return true;
    }

    // The files of the months not held whole are read before the points are taken: a point of
    // another month found in one joins the history (once), and its month is saved too.
    void readFilesNotHeldWhole() {
        std::vector<MonthKey> toRead;
        for (const auto &[key, image] : m_images)
            toRead.push_back(key);
        std::vector<std::uint8_t> bytes;
        while (!toRead.empty()) {
            const MonthKey key = toRead.back();
            toRead.pop_back();
            if (heldWhole(key) || m_onDisk.count(key) != 0)
                continue;
            MonthOnDisk &disk = m_onDisk[key];
            const std::string name = fileNameOf(m_dir, key);
            disk.exists = entryAt(name);
            if (!disk.exists)
                continue;
            try {
                LoadedDataFile file = readMonthFile(name, key, disk.own, bytes);
                if (file.LeftOut)
                    keepTailAside(name, bytes, file);
                disk.intact = file.Intact;
                disk.others = std::move(file.OtherMonths);
            } catch (const EInOutError &e) {
                // Unreadable for now: nothing is written over what it holds.
                m_failures.add(name, e.Message());
                disk.own.clear();
                continue;
            } catch (const Exception &) {
                disk.readable = false;
                disk.own.clear();
                continue;
            }
            if (disk.others.empty())
                continue;
            LogMessage(Format("%s holds %d point(s) of other months: each goes to its own month",
                              name, static_cast<long long>(disk.others.size())));
            m_shedding.insert(key);
            std::vector<TcapteursInfos> joining = disk.others;
            if (m_editOthers)
                m_editOthers(joining);
            MergeIntoHistory(m_data, joining);
            PointMonth month;
            for (const TcapteursInfos &p : disk.others) {
                MonthKey other = 0;
                if (!month.of(p.DateSysteme, other))
                    continue;
                m_strayMonths[key].insert(other);
                if (m_images.count(other) == 0) {
                    m_images[other];
                    toRead.push_back(other);
                }
            }
        }
    }

    // The points of the months to write as they are now, encoded straight into the file images
    // of the months held whole (later appends go next time); the lock is held for this pass.
    void takePoints() {
        std::lock_guard dataLock(m_data.Lock);
        m_whole = m_data.WholeMonthFiles;
        m_stamps = m_data.MonthFileStamps;
        m_unsaved = m_data.UnsavedMonths;
        PointMonth month;
        MonthImage *current = nullptr;
        MonthKey currentKey = -1;
        const auto imageOfMonth = [&](MonthKey key) {
            if (key != currentKey) {
                auto it = m_images.find(key);
                current = it == m_images.end() ? nullptr : &it->second;
                currentKey = key;
            }
            return current;
        };
        for (const TcapteursInfos &p : m_data.Points) {
            MonthKey key = 0;
            if (month.of(p.DateSysteme, key))
                if (MonthImage *image = imageOfMonth(key))
                    ++image->count;
        }
        for (auto &[key, image] : m_images) {
            if (heldWhole(key)) {
                image.bytes =
                    imageBuffers().take(kDataFileHeaderSize + kDataRecordSize * image.count);
                image.bytes.resize(kDataFileHeaderSize);
            } else {
                image.points.reserve(image.count);
            }
        }
        std::uint8_t record[kDataRecordSize];
        for (const TcapteursInfos &p : m_data.Points) {
            MonthKey key = 0;
            if (!month.of(p.DateSysteme, key))
                continue;
            MonthImage *image = imageOfMonth(key);
            if (image == nullptr)
                continue;
            if (!image->bytes.empty()) {
                EncodeDataRecord(p, DataRecordBytes(record, kDataRecordSize));
                image->bytes.insert(image->bytes.end(), record, record + kDataRecordSize);
            } else {
                image->points.push_back(p);
            }
        }
        for (auto &[key, image] : m_images)
            if (heldWhole(key))
                EncodeDataFileHeader(image.count, std::span<std::uint8_t, kDataFileHeaderSize>(
                                                      image.bytes.data(), kDataFileHeaderSize));
    }

    void writeMonth(MonthKey key, MonthImage &image) {
        const std::string name = fileNameOf(m_dir, key);
        if (heldWhole(key)) {
            writeHeldWhole(name, image);
            imageBuffers().give(std::move(image.bytes));
            saved(key);
            return;
        }
        const MonthOnDisk &disk = m_onDisk[key];
        bool becomesWhole = true;
        if (!disk.exists) {
            if (image.count != 0)
                writeMonthFile(name, MonthImage::of(image.points));
        } else if (!disk.readable) {
            setAside(name);
            writeMonthFile(name, MonthImage::of(image.points));
        } else {
            Merged merged = merge(disk.own, image.points);
            LogMessage(Format("Merging -> %s %d points on file, %u in memory", name,
                              static_cast<long long>(disk.own.size()), image.count));
            // A damaged file is repaired, and points of other months leave it.
            if (!merged.memoryWithinFile || !disk.intact || !disk.others.empty())
                writeMonthFile(name, MonthImage::of(merged.points));
            becomesWhole = merged.fileWithinMemory;
        }
        if (becomesWhole && (disk.exists || image.count != 0)) {
            std::lock_guard dataLock(m_data.Lock);
            m_data.WholeMonthFiles.insert(name);
        }
        saved(key);
    }

    // A month neither changed in memory nor on disk since it was last written or read (the
    // previous month, mostly) is not written again.
    void writeHeldWhole(const std::string &name, const MonthImage &image) {
        const std::uint64_t digest = digestOf(image.bytes);
        const auto stamp = m_stamps.find(name);
        if (stamp != m_stamps.end() && fileHoldsImage(name, stamp->second, image, digest)) {
            if (!stamp->second.Digest) {
                // Its bytes were compared: the next saves compare digests, and read it no more.
                std::lock_guard dataLock(m_data.Lock);
                const auto now = m_data.MonthFileStamps.find(name);
                if (now != m_data.MonthFileStamps.end() && now->second == stamp->second)
                    now->second.Digest = digest;
            }
            return;
        }
        if (image.count == 0 && !FileExists(name))
            return;
        writeMonthFile(name, image);
        const MonthFileStamp written = stampOf(name, digest);
        std::lock_guard dataLock(m_data.Lock);
        if (m_data.WholeMonthFiles.count(name) != 0)
            m_data.MonthFileStamps[name] = written;
    }

    // The month's points of memory join its file, which keeps the points of other months it
    // holds; nothing is written when it holds them all already.
    void writeKeepingOtherMonths(MonthKey key) {
        const MonthOnDisk &disk = m_onDisk[key];
        std::vector<TcapteursInfos> onDisk = disk.own;
        onDisk.insert(onDisk.end(), disk.others.begin(), disk.others.end());
        const Merged merged = merge(onDisk, m_images[key].points);
        if (!merged.memoryWithinFile || !disk.intact)
            writeMonthFile(fileNameOf(m_dir, key), MonthImage::of(merged.points));
    }

    // The month's points are in its file.
    void saved(MonthKey key) { MarkSaved(m_data, m_unsaved, key); }

    const std::string &m_dir;
    TTDataStation &m_data;
    const MonthKey m_oldest, m_newest;
    const std::function<void(std::vector<TcapteursInfos> &)> m_editOthers;
    std::map<MonthKey, MonthImage, std::greater<>> m_images;
    std::set<std::string> m_whole;
    std::map<std::string, MonthFileStamp> m_stamps;
    std::map<MonthKey, std::uint64_t> m_unsaved;
    std::map<MonthKey, MonthOnDisk> m_onDisk;
    std::set<MonthKey, std::greater<>> m_shedding;
    std::map<MonthKey, std::set<MonthKey>> m_strayMonths; // of a shedding month's file
    MonthFailures m_failures;
};

// Writes the months of the window [oldest, newest] (none when oldest > newest) and every month
// holding points not saved yet.
void saveMonths(const std::string &Dir, Cardinal NbMonths, TTDataStation &Data, MonthKey newest) {
    PumpingLock filesLock(CS_DataFiles);
    if (!filesLock) {
        // Called from an event handled while this thread's own save waits: that save goes on,
        // this one is redone at the next save.
        LogMessage("Data files busy, save skipped");
        return;
    }
    const MonthKey oldest = newest - static_cast<MonthKey>(std::min(NbMonths, kMaxMonths)) + 1;
    MonthSave(Dir, Data, oldest, newest).run();
}

bool deleteAndLog(const std::string &name) {
    bool ok = ::unlink(name.c_str()) == 0;
    LogMessage(name + (ok ? " -> deleted !" : " -> delete FAILED !"));
    return ok;
}

// The records of "Data.bin" past its declared count come back only as sound points of the
// months it covers: from that of its earliest point to the current one.
std::vector<TcapteursInfos> pastCountOfDataBin(const std::string &name,
                                               const DecodedDataFile &decoded, TDateTime Today) {
    const MonthKey newest = monthKeyOrRaise(Today);
    MonthKey oldest = newest;
    PointMonth month;
    for (const TcapteursInfos &p : decoded.Points) {
        MonthKey key = 0;
        if (month.of(p.DateSysteme, key))
            oldest = std::min(oldest, key);
    }
    std::vector<TcapteursInfos> sound;
    for (const TcapteursInfos &p : decoded.PastDeclared) {
        MonthKey key = 0;
        if (month.of(p.DateSysteme, key) && key >= oldest && key <= newest && soundValuesOf(p))
            sound.push_back(p);
    }
    LogMessage(Format("%s has %d whole record(s) past its %u declared points, %d taken back", name,
                      static_cast<long long>(decoded.PastDeclared.size()), decoded.DeclaredCount,
                      static_cast<long long>(sound.size())));
    return sound;
}

// "Data.bin" held every point of older versions in one file: years of readings at one a minute
// are a few hundred megabytes. A larger file is refused (and stays where it is).
constexpr std::size_t kMaxDataBinBytes = std::size_t{512} << 20;

void convertDataBin(const std::string &Dir, TTDataStation &Data, TDateTime Today) {
    const std::string name = AppPath + "Data.bin";
    const std::vector<std::uint8_t> bytes = ReadWholeFile(name, kMaxDataBinBytes);
    DecodedDataFile decoded = DecodeDataFile(bytes);
    if (!decoded.SignatureOk)
        throw Exception(formatError(name));
    if (!decoded.Intact())
        logDamage(name, bytes.size(), decoded);
    const bool pastCount = decoded.BytesPastCount();
    const std::vector<TcapteursInfos> sound =
        pastCount ? pastCountOfDataBin(name, decoded, Today) : std::vector<TcapteursInfos>{};
    std::vector<TcapteursInfos> points = std::move(decoded.Points);
    points.insert(points.end(), sound.begin(), sound.end());
    {
        std::lock_guard dataLock(Data.Lock);
        Data.Points = std::move(points);
        Data.WholeMonthFiles.clear();
        Data.MonthFileStamps.clear();
    }
    const Cardinal discarded = CheckChronology(Data);
    TDateTime first = 0, last = 0;
    bool any = false;
    {
        std::lock_guard dataLock(Data.Lock);
        if (!Data.Points.empty()) {
            any = true;
            first = Data.Points.front().DateSysteme;
            last = Data.Points.back().DateSysteme;
        }
    }
    // Every converted point reaches its monthly file before "Data.bin" goes.
    if (any)
        SaveDataFiles(Dir, MonthsSpanned(FirstDate{first}, LastDate{last}), Data, LastDate{last});
    if (discarded == 0 && !pastCount) {
        deleteAndLog(name);
        deleteAndLog(name + ".back");
        return;
    }
    // The discarded points, and whatever lay past the count, live on only in "Data.bin": keep
    // it, out of the way of the next start and of a copy kept before.
    try {
        const std::string kept = RenameToFreeName(name, name + ".kept");
        LogMessage(Format("%s -> kept as %s (%u points discarded%s)", name, kept, discarded,
                          pastCount ? std::string(", bytes past its count") : std::string()));
    } catch (const EInOutError &e) {
        LogMessage(name + " -> rename FAILED : " + e.Message());
    }
}

} // namespace

namespace {
std::string monthsText(const std::vector<EMonthsNotSaved::Month> &months) {
    std::string text;
    for (const EMonthsNotSaved::Month &month : months)
        text += (text.empty() ? "" : " ; ") + month.Reason;
    return text;
}
} // namespace

EMonthsNotSaved::EMonthsNotSaved(std::vector<Month> months)
    : EInOutError(monthsText(months), EIO)
    , m_months(std::move(months)) {}

std::string DataFileName(const std::string &Dir, int year, int month) {
    return withSlash(Dir) + std::to_string(year) + (month < 10 ? "_0" : "_") +
           std::to_string(month) + ".bin";
}

Cardinal MonthsSpanned(FirstDate First, LastDate Last) {
    const MonthKey span = monthKeyOrRaise(Last.Value) - monthKeyOrRaise(First.Value) + 1;
    if (span < 0)
        throw ERangeError();
    return static_cast<Cardinal>(span);
}

Cardinal EepromRecordCount(Cardinal Address) {
    return Address / 17;
}

Cardinal CheckChronology(TTDataStation &Data) {
    // Lines are logged once the history is released: logging from the main thread may process
    // events, and a painting must then be able to read the history.
    std::vector<std::string> lines;
    Cardinal discarded = 0;
    {
        std::lock_guard dataLock(Data.Lock);
        std::vector<TcapteursInfos> &points = Data.Points;
        lines.push_back(Format("Loaded points : %d", static_cast<long long>(points.size())));

        // Longest run that never goes back in time (not necessarily contiguous): patience sorting
        // with upper bounds, so equal times extend it.
        const std::size_t n = points.size();
        std::vector<std::size_t> tails; // index of the last point of the best run of each length
        std::vector<std::ptrdiff_t> prev(n, -1);
        std::vector<bool> usable(n, false);
        for (std::size_t i = 0; i < n; ++i) {
            MonthKey key = 0;
            usable[i] = MonthIndexOf(points[i].DateSysteme, key);
            if (!usable[i])
                continue;
            const double t = points[i].DateSysteme;
            auto pos =
                std::upper_bound(tails.begin(), tails.end(), t, [&](double v, std::size_t idx) {
                    return v < points[idx].DateSysteme;
                });
            if (pos != tails.begin())
                prev[i] = static_cast<std::ptrdiff_t>(*(pos - 1));
            if (pos == tails.end())
                tails.push_back(i);
            else
                *pos = i;
        }
        std::vector<bool> keep(n, false);
        for (std::ptrdiff_t i = tails.empty() ? -1 : static_cast<std::ptrdiff_t>(tails.back());
             i >= 0; i = prev[static_cast<std::size_t>(i)])
            keep[static_cast<std::size_t>(i)] = true;

        std::ptrdiff_t lastKept = -1;
        for (std::size_t i = 0; i < n; ++i) {
            if (keep[i]) {
                lastKept = static_cast<std::ptrdiff_t>(i);
                continue;
            }
            ++discarded;
            if (!usable[i]) {
                lines.push_back(Format("Point #%d has a problem -> invalid date, point discarded !",
                                       static_cast<long long>(i)));
                continue;
            }
            // Name the pair that goes back in time: this point and the kept one before or after it.
            TDateTime next = points[i].DateSysteme, before = next;
            if (lastKept >= 0 && points[static_cast<std::size_t>(lastKept)].DateSysteme > next) {
                before = points[static_cast<std::size_t>(lastKept)].DateSysteme;
            } else {
                std::size_t k = i + 1;
                while (k < n && !keep[k])
                    ++k;
                if (k < n)
                    next = points[k].DateSysteme;
            }
            lines.push_back(
                Format("Point #%d has a problem -> next=%s < prev=%s , point discarded !",
                       static_cast<long long>(i), DateTimeToStr(next), DateTimeToStr(before)));
        }
        if (discarded > 0) {
            std::size_t out = 0;
            for (std::size_t i = 0; i < n; ++i)
                if (keep[i])
                    points[out++] = points[i];
            points.resize(out);
        }
    }
    lines.push_back(Format("Discarded points : %u", discarded));
    for (const std::string &line : lines)
        LogMessage(line);
    return discarded;
}

LoadedDataFile LoadDataFileImage(const std::string &name, int year, int month,
                                 std::span<const std::uint8_t> image,
                                 std::vector<TcapteursInfos> &points) {
    const DataFileLayout layout = DecodeDataFileLayout(image);
    if (!layout.SignatureOk)
        throw Exception(formatError(name));
    LoadedDataFile file;
    file.Intact = layout.Intact();
    file.DeclaredCount = layout.DeclaredCount;
    file.DeclaredRecords = layout.DeclaredRecords();
    if (!file.Intact)
        logDamage(name, image.size(), layout);
    const MonthKey key = MonthIndex(year, month);
    // Sized from the bytes present, never from the declared count.
    if (points.capacity() < points.size() + file.DeclaredRecords)
        points.reserve(std::max(points.size() + file.DeclaredRecords, 2 * points.capacity()));
    // One pass: each record decoded where it is stored, its month and its order checked on the
    // way, so a file in time order (the usual case) needs nothing more.
    PointMonth pointMonth;
    double last = -std::numeric_limits<double>::infinity();
    const auto append = [&](const TcapteursInfos &p) {
        const double time = sortTime(p);
        if (time < last)
            file.InOrder = false;
        last = time;
        points.push_back(p);
    };
    for (std::size_t i = 0; i < file.DeclaredRecords; ++i) {
        const TcapteursInfos p = DecodeDataRecordAt(image, i);
        MonthKey pointKey = 0;
        if (!pointMonth.of(p.DateSysteme, pointKey)) {
            file.OwnMonthOnly = false; // no month to go to: it stays with this file
            append(p);
        } else if (pointKey == key) {
            append(p);
        } else {
            file.OwnMonthOnly = false;
            file.OtherMonths.push_back(p);
        }
    }
    // Past the declared count only a sound point of the month comes back, and once: a tail that
    // repeats records of the file gives nothing more. The records given, by the digest of their
    // image, are gathered at the first sound point there (a tail is mostly zeros or a few).
    std::unordered_multimap<std::uint64_t, std::size_t> given;
    const auto recordImage = [&](std::size_t i) { return imageOf(DecodeDataRecordAt(image, i)); };
    const auto givenBefore = [&](std::size_t index) {
        if (given.empty())
            for (std::size_t i = 0; i < file.DeclaredRecords; ++i)
                given.emplace(digestOf(recordImage(i)), i);
        const Image record = recordImage(index);
        const std::uint64_t digest = digestOf(record);
        const auto [from, to] = given.equal_range(digest);
        for (auto it = from; it != to; ++it)
            if (recordImage(it->second) == record)
                return true;
        given.emplace(digest, index);
        return false;
    };
    for (std::size_t i = file.DeclaredRecords; i < layout.WholeRecords; ++i) {
        ++file.PastCount;
        const TcapteursInfos p = DecodeDataRecordAt(image, i);
        if (!soundPointOf(p, key, pointMonth))
            continue;
        if (givenBefore(i)) {
            ++file.Repeated;
            continue;
        }
        ++file.Recovered;
        append(p);
    }
    file.LeftOut = layout.BytesPastCount() &&
                   (file.Recovered + file.Repeated < file.PastCount || layout.TrailingBytes != 0);
    return file;
}

std::vector<TcapteursInfos> ReadDataFile(const std::string &name) {
    std::vector<std::uint8_t> bytes;
    if (ReadFileHead(name, kMaxMonthFileBytes, bytes))
        LogMessage(name + " is larger than a month's file can be: only its first " +
                   std::to_string(bytes.size()) + " bytes read");
    const DataFileLayout layout = DecodeDataFileLayout(bytes);
    if (!layout.SignatureOk)
        throw Exception(formatError(name));
    if (!layout.Intact())
        logDamage(name, bytes.size(), layout);
    std::vector<TcapteursInfos> points;
    points.reserve(layout.DeclaredRecords());
    for (std::size_t i = 0; i < layout.DeclaredRecords(); ++i)
        points.push_back(DecodeDataRecordAt(bytes, i));
    return points;
}

std::set<std::int64_t> MonthsNotSaved(const TTDataStation &Data) {
    std::lock_guard dataLock(Data.Lock);
    std::set<std::int64_t> months;
    for (const auto &[key, change] : Data.UnsavedMonths)
        months.insert(key);
    return months;
}

std::size_t SaveBuffersKeptBytes() {
    // Not owned only when this thread is inside a save: the buffers are still its own to read.
    PumpingLock filesLock(CS_DataFiles);
    return imageBuffers().keptBytes();
}

void SaveDataFiles(const std::string &Dir, Cardinal NbMonths, TTDataStation &Data) {
    saveMonths(Dir, NbMonths, Data, monthKeyOrRaise(Now()));
}

void SaveDataFiles(const std::string &Dir, Cardinal NbMonths, TTDataStation &Data,
                   LastDate NewestMonth) {
    saveMonths(Dir, NbMonths, Data, monthKeyOrRaise(NewestMonth.Value));
}

bool SaveDataFilesOrLeaveToNextSave(const std::string &Dir, Cardinal NbMonths,
                                    TTDataStation &Data) {
    try {
        SaveDataFiles(Dir, NbMonths, Data);
        return true;
    } catch (const EMonthsNotSaved &e) {
        LogMessage("Months left to the next save -> " + e.Message());
        return false;
    }
}

void THistoryEdit::Touch(TDateTime date) {
    MonthKey key = 0;
    if (MonthIndexOf(date, key))
        Months.insert({yearOf(key), monthOf(key)});
    else
        Undated = true;
}

bool EditHistoryAndSave(const std::string &Dir, TTDataStation &Data,
                        const std::function<THistoryEdit(std::vector<TcapteursInfos> &)> &edit) {
    PumpingLock filesLock(CS_DataFiles);
    if (!filesLock) {
        LogMessage("Data files busy, edit refused");
        return false;
    }
    THistoryEdit changes;
    std::map<MonthKey, std::vector<TcapteursInfos>> months; // the edited points of each month
    std::set<std::string> whole;
    std::map<MonthKey, std::uint64_t> unsaved; // as the edit found them
    {
        std::lock_guard dataLock(Data.Lock);
        changes = edit(Data.Points);
        unsaved = Data.UnsavedMonths;
        whole = Data.WholeMonthFiles;
        for (const auto &[year, month] : changes.Months)
            months[MonthIndex(year, month)];
        PointMonth month;
        // A point without a usable date names no month: it lies in the file of a month memory
        // holds points of but not whole, each of which the edit then rewrites.
        if (changes.Undated)
            for (const TcapteursInfos &p : Data.Points) {
                MonthKey key = 0;
                if (month.of(p.DateSysteme, key) && whole.count(fileNameOf(Dir, key)) == 0)
                    months[key];
            }
        if (!months.empty())
            for (const TcapteursInfos &p : Data.Points) {
                MonthKey key = 0;
                if (!month.of(p.DateSysteme, key))
                    continue;
                if (auto it = months.find(key); it != months.end())
                    it->second.push_back(p);
            }
    }

    std::vector<Image> removed;
    removed.reserve(changes.Removed.size());
    for (const TcapteursInfos &p : changes.Removed)
        removed.push_back(imageOf(p));
    std::sort(removed.begin(), removed.end());
    const auto editFile = [&](std::vector<TcapteursInfos> &points) {
        std::erase_if(points, [&](const TcapteursInfos &p) {
            return std::binary_search(removed.begin(), removed.end(), imageOf(p));
        });
        if (changes.Rewrite)
            for (TcapteursInfos &p : points)
                changes.Rewrite(p);
    };

    // A month the edit wrote holds its points: the save below must not write it again (its
    // ".back" would then be the edited month), unless a point came since the edit took them.
    const auto saved = [&](MonthKey key) { MarkSaved(Data, unsaved, key); };
    const auto writeEdited = [&](MonthKey key, const std::vector<TcapteursInfos> &points) {
        const std::string name = fileNameOf(Dir, key);
        const bool exists = FileExists(name);
        if (whole.count(name) != 0) {
            if (!points.empty() || exists) {
                const MonthImage image = MonthImage::of(points);
                writeMonthFile(name, image);
                // As a save would have left it: the next save finds the month unchanged.
                const MonthFileStamp written = stampOf(name, digestOf(image.bytes));
                std::lock_guard dataLock(Data.Lock);
                if (Data.WholeMonthFiles.count(name) != 0)
                    Data.MonthFileStamps[name] = written;
            }
            saved(key);
            return;
        }
        std::vector<TcapteursInfos> onDisk;
        bool strays = false;
        if (entryAt(name)) {
            std::vector<std::uint8_t> bytes;
            try {
                // Points of other months stay where they are: the save below moves them.
                LoadedDataFile file = readMonthFile(name, key, onDisk, bytes);
                if (file.LeftOut)
                    keepTailAside(name, bytes, file);
                onDisk.insert(onDisk.end(), file.OtherMonths.begin(), file.OtherMonths.end());
                strays = !file.OtherMonths.empty();
            } catch (const EInOutError &) {
                throw; // unreadable for now: write nothing rather than lose what it holds
            } catch (const Exception &) {
                setAside(name);
                onDisk.clear();
            }
            editFile(onDisk);
        }
        Merged merged = merge(onDisk, points);
        if (merged.points.empty() && !exists)
            return;
        writeMonthFile(name, MonthImage::of(merged.points));
        if (merged.fileWithinMemory) {
            std::lock_guard dataLock(Data.Lock);
            Data.WholeMonthFiles.insert(name);
        }
        if (!strays)
            saved(key);
    };
    // Each month on its own, as in every save.
    MonthFailures failures;
    if (failures.attempt(withSlash(Dir), [&] { ForceDirectories(Dir); }))
        for (const auto &month : months)
            failures.attempt(fileNameOf(Dir, month.first),
                             [&] { writeEdited(month.first, month.second); });
    // Like every save, the edit's also writes the months holding points not saved yet.
    try {
        MonthSave(Dir, Data, 1, 0, editFile).run();
    } catch (const EMonthsNotSaved &e) {
        failures.add(e);
    }
    failures.raiseIfAny();
    return true;
}

bool ClearHistory(TTDataStation &Data) {
    // Under the save's own lock: a save still writing would otherwise mark a month held whole
    // after the clear, and the next save would write the points that came later over its file.
    PumpingLock filesLock(CS_DataFiles);
    if (!filesLock) {
        LogMessage("Data files busy: the history is kept for the save already running");
        return false;
    }
    std::lock_guard dataLock(Data.Lock);
    if (!Data.UnsavedMonths.empty()) {
        LogMessage(Format("Points of %d month(s) not saved yet: the history is kept",
                          static_cast<long long>(Data.UnsavedMonths.size())));
        return false;
    }
    Data.Points.clear();
    Data.WholeMonthFiles.clear();
    Data.MonthFileStamps.clear();
    return true;
}

void LoadDataFiles(const std::string &Dir, Word NbMonths, TTDataStation &Data) {
    LoadDataFiles(Dir, NbMonths, Data, Now());
}

void LoadDataFiles(const std::string &Dir, Word NbMonths, TTDataStation &Data, TDateTime Today) {
    if (FileExists(AppPath + "Data.bin")) {
        convertDataBin(Dir, Data, Today);
        return;
    }
    const MonthKey current = monthKeyOrRaise(Today);
    const int months = std::clamp<int>(NbMonths, 1, 12);
    // First the files there are and their sizes, so the history is decoded into one array,
    // with room for the readings to come.
    std::vector<std::pair<MonthKey, std::string>> present;
    std::size_t expected = 0;
    // A save killed halfway (power cut, kill -9) leaves its temporary files behind: those of
    // every month and its ".back" go in one pass over the folder.
    std::vector<std::string> written;
    for (int k = months - 1; k >= 0; --k) {
        written.push_back(fileNameOf(Dir, current - k));
        written.push_back(written.back() + ".back");
    }
    for (const std::string &temp : RemoveAbandonedTemporaries(written))
        LogMessage(temp + " left by an interrupted save -> deleted");
    for (int k = months - 1; k >= 0; --k) {
        const MonthKey key = current - k;
        const std::string name = fileNameOf(Dir, key);
        LogMessage("Attempting to open -> " + name);
        struct stat st {};
        if (::stat(name.c_str(), &st) != 0) {
            LogMessage("Does not exists -> " + name);
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            LogMessage(name + " : not a regular file -> not loaded");
            continue;
        }
        present.emplace_back(key, name);
        if (st.st_size > static_cast<off_t>(kDataFileHeaderSize))
            expected += std::min((static_cast<std::size_t>(st.st_size) - kDataFileHeaderSize) /
                                     kDataRecordSize,
                                 kMaxMonthFilePoints);
    }
    std::vector<TcapteursInfos> loaded;
    loaded.reserve(expected + kHistoryHeadroom);
    adviseLargePages(loaded);
    std::set<std::string> whole;
    std::map<std::string, MonthFileStamp> stamps;
    std::set<MonthKey> unsaved;
    std::vector<TcapteursInfos> otherMonths;
    bool anyRead = false, inOrder = true;
    std::string firstError;
    std::vector<std::uint8_t> buffer; // one file's bytes at a time
    for (const auto &[key, name] : present) {
        const std::size_t first = loaded.size();
        LoadedDataFile file;
        try {
            file = readMonthFile(name, key, loaded, buffer);
        } catch (const Exception &e) {
            // The other months still load; the error is raised once they are in.
            loaded.resize(first);
            LogMessage(e.Message());
            if (firstError.empty())
                firstError = e.Message();
            continue;
        }
        anyRead = true;
        if (file.LeftOut) {
            try {
                keepTailAside(name, buffer, file);
            } catch (const EInOutError &e) {
                // Its points load all the same; every save reads the file again first and
                // writes nothing over it until its tail is kept.
                if (firstError.empty())
                    firstError = e.Message();
            }
        }
        if (!file.InOrder || (first != 0 && first != loaded.size() &&
                              EarlierPoint(loaded[first], loaded[first - 1])))
            inOrder = false;
        if (file.OwnMonthOnly) {
            whole.insert(name);
            if (file.Intact)
                stamps[name] = stampOf(name, std::nullopt);
        } else if (file.OtherMonths.empty()) {
            LogMessage(name + " holds points without a usable date: merged when saved");
        } else {
            // Older versions could put them there: each goes to its own month's file, and
            // leaves this one at the next save.
            LogMessage(Format("%s holds %d point(s) of other months: each goes to its own month",
                              name, static_cast<long long>(file.OtherMonths.size())));
            otherMonths.insert(otherMonths.end(), file.OtherMonths.begin(), file.OtherMonths.end());
            unsaved.insert(key);
        }
        // The next save writes the month without what was left out, or with a header that
        // counts the points taken back past the old count.
        if (file.LeftOut || (!file.Intact && file.PastCount > 0))
            unsaved.insert(key);
    }
    // Files written out of time order by older versions: the history is kept in time order.
    if (!inOrder) {
        std::stable_sort(loaded.begin(), loaded.end(), EarlierPoint);
        LogMessage("Loaded points out of time order: put back in order");
    }
    if (anyRead) {
        std::unique_lock dataLock(Data.Lock);
        Data.Points = std::move(loaded);
        // After an error the caller may well drop what was loaded: no month is then held whole,
        // so every later save merges with the files instead of writing over them.
        if (firstError.empty()) {
            Data.WholeMonthFiles = std::move(whole);
            Data.MonthFileStamps = std::move(stamps);
        } else {
            Data.WholeMonthFiles.clear();
            Data.MonthFileStamps.clear();
        }
        Data.UnsavedMonths.clear();
        for (MonthKey key : unsaved)
            Data.UnsavedMonths[key] = ++Data.LastChange;
        dataLock.unlock();
        // Points found in another month's file join the history once (one its own month's file
        // has too is left out), their months marked so the next save writes them there.
        MergeIntoHistory(Data, otherMonths);
    }
    if (!firstError.empty())
        throw Exception(firstError);
}

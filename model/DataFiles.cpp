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
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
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
    const auto now = data.Months.find(key);
    if (now != data.Months.end() && now->second.Unsaved == then->second)
        now->second.Unsaved.reset();
}

// The marks of the months holding points not yet in their files. The caller holds Data.Lock.
std::map<MonthKey, std::uint64_t> unsavedMarks(const TTDataStation &data) {
    std::map<MonthKey, std::uint64_t> marks;
    for (const auto &[key, state] : data.Months)
        if (state.Unsaved)
            marks.emplace(key, *state.Unsaved);
    return marks;
}

// The month's points are on disk: in its file, or in a file kept beside it, since its last change.
bool onDisk(const MonthState &state) {
    return !state.Unsaved || (state.KeptUpTo && *state.Unsaved <= *state.KeptUpTo);
}

std::string withSlash(const std::string &Dir) {
    return !Dir.empty() && Dir.back() != '/' ? Dir + "/" : Dir;
}

// From now on the month states describe the files of Dir: what they said of another folder's
// files says nothing of these (its files kept beside stay where they are, for the next start).
// The caller holds Data.Lock.
void describeFolder(TTDataStation &data, const std::string &Dir) {
    const std::string folder = withSlash(Dir);
    if (data.MonthsFolder == folder)
        return;
    for (auto &[key, state] : data.Months) {
        state.HeldWhole = false;
        state.Stamp.reset();
        state.HoldsUndated = false;
        state.KeptBeside.clear();
        state.KeptUpTo.reset();
    }
    data.MonthsFolder = folder;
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

// Merges a month's file with the month's points of memory, one time after the other. Besides
// exact copies, a point of memory that is a record of the head's memory the file holds already
// (the same record read again while its month could not be searched, decoded with other live
// values) is left out: the file's point stands for it. One for one, so two records sharing a time
// stamp both stay.
class MonthMerge {
public:
    Merged operator()(const std::vector<TcapteursInfos> &file,
                      const std::vector<TcapteursInfos> &memory) {
        const auto a = sortedPointers(file), b = sortedPointers(memory);
        m_merged.points.reserve(a.size() + b.size());
        std::size_t i = 0, j = 0;
        while (i < a.size() || j < b.size()) {
            const double time = j == b.size() || (i < a.size() && sortTime(*a[i]) < sortTime(*b[j]))
                                    ? sortTime(*a[i])
                                    : sortTime(*b[j]);
            const std::size_t fileEnd = endOfTime(a, i, time), memoryEnd = endOfTime(b, j, time);
            mergeTime({a.data() + i, fileEnd - i}, {b.data() + j, memoryEnd - j});
            i = fileEnd;
            j = memoryEnd;
        }
        return std::move(m_merged);
    }

private:
    using Points = std::span<const TcapteursInfos *const>;

    static std::size_t endOfTime(const std::vector<const TcapteursInfos *> &points,
                                 std::size_t from, double time) {
        while (from < points.size() && sortTime(*points[from]) == time)
            ++from;
        return from;
    }

    // The points of one time, each side in the order of its images.
    void mergeTime(Points file, Points memory) {
        if (file.size() <= 1 && memory.size() <= 1) {
            mergeOneEach(file, memory); // nearly every time holds one point
            return;
        }
        m_fileImages.clear();
        m_memoryImages.clear();
        for (const TcapteursInfos *p : file)
            m_fileImages.push_back(imageOf(*p));
        for (const TcapteursInfos *p : memory)
            m_memoryImages.push_back(imageOf(*p));
        m_readAgain.assign(memory.size(), false);
        if (!file.empty() && !memory.empty())
            findRecordsReadAgain(file, memory);
        std::size_t p = 0, q = 0;
        for (;;) {
            while (q < memory.size() && m_readAgain[q])
                ++q;
            if (p == file.size() && q == memory.size())
                break;
            const bool fromFile =
                q == memory.size() || (p < file.size() && !(m_memoryImages[q] < m_fileImages[p]));
            const bool fromMemory =
                p == file.size() || (q < memory.size() && !(m_fileImages[p] < m_memoryImages[q]));
            const Image &image = fromFile ? m_fileImages[p] : m_memoryImages[q];
            const TcapteursInfos *next = fromFile ? file[p] : memory[q];
            p += fromFile;
            q += fromMemory;
            take(*next, image, fromFile, fromMemory);
        }
    }

    // At most one point on each side.
    void mergeOneEach(Points file, Points memory) {
        if (memory.empty()) {
            take(*file[0], imageOf(*file[0]), true, false);
            return;
        }
        if (file.empty()) {
            take(*memory[0], imageOf(*memory[0]), false, true);
            return;
        }
        const Image onFile = imageOf(*file[0]), inMemory = imageOf(*memory[0]);
        if (onFile == inMemory) {
            take(*file[0], onFile, true, true);
        } else if (SameHeadRecord(*file[0], *memory[0])) {
            take(*file[0], onFile, true, false); // the record read again
        } else if (onFile < inMemory) {
            take(*file[0], onFile, true, false);
            take(*memory[0], inMemory, false, true);
        } else {
            take(*memory[0], inMemory, false, true);
            take(*file[0], onFile, true, false);
        }
    }

    // The next point in order, unless it is an exact duplicate of the point just taken.
    void take(const TcapteursInfos &point, const Image &image, bool fromFile, bool fromMemory) {
        if (m_any && image == m_last)
            return;
        m_last = image;
        m_any = true;
        m_merged.points.push_back(point);
        if (!fromMemory)
            m_merged.fileWithinMemory = false;
        if (!fromFile)
            m_merged.memoryWithinFile = false;
    }

    void findRecordsReadAgain(Points file, Points memory) {
        m_matched.assign(file.size(), false);
        for (std::size_t q = 0; q < memory.size(); ++q) {
            if (std::find(m_fileImages.begin(), m_fileImages.end(), m_memoryImages[q]) !=
                m_fileImages.end())
                continue; // an exact copy: merged as such
            for (std::size_t p = 0; p < file.size(); ++p)
                if (!m_matched[p] && SameHeadRecord(*file[p], *memory[q])) {
                    m_matched[p] = true;
                    m_readAgain[q] = true;
                    break;
                }
        }
    }

    Merged m_merged;
    Image m_last{};
    bool m_any = false;
    std::vector<Image> m_fileImages, m_memoryImages;
    std::vector<bool> m_readAgain, m_matched;
};

Merged merge(const std::vector<TcapteursInfos> &file, const std::vector<TcapteursInfos> &memory) {
    return MonthMerge()(file, memory);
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
    bool failed(const std::string &name) const { return find(name) != nullptr; }
    // Where the points of a month that failed went instead, said after its reason: a file kept
    // beside it (with how many when this save wrote it), or none when its file holds them all.
    void keptIn(const std::string &name, const std::string &kept,
                std::optional<std::size_t> points) {
        EMonthsNotSaved::Month *month = find(name);
        if (month == nullptr)
            return;
        month->KeptIn = kept;
        if (kept.empty())
            month->Reason += " -> its points are all in it already";
        else if (points)
            month->Reason += Format(" -> its %d point(s) kept in %s, merged at the next start",
                                    static_cast<long long>(*points), kept);
        else
            month->Reason += " -> its points kept in " + kept + ", merged at the next start";
    }
    // The points of a month that failed that no file took.
    void notKept(const std::string &name, std::size_t points, const std::string &why) {
        if (EMonthsNotSaved::Month *month = find(name)) {
            month->PointsNotKept = points;
            month->Reason += Format(" -> its %d point(s) kept nowhere : %s",
                                    static_cast<long long>(points), why);
        }
    }
    void raiseIfAny() const {
        if (!m_months.empty())
            throw EMonthsNotSaved(m_months);
    }

private:
    EMonthsNotSaved::Month *find(const std::string &name) {
        const auto it =
            std::find_if(m_months.begin(), m_months.end(),
                         [&](const EMonthsNotSaved::Month &m) { return m.FileName == name; });
        return it == m_months.end() ? nullptr : &*it;
    }
    const EMonthsNotSaved::Month *find(const std::string &name) const {
        return const_cast<MonthFailures *>(this)->find(name);
    }

    std::vector<EMonthsNotSaved::Month> m_months;
};

// A month's file as a save found it, for a month not held whole.
struct MonthOnDisk {
    bool exists = false;
    bool readable = true; // false: not a data file, set aside before the month is written
    bool intact = true;
    bool edited = false;                // the edit being saved changed its points
    std::vector<TcapteursInfos> own;    // its points of its own month, or of no month at all
    std::vector<TcapteursInfos> others; // its points of other months, still in it
};

// An edit of the history just made, for the save that writes it: the months whose files it
// reaches, and the same change made to the points of a file.
struct FileEdit {
    std::set<MonthKey> months;
    // True when it changed any of the points.
    std::function<bool(std::vector<TcapteursInfos> &)> apply;
};

// What a save does with a month whose file cannot be written.
enum class Unwritable {
    LeaveMarked, // the next save tries it again
    // The history is about to go (the close, the end of the session): its points go to a file
    // beside its own, which the next start merges.
    KeepBeside,
};

bool isUndated(const TcapteursInfos &p) {
    return !IsUsableDate(p.DateSysteme);
}

// Flushes the folder of name, so a name given to a file there outlasts a power cut. Only
// advice: the file itself is on the disk already.
void syncFolderOf(const std::string &name) {
    const std::string folder = name.substr(0, name.rfind('/') + 1);
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// A new file beside the month's file `name` holding points: written whole under a temporary name
// of its own, then moved to name + kPendingSuffix, or the next free numbered name, replacing
// nothing. Returns the name it took; raises EInOutError when it cannot be written.
std::string writeBeside(const std::string &name, const std::vector<TcapteursInfos> &points) {
    const std::string base = name + kPendingSuffix;
    std::string staged = NewTemporaryName(base);
    while (NameTaken(staged))
        staged = NewTemporaryName(base);
    WriteFileAtomically(staged, EncodeDataFile(points));
    try {
        const std::string kept = RenameToFreeName(staged, base);
        syncFolderOf(kept);
        return kept;
    } catch (const EInOutError &) {
        ::unlink(staged.c_str());
        throw;
    }
}

// The files kept beside a month whose points are now in a file that lasts: removed, unless one
// changed since it was read or written (then the next start merges it again).
void removeKeptFiles(const std::vector<std::pair<std::string, MonthFileStamp>> &files,
                     const std::string &holder) {
    for (const auto &[file, stamp] : files) {
        if (stampOf(file, std::nullopt) != stamp) {
            LogMessage(file + " changed since it was read -> kept for the next start");
            continue;
        }
        if (::unlink(file.c_str()) == 0)
            LogMessage(file + " -> its points are in " + holder + ", deleted");
        else
            LogMessage(file + " -> delete FAILED : " + std::strerror(errno));
    }
}

// The months of one save, between the pass that finds them and the pass that writes them: one
// writer for every month, whether a save or an edit of the history asks.
class MonthSave {
public:
    // edit: an edit of the history just made, made to the points of the files read too (those
    // of other months found in a file included), so that what it took out or changed does not
    // come back from there; each file it changes is written.
    MonthSave(const std::string &Dir, TTDataStation &Data, MonthKey oldest, MonthKey newest,
              Unwritable unwritable = Unwritable::LeaveMarked, const FileEdit *edit = nullptr)
        : m_dir(Dir)
        , m_data(Data)
        , m_oldest(oldest)
        , m_newest(newest)
        , m_unwritable(unwritable)
        , m_edit(edit) {}

    // Runs under CS_DataFiles. Each month is written on its own, newest first: one that cannot
    // be read, set aside or written keeps none of the others from being written, and stays
    // marked for the next save (or is kept beside its file). Raises EMonthsNotSaved naming those
    // months afterwards.
    void run() {
        if (!findMonths())
            return;
        try {
            ForceDirectories(m_dir);
        } catch (const EInOutError &e) {
            for (const auto &[key, image] : m_images)
                m_failures.add(fileNameOf(m_dir, key), e.Message());
            settleFailures();
            return;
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
        settleFailures();
    }

private:
    bool inWindow(MonthKey key) const { return key >= m_oldest && key <= m_newest; }
    bool heldWhole(MonthKey key) const { return m_whole.count(key) != 0; }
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

    // The months of the window that hold points or were held whole, every month holding a point
    // not saved yet, whatever the clock says, and the months of the edit.
    bool findMonths() {
        std::lock_guard dataLock(m_data.Lock);
        describeFolder(m_data, m_dir);
        if (m_data.Points.empty() && (m_edit == nullptr || m_edit->months.empty())) {
            // Emptied at shutdown (never wipe the files), or every point deleted by an edit that
            // wrote its months: nothing is left to save.
            for (auto &[key, state] : m_data.Months)
                state.Unsaved.reset();
            return false;
        }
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
        for (const auto &[key, state] : m_data.Months)
            // Held whole: written with no point if it holds none now.
            if (state.Unsaved || (state.HeldWhole && inWindow(key)))
                m_images[key];
        if (m_edit != nullptr)
            for (MonthKey key : m_edit->months)
                m_images[key];
        takeStates();
        return true;
    }

    // What the history knows of the months' files as it stands now. The caller holds Data.Lock.
    void takeStates() {
        m_whole.clear();
        m_stamps.clear();
        for (const auto &[key, state] : m_data.Months) {
            if (state.HeldWhole)
                m_whole.insert(key);
            if (state.Stamp)
                m_stamps.emplace(key, *state.Stamp);
        }
        m_unsaved = unsavedMarks(m_data);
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
            if (m_edit != nullptr && m_edit->apply) {
                const bool own = m_edit->apply(disk.own);
                const bool others = m_edit->apply(disk.others);
                disk.edited = own || others;
            }
            if (disk.others.empty())
                continue;
            LogMessage(Format("%s holds %d point(s) of other months: each goes to its own month",
                              name, static_cast<long long>(disk.others.size())));
            m_shedding.insert(key);
            MergeIntoHistory(m_data, disk.others);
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
        takeStates();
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
            writeHeldWhole(key, name, image);
            imageBuffers().give(std::move(image.bytes));
            saved(key);
            return;
        }
        const MonthOnDisk &disk = m_onDisk[key];
        bool becomesWhole = true, undated = false;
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
            // A damaged file is repaired, points of other months leave it, and an edit reaches it.
            if (!merged.memoryWithinFile || !disk.intact || !disk.others.empty() || disk.edited)
                writeMonthFile(name, MonthImage::of(merged.points));
            becomesWhole = merged.fileWithinMemory;
            // Points without a usable date sort last.
            undated = !merged.points.empty() && isUndated(merged.points.back());
        }
        {
            std::lock_guard dataLock(m_data.Lock);
            MonthState &state = m_data.Months[key];
            if (becomesWhole && (disk.exists || image.count != 0))
                state.HeldWhole = true;
            state.HoldsUndated = undated;
        }
        saved(key);
    }

    // A month neither changed in memory nor on disk since it was last written or read (the
    // previous month, mostly) is not written again.
    void writeHeldWhole(MonthKey key, const std::string &name, const MonthImage &image) {
        const std::uint64_t digest = digestOf(image.bytes);
        const auto stamp = m_stamps.find(key);
        if (stamp != m_stamps.end() && fileHoldsImage(name, stamp->second, image, digest)) {
            if (!stamp->second.Digest) {
                // Its bytes were compared: the next saves compare digests, and read it no more.
                std::lock_guard dataLock(m_data.Lock);
                MonthState &state = m_data.Months[key];
                if (state.Stamp == stamp->second)
                    state.Stamp->Digest = digest;
            }
            return;
        }
        if (image.count == 0 && !FileExists(name))
            return;
        writeMonthFile(name, image);
        const MonthFileStamp written = stampOf(name, digest);
        std::lock_guard dataLock(m_data.Lock);
        MonthState &state = m_data.Months[key];
        if (state.HeldWhole)
            state.Stamp = written;
    }

    // The month's points of memory join its file, which keeps the points of other months it
    // holds; nothing is written when it holds them all already.
    void writeKeepingOtherMonths(MonthKey key) {
        const MonthOnDisk &disk = m_onDisk[key];
        std::vector<TcapteursInfos> onDisk = disk.own;
        onDisk.insert(onDisk.end(), disk.others.begin(), disk.others.end());
        const Merged merged = merge(onDisk, m_images[key].points);
        if (!merged.memoryWithinFile || !disk.intact || disk.edited)
            writeMonthFile(fileNameOf(m_dir, key), MonthImage::of(merged.points));
    }

    // The month's points are in its file: the files kept beside it have nothing more.
    void saved(MonthKey key) {
        MarkSaved(m_data, m_unsaved, key);
        std::vector<std::pair<std::string, MonthFileStamp>> kept;
        {
            std::lock_guard dataLock(m_data.Lock);
            MonthState &state = m_data.Months[key];
            kept.swap(state.KeptBeside);
            state.KeptUpTo.reset();
        }
        removeKeptFiles(kept, fileNameOf(m_dir, key));
    }

    // A month that could not be written holds points that may be nowhere else now (its file
    // replaced by a FIFO, say): it stays marked, and before the history goes its points are kept
    // beside its file.
    void settleFailures() {
        for (const auto &[key, image] : m_images) {
            if (!failed(key))
                continue;
            std::vector<TcapteursInfos> points;
            std::uint64_t upTo = 0;
            bool keptAlready = false;
            std::string keptIn;
            {
                std::lock_guard dataLock(m_data.Lock);
                PointMonth month;
                for (const TcapteursInfos &p : m_data.Points) {
                    MonthKey pointKey = 0;
                    if (month.of(p.DateSysteme, pointKey) && pointKey == key)
                        points.push_back(p);
                }
                if (points.empty())
                    continue; // nothing of it in memory: what it holds is in its file
                MonthState &state = m_data.Months[key];
                if (!state.Unsaved)
                    state.Unsaved = ++m_data.LastChange;
                keptAlready = onDisk(state);
                if (!state.KeptBeside.empty())
                    keptIn = state.KeptBeside.back().first;
                upTo = m_data.LastChange;
            }
            if (m_unwritable != Unwritable::KeepBeside)
                continue;
            if (keptAlready) // by this close, which tried the month again
                m_failures.keptIn(fileNameOf(m_dir, key), keptIn, std::nullopt);
            else
                keepBeside(key, missingFromFile(key, std::move(points)), upTo);
        }
        m_failures.raiseIfAny();
    }

    // Of the month's points, those its file does not hold as they are: all of them when it
    // cannot be read. Only those need a file beside it (its file may well be too large to be
    // written again, or have no room to grow).
    std::vector<TcapteursInfos> missingFromFile(MonthKey key, std::vector<TcapteursInfos> points) {
        std::vector<TcapteursInfos> inFile;
        std::vector<std::uint8_t> bytes;
        try {
            LoadedDataFile file = readMonthFile(fileNameOf(m_dir, key), key, inFile, bytes);
            inFile.insert(inFile.end(), file.OtherMonths.begin(), file.OtherMonths.end());
        } catch (const Exception &) {
            return points;
        }
        std::vector<Image> images;
        images.reserve(inFile.size());
        for (const TcapteursInfos &p : inFile)
            images.push_back(imageOf(p));
        std::sort(images.begin(), images.end());
        std::erase_if(points, [&](const TcapteursInfos &p) {
            return std::binary_search(images.begin(), images.end(), imageOf(p));
        });
        return points;
    }

    // The month's points in memory its file lacks, as they stood at change upTo, go to a new file
    // beside it; the files kept beside it before go once it is written (their points are in the
    // month's file or in it).
    void keepBeside(MonthKey key, const std::vector<TcapteursInfos> &points, std::uint64_t upTo) {
        const std::string name = fileNameOf(m_dir, key);
        std::string kept;
        if (!points.empty()) {
            try {
                kept = writeBeside(name, points);
            } catch (const std::exception &e) {
                LogMessage(Format("%s : %d point(s) kept nowhere -> %s", name,
                                  static_cast<long long>(points.size()), e.what()));
                m_failures.notKept(name, points.size(), e.what());
                return;
            }
            LogMessage(Format("%s : %d point(s) kept in %s, merged at the next start", name,
                              static_cast<long long>(points.size()), kept));
        }
        m_failures.keptIn(name, kept, points.size());
        std::vector<std::pair<std::string, MonthFileStamp>> older;
        {
            std::lock_guard dataLock(m_data.Lock);
            MonthState &state = m_data.Months[key];
            older.swap(state.KeptBeside);
            if (!kept.empty())
                state.KeptBeside.emplace_back(kept, stampOf(kept, std::nullopt));
            state.KeptUpTo = upTo;
        }
        removeKeptFiles(older, kept.empty() ? name : kept);
    }

    const std::string &m_dir;
    TTDataStation &m_data;
    const MonthKey m_oldest, m_newest;
    const Unwritable m_unwritable;
    const FileEdit *const m_edit;
    std::map<MonthKey, MonthImage, std::greater<>> m_images;
    std::set<MonthKey> m_whole;
    std::map<MonthKey, MonthFileStamp> m_stamps;
    std::map<MonthKey, std::uint64_t> m_unsaved;
    std::map<MonthKey, MonthOnDisk> m_onDisk;
    std::set<MonthKey, std::greater<>> m_shedding;
    std::map<MonthKey, std::set<MonthKey>> m_strayMonths; // of a shedding month's file
    MonthFailures m_failures;
};

// Writes the months of the window [oldest, newest] (none when oldest > newest) and every month
// holding points not saved yet.
void saveMonths(const std::string &Dir, Cardinal NbMonths, TTDataStation &Data, MonthKey newest,
                Unwritable unwritable = Unwritable::LeaveMarked) {
    PumpingLock filesLock(CS_DataFiles);
    if (!filesLock) {
        // Called from an event handled while this thread's own save waits: that save goes on,
        // this one is redone at the next save.
        LogMessage("Data files busy, save skipped");
        return;
    }
    const MonthKey oldest = newest - static_cast<MonthKey>(std::min(NbMonths, kMaxMonths)) + 1;
    MonthSave(Dir, Data, oldest, newest, unwritable).run();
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
        for (auto &[key, state] : Data.Months) {
            state.HeldWhole = false;
            state.Stamp.reset();
        }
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

// The month a file kept beside a month's file belongs to: Dir + "YYYY_MM.bin" + kPendingSuffix,
// and a number or nothing after it.
bool monthOfKeptFile(const std::string &Dir, const std::string &entry, MonthKey &key) {
    const std::size_t suffix = entry.find(kPendingSuffix);
    if (suffix == std::string::npos)
        return false;
    const std::string number = entry.substr(suffix + std::strlen(kPendingSuffix));
    if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false; // "….pending.brumacast-XXXXXX.tmp": a file being written, not kept
    return monthOfFileName(Dir, withSlash(Dir) + entry.substr(0, suffix), key);
}

// The files a close left beside months it could not write (any month's, whatever the months
// loaded): their points join the history, their months are written at the next save, and the
// files go once their months' files hold those points. A file that also gave points of other
// months or without a usable date, or was damaged, is merged and kept.
void loadKeptBeside(const std::string &Dir, TTDataStation &Data) {
    std::vector<std::pair<MonthKey, std::string>> found;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(Dir, error)) {
        MonthKey key = 0;
        if (monthOfKeptFile(Dir, entry.path().filename().string(), key))
            found.emplace_back(key, withSlash(Dir) + entry.path().filename().string());
    }
    if (found.empty())
        return;
    std::sort(found.begin(), found.end());
    std::vector<TcapteursInfos> points;
    std::vector<std::pair<MonthKey, std::pair<std::string, MonthFileStamp>>> kept;
    std::vector<std::uint8_t> bytes;
    for (const auto &[key, name] : found) {
        const MonthFileStamp stamp = stampOf(name, std::nullopt);
        const std::size_t first = points.size();
        LoadedDataFile file;
        try {
            file = readMonthFile(name, key, points, bytes);
        } catch (const Exception &e) {
            points.resize(first);
            LogMessage(name + " not merged -> " + e.Message());
            continue;
        }
        points.insert(points.end(), file.OtherMonths.begin(), file.OtherMonths.end());
        LogMessage(Format("%s : %d point(s) a close could not write into %s -> merged", name,
                          static_cast<long long>(points.size() - first), fileNameOf(Dir, key)));
        if (file.Intact && file.OwnMonthOnly)
            kept.push_back({key, {name, stamp}});
        else
            LogMessage(name + " -> kept: not every point of it goes to its month's file");
    }
    MergeIntoHistory(Data, points);
    std::lock_guard dataLock(Data.Lock);
    describeFolder(Data, Dir);
    for (auto &[key, file] : kept) {
        MonthState &state = Data.Months[key];
        state.KeptBeside.push_back(std::move(file));
        // Written at the next save, even when every point of the file was in memory already.
        state.Unsaved = ++Data.LastChange;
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

std::size_t EMonthsNotSaved::PointsNotKept() const {
    std::size_t points = 0;
    for (const Month &month : m_months)
        points += month.PointsNotKept;
    return points;
}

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
            file.Undated = true;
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
    for (const auto &[key, state] : Data.Months)
        if (!onDisk(state))
            months.insert(key);
    return months;
}

bool MonthHeldWhole(const TTDataStation &Data, const std::string &Dir, int year, int month) {
    if (Data.MonthsFolder != withSlash(Dir))
        return false;
    const auto state = Data.Months.find(MonthIndex(year, month));
    return state != Data.Months.end() && state->second.HeldWhole;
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

void SaveDataFilesBeforeExit(const std::string &Dir, Cardinal NbMonths, TTDataStation &Data) {
    saveMonths(Dir, NbMonths, Data, monthKeyOrRaise(Now()), Unwritable::KeepBeside);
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
    FileEdit fileEdit;
    {
        std::lock_guard dataLock(Data.Lock);
        changes = edit(Data.Points);
        describeFolder(Data, Dir);
        for (const auto &[year, month] : changes.Months)
            fileEdit.months.insert(MonthIndex(year, month));
        // A point without a usable date names no month: it lies in a file that holds such
        // points, whatever else that file holds.
        if (changes.Undated)
            for (const auto &[key, state] : Data.Months)
                if (state.HoldsUndated)
                    fileEdit.months.insert(key);
    }
    std::vector<Image> removed;
    removed.reserve(changes.Removed.size());
    for (const TcapteursInfos &p : changes.Removed)
        removed.push_back(imageOf(p));
    std::sort(removed.begin(), removed.end());
    fileEdit.apply = [&](std::vector<TcapteursInfos> &points) {
        const std::size_t before = points.size();
        std::erase_if(points, [&](const TcapteursInfos &p) {
            return std::binary_search(removed.begin(), removed.end(), imageOf(p));
        });
        bool changed = points.size() != before;
        if (changes.Rewrite)
            for (TcapteursInfos &p : points) {
                const Image was = imageOf(p);
                changes.Rewrite(p);
                changed = changed || imageOf(p) != was;
            }
        return changed;
    };
    // One save writes the months of the edit, each once (so its ".back" is the month before the
    // edit), with the months holding points not saved yet, as every save does.
    MonthSave(Dir, Data, 1, 0, Unwritable::LeaveMarked, &fileEdit).run();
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
    const auto notOnDisk = std::count_if(Data.Months.begin(), Data.Months.end(),
                                         [](const auto &month) { return !onDisk(month.second); });
    if (notOnDisk > 0) {
        LogMessage(Format("Points of %d month(s) not saved yet: the history is kept",
                          static_cast<long long>(notOnDisk)));
        return false;
    }
    // The files kept beside months stay for the next start: their points leave memory now.
    Data.Points.clear();
    Data.Months.clear();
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
    std::map<MonthKey, MonthState> states;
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
        MonthState &state = states[key];
        state.HoldsUndated = file.Undated;
        if (file.OwnMonthOnly) {
            state.HeldWhole = true;
            if (file.Intact)
                state.Stamp = stampOf(name, std::nullopt);
        } else if (file.OtherMonths.empty()) {
            LogMessage(name + " holds points without a usable date: merged when saved");
        } else {
            // Older versions could put them there: each goes to its own month's file, and
            // leaves this one at the next save.
            LogMessage(Format("%s holds %d point(s) of other months: each goes to its own month",
                              name, static_cast<long long>(file.OtherMonths.size())));
            otherMonths.insert(otherMonths.end(), file.OtherMonths.begin(), file.OtherMonths.end());
            state.Unsaved = 0;
        }
        // The next save writes the month without what was left out, or with a header that
        // counts the points taken back past the old count.
        if (file.LeftOut || (!file.Intact && file.PastCount > 0))
            state.Unsaved = 0;
    }
    // Files written out of time order by older versions: the history is kept in time order.
    if (!inOrder) {
        std::stable_sort(loaded.begin(), loaded.end(), EarlierPoint);
        LogMessage("Loaded points out of time order: put back in order");
    }
    if (anyRead) {
        std::unique_lock dataLock(Data.Lock);
        Data.Points = std::move(loaded);
        Data.MonthsFolder = withSlash(Dir);
        for (auto &[key, state] : states) {
            // After an error the caller may well drop what was loaded: no month is then held
            // whole, so every later save merges with the files instead of writing over them.
            if (!firstError.empty()) {
                state.HeldWhole = false;
                state.Stamp.reset();
            }
            if (state.Unsaved)
                state.Unsaved = ++Data.LastChange;
        }
        Data.Months = std::move(states);
        dataLock.unlock();
        // Points found in another month's file join the history once (one its own month's file
        // has too is left out), their months marked so the next save writes them there.
        MergeIntoHistory(Data, otherMonths);
    }
    loadKeptBeside(Dir, Data);
    if (!firstError.empty())
        throw Exception(firstError);
}

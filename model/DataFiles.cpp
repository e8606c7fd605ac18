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
#include <fcntl.h>
#include <limits>
#include <map>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Months counted from year 0: year * 12 + month - 1, so month arithmetic crosses years.
using MonthKey = std::int64_t;

constexpr std::size_t kCopyBlock = 65500;
// Every month of years 1 to 9999: a wider span can only come from a wrong date.
constexpr Cardinal kMaxMonths = 9999 * 12;

MonthKey keyOf(int year, int month) {
    return static_cast<MonthKey>(year) * 12 + (month - 1);
}
int yearOf(MonthKey key) {
    return static_cast<int>(key / 12);
}
int monthOf(MonthKey key) {
    return static_cast<int>(key % 12) + 1;
}

// False for a date no month can hold (not finite, or outside years 1 to 9999).
bool monthKeyOf(TDateTime date, MonthKey &key) {
    if (!std::isfinite(date) || date < -693593.0 || date >= 2958466.0)
        return false;
    DateParts d = DecodeDate(date);
    key = keyOf(d.year, d.month);
    return true;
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
        if (!monthKeyOf(date, key))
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
    if (!monthKeyOf(date, key))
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

void logDamage(const std::string &name, std::size_t size, const DecodedDataFile &d) {
    LogMessage(Format("%s is damaged: %u points declared, %d bytes, %d whole points read", name,
                      d.DeclaredCount, static_cast<long long>(size),
                      static_cast<long long>(d.WholeRecords)));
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

// Appends the whole points of a file's image; raises on a wrong signature. False when the file
// is damaged (its size does not match its count).
bool decodeDataFileInto(const std::string &name, std::span<const std::uint8_t> image,
                        std::vector<TcapteursInfos> &points) {
    DecodedDataFile decoded = DecodeDataFileInto(image, points);
    if (!decoded.SignatureOk)
        throw Exception(formatError(name));
    if (!decoded.Intact())
        logDamage(name, image.size(), decoded);
    return decoded.Intact();
}

// The same for the file itself; raises on a read error too.
bool readDataFileInto(const std::string &name, std::vector<TcapteursInfos> &points,
                      std::vector<std::uint8_t> &bytes) {
    ReadWholeFile(name, bytes);
    return decodeDataFileInto(name, bytes, points);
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

// The file as it is now, with the digest of what was written to or read from it.
MonthFileStamp stampOf(const std::string &name, std::uint64_t digest) {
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

// The previous content goes to ".back": a second name for the file about to be replaced (it is
// never changed in place, only replaced), or a copy where the file system has no links. Either
// way ".back" is replaced whole or not at all, through a temporary name of our own making.
void backUp(const std::string &name) {
    const std::string back = name + ".back";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = NewTemporaryName(back);
        if (::link(name.c_str(), temp.c_str()) != 0) {
            if (errno == EEXIST)
                continue; // a name some other file has: take another
            break;
        }
        // When ".back" is that file already (the last write failed), the rename does nothing
        // and the temporary name is still there.
        const bool renamed = ::rename(temp.c_str(), back.c_str()) == 0;
        if (!renamed || FileExists(temp))
            ::unlink(temp.c_str());
        if (renamed)
            return;
        break;
    }
    // A failed copy leaves the file itself untouched, and the former ".back" too.
    try {
        WriteFileAtomically(back, ReadWholeFile(name));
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

// A file that cannot be decoded is never overwritten: it is kept beside under a new name.
void setAside(const std::string &name) {
    std::string aside = name + ".damaged";
    for (int n = 1; FileExists(aside); ++n)
        aside = name + ".damaged" + std::to_string(n);
    if (::rename(name.c_str(), aside.c_str()) != 0)
        throw EInOutError("Cannot rename " + name + " : " + std::strerror(errno), errno);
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
    key = keyOf(static_cast<int>(year), static_cast<int>(month));
    return fileNameOf(Dir, key) == name;
}

void saveMonths(const std::string &Dir, Cardinal NbMonths, TTDataStation &Data, MonthKey newest) {
    PumpingLock filesLock(CS_DataFiles);
    if (!filesLock) {
        // Called from an event handled while this thread's own save waits: that save goes on,
        // this one is redone at the next save.
        LogMessage("Data files busy, save skipped");
        return;
    }
    if (NbMonths == 0)
        return;
    const MonthKey oldest = newest - static_cast<MonthKey>(std::min(NbMonths, kMaxMonths)) + 1;

    // The points of the months to write as they are now, encoded straight into the file images
    // (later appends go next time); the lock is held for this pass only.
    std::map<MonthKey, MonthImage, std::greater<>> months;
    std::set<std::string> whole;
    std::map<std::string, MonthFileStamp> stamps;
    {
        std::lock_guard dataLock(Data.Lock);
        if (Data.Points.empty())
            return; // e.g. after the history was emptied at shutdown: never wipe the files
        PointMonth month;
        for (const TcapteursInfos &p : Data.Points) {
            MonthKey key = 0;
            if (month.of(p.DateSysteme, key) && key >= oldest && key <= newest)
                ++months[key].count;
        }
        whole = Data.WholeMonthFiles;
        stamps = Data.MonthFileStamps;
        for (auto &[key, image] : months) {
            if (whole.count(fileNameOf(Dir, key)) != 0) {
                image.bytes =
                    imageBuffers().take(kDataFileHeaderSize + kDataRecordSize * image.count);
                image.bytes.resize(kDataFileHeaderSize);
            } else {
                image.points.reserve(image.count);
            }
        }
        MonthImage *current = nullptr;
        MonthKey currentKey = -1;
        std::uint8_t record[kDataRecordSize];
        for (const TcapteursInfos &p : Data.Points) {
            MonthKey key = 0;
            if (!month.of(p.DateSysteme, key) || key < oldest || key > newest)
                continue;
            if (key != currentKey) {
                current = &months[key];
                currentKey = key;
            }
            if (current->bytes.empty()) {
                current->points.push_back(p);
            } else {
                EncodeDataRecord(p, DataRecordBytes(record, kDataRecordSize));
                current->bytes.insert(current->bytes.end(), record, record + kDataRecordSize);
            }
        }
    }
    for (auto &[key, image] : months)
        if (!image.bytes.empty())
            EncodeDataFileHeader(image.count, std::span<std::uint8_t, kDataFileHeaderSize>(
                                                  image.bytes.data(), kDataFileHeaderSize));
    for (const std::string &name : whole) {
        MonthKey key = 0;
        if (monthOfFileName(Dir, name, key) && key >= oldest && key <= newest &&
            months.count(key) == 0)
            months[key] = MonthImage::empty(); // held whole and now emptied: written with no point
    }

    ForceDirectories(Dir);
    for (auto &[key, image] : months) {
        const std::string name = fileNameOf(Dir, key);
        const bool exists = FileExists(name);
        if (whole.count(name) != 0) {
            // A month neither changed in memory nor on disk since it was last written or read
            // (the previous month, mostly) is not written again.
            const std::uint64_t digest = digestOf(image.bytes);
            const auto stamp = stamps.find(name);
            const bool unchanged = stamp != stamps.end() && stamp->second == stampOf(name, digest);
            if (!unchanged && (image.count != 0 || exists)) {
                writeMonthFile(name, image);
                const MonthFileStamp written = stampOf(name, digest);
                std::lock_guard dataLock(Data.Lock);
                if (Data.WholeMonthFiles.count(name) != 0)
                    Data.MonthFileStamps[name] = written;
            }
            imageBuffers().give(std::move(image.bytes));
            continue;
        }
        if (image.count == 0)
            continue;
        bool becomesWhole = true;
        if (exists) {
            std::vector<TcapteursInfos> onDisk;
            std::vector<std::uint8_t> bytes;
            bool readable = true, intact = true;
            try {
                intact = readDataFileInto(name, onDisk, bytes);
            } catch (const EInOutError &) {
                throw; // unreadable for now: write nothing rather than lose what it holds
            } catch (const Exception &) {
                readable = false;
            }
            if (!readable) {
                setAside(name);
                writeMonthFile(name, MonthImage::of(image.points));
            } else {
                Merged merged = merge(onDisk, image.points);
                LogMessage(Format("Merging -> %s %d points on file, %u in memory", name,
                                  static_cast<long long>(onDisk.size()), image.count));
                if (!merged.memoryWithinFile || !intact) // a damaged file is repaired too
                    writeMonthFile(name, MonthImage::of(merged.points));
                becomesWhole = merged.fileWithinMemory;
            }
        } else {
            writeMonthFile(name, MonthImage::of(image.points));
        }
        if (becomesWhole) {
            std::lock_guard dataLock(Data.Lock);
            Data.WholeMonthFiles.insert(name);
        }
    }
}

bool deleteAndLog(const std::string &name) {
    bool ok = ::unlink(name.c_str()) == 0;
    LogMessage(name + (ok ? " -> deleted !" : " -> delete FAILED !"));
    return ok;
}

void convertDataBin(const std::string &Dir, TTDataStation &Data) {
    const std::string name = AppPath + "Data.bin";
    const std::vector<TcapteursInfos> points = ReadDataFile(name);
    {
        std::lock_guard dataLock(Data.Lock);
        Data.Points = points;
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
    if (discarded == 0) {
        deleteAndLog(name);
        deleteAndLog(name + ".back");
        return;
    }
    // The discarded points live on only in "Data.bin": keep it, out of the way of the next start.
    const std::string kept = name + ".kept";
    if (::rename(name.c_str(), kept.c_str()) == 0)
        LogMessage(Format("%s -> kept as %s (%u points discarded)", name, kept, discarded));
    else
        LogMessage(name + " -> rename FAILED : " + std::strerror(errno));
}

} // namespace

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

int CopyFileBlock(const std::string &Source, const std::string &Destination) {
    int in = ::open(Source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return 1;
    int out = ::open(Destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        ::close(in);
        return 1;
    }
    std::vector<char> block(kCopyBlock);
    int result = 0;
    for (;;) {
        ssize_t n = ::read(in, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result = 1;
            break;
        }
        ssize_t done = 0;
        while (done < n) {
            ssize_t w = ::write(out, block.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                result = 1;
                break;
            }
            done += w;
        }
        if (result != 0 || n < static_cast<ssize_t>(kCopyBlock))
            break;
    }
    if (::close(out) != 0)
        result = 1;
    ::close(in);
    return result;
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
            usable[i] = monthKeyOf(points[i].DateSysteme, key);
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
    const std::size_t first = points.size();
    LoadedDataFile file;
    file.Intact = decodeDataFileInto(name, image, points);
    const MonthKey key = keyOf(year, month);
    PointMonth pointMonth;
    file.OwnMonthOnly = std::all_of(points.begin() + static_cast<std::ptrdiff_t>(first),
                                    points.end(), [&](const TcapteursInfos &p) {
                                        MonthKey pk = 0;
                                        return pointMonth.of(p.DateSysteme, pk) && pk == key;
                                    });
    return file;
}

std::vector<TcapteursInfos> ReadDataFile(const std::string &name) {
    std::vector<TcapteursInfos> points;
    std::vector<std::uint8_t> bytes;
    readDataFileInto(name, points, bytes);
    return points;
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

void THistoryEdit::Touch(TDateTime date) {
    MonthKey key = 0;
    if (monthKeyOf(date, key))
        Months.insert({yearOf(key), monthOf(key)});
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
    {
        std::lock_guard dataLock(Data.Lock);
        changes = edit(Data.Points);
        for (const auto &[year, month] : changes.Months)
            months[keyOf(year, month)];
        if (months.empty())
            return true;
        PointMonth month;
        for (const TcapteursInfos &p : Data.Points) {
            MonthKey key = 0;
            if (!month.of(p.DateSysteme, key))
                continue;
            if (auto it = months.find(key); it != months.end())
                it->second.push_back(p);
        }
        whole = Data.WholeMonthFiles;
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

    ForceDirectories(Dir);
    for (const auto &[key, points] : months) {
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
            continue;
        }
        std::vector<TcapteursInfos> onDisk;
        if (exists) {
            std::vector<std::uint8_t> bytes;
            try {
                readDataFileInto(name, onDisk, bytes);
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
            continue;
        writeMonthFile(name, MonthImage::of(merged.points));
        if (merged.fileWithinMemory) {
            std::lock_guard dataLock(Data.Lock);
            Data.WholeMonthFiles.insert(name);
        }
    }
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
        convertDataBin(Dir, Data);
        return;
    }
    const MonthKey current = monthKeyOrRaise(Today);
    const int months = std::clamp<int>(NbMonths, 1, 12);
    // First the files there are and their sizes, so the history is decoded into one array,
    // with room for the readings to come.
    std::vector<std::pair<MonthKey, std::string>> present;
    std::size_t expected = 0;
    for (int k = months - 1; k >= 0; --k) {
        const MonthKey key = current - k;
        const std::string name = fileNameOf(Dir, key);
        // A save killed halfway (power cut, kill -9) leaves its temporary files behind.
        for (const std::string &written : {name, name + ".back"})
            for (const std::string &temp : RemoveAbandonedTemporaries(written))
                LogMessage(temp + " left by an interrupted save -> deleted");
        LogMessage("Attempting to open -> " + name);
        struct stat st {};
        if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            LogMessage("Does not exists -> " + name);
            continue;
        }
        present.emplace_back(key, name);
        if (st.st_size > static_cast<off_t>(kDataFileHeaderSize))
            expected +=
                (static_cast<std::size_t>(st.st_size) - kDataFileHeaderSize) / kDataRecordSize;
    }
    std::vector<TcapteursInfos> loaded;
    loaded.reserve(expected + kHistoryHeadroom);
    adviseLargePages(loaded);
    std::set<std::string> whole;
    std::map<std::string, MonthFileStamp> stamps;
    bool anyRead = false;
    std::string firstError;
    std::vector<std::uint8_t> buffer; // one file's bytes at a time
    for (const auto &[key, name] : present) {
        const std::size_t first = loaded.size();
        LoadedDataFile file;
        try {
            ReadWholeFile(name, buffer);
            file = LoadDataFileImage(name, yearOf(key), monthOf(key), buffer, loaded);
        } catch (const Exception &e) {
            // The other months still load; the error is raised once they are in.
            loaded.resize(first);
            LogMessage(e.Message());
            if (firstError.empty())
                firstError = e.Message();
            continue;
        }
        anyRead = true;
        // Points of another month (older versions could put them there) stay in this file:
        // the month is then merged when saved rather than rewritten from memory.
        if (file.OwnMonthOnly) {
            whole.insert(name);
            if (file.Intact)
                stamps[name] = stampOf(name, digestOf(buffer));
        } else
            LogMessage(name + " holds points of other months: merged when saved");
    }
    // Files written out of time order by older versions: the history is kept in time order.
    if (SortByTime(loaded))
        LogMessage("Loaded points out of time order: put back in order");
    if (anyRead) {
        std::lock_guard dataLock(Data.Lock);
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
    }
    if (!firstError.empty())
        throw Exception(firstError);
}

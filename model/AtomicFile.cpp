#include "model/AtomicFile.h"

#include "model/Errors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

void (*BeforeAtomicRenameHook)(const std::string &tempName) = nullptr;

namespace {

[[noreturn]] void raise(const std::string &what, const std::string &fileName, int error) {
    throw EInOutError(what + " " + fileName + " : " + std::strerror(error), error);
}

// The messages name the file being replaced, never the temporary file's random name: the same
// failure gives the same text every time (a failure is shown once, not at every attempt).
void writeAll(int fd, const std::uint8_t *data, std::size_t size, const std::string &temp,
              const std::string &fileName) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            raise("Cannot write", fileName, error);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

std::string folderOf(const std::string &fileName) {
    std::size_t slash = fileName.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

constexpr char kNameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLength = 6;
// A marker no person would give a file of their own: only names with it are ever removed.
constexpr std::string_view kTemporaryMarker = ".brumacast-";
constexpr std::string_view kTemporarySuffix = ".tmp";

bool isNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// entry is what NewTemporaryName makes of base: base + ".brumacast-" + six letters or digits +
// ".tmp".
bool isTemporaryNameOf(std::string_view base, std::string_view entry) {
    const std::size_t randomAt = base.size() + kTemporaryMarker.size();
    if (entry.size() != randomAt + kRandomLength + kTemporarySuffix.size() ||
        entry.substr(0, base.size()) != base ||
        entry.substr(base.size(), kTemporaryMarker.size()) != kTemporaryMarker ||
        entry.substr(entry.size() - kTemporarySuffix.size()) != kTemporarySuffix)
        return false;
    const std::string_view random = entry.substr(randomAt, kRandomLength);
    return std::all_of(random.begin(), random.end(), isNameCharacter);
}

bool sameFile(int fd, const std::string &name) {
    struct stat byFd {
    }, byName{};
    return ::fstat(fd, &byFd) == 0 && ::lstat(name.c_str(), &byName) == 0 &&
           byFd.st_dev == byName.st_dev && byFd.st_ino == byName.st_ino;
}

// What a chain of links ends on may be written when nothing stands there yet or it is a regular
// file of ours: a device, a FIFO or a socket is never replaced by a regular file (root may write
// in /dev), and another user's file is never taken from its owner or written into.
void checkEnd(const std::string &path, const struct stat &st) {
    if (!S_ISREG(st.st_mode))
        throw EInOutError("Cannot write " + path + " : not a regular file", EPERM);
    if (st.st_uid != ::geteuid())
        throw EInOutError("Cannot write " + path + " : owned by another user", EPERM);
}

// The end of the chain as it is now, looked at again just before it is replaced: something else
// may have been put there while the temporary file was written.
void checkEndNow(const std::string &path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0)
        checkEnd(path, st);
}

// Only a process killed before its rename leaves a temporary file behind (a write that fails
// removes its own), so what earlier processes left is looked for once per name, not at every
// write of the weather file or the information file.
std::mutex &cleanedLock() {
    static std::mutex lock;
    return lock;
}
std::set<std::string> &cleanedNames() {
    static std::set<std::string> names;
    return names;
}

void removeAbandonedOnce(const std::string &fileName) {
    {
        std::lock_guard lock(cleanedLock());
        if (cleanedNames().count(fileName) != 0)
            return;
    }
    RemoveAbandonedTemporaries(fileName);
}

bool removeIfAbandoned(const std::string &temp) {
    const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // A writer holds its lock from the temporary file's creation to its rename: a file of ours
    // nobody holds was left by a writer that never got to the rename.
    const bool removed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                         ::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, temp) &&
                         ::unlink(temp.c_str()) == 0;
    ::close(fd);
    return removed;
}

// Creates a temporary file of fileName exclusively and locks it at once. A start-up's clean-up
// that took it for abandoned in the instant between has removed its name: another is taken.
int createLockedTemp(const std::string &fileName, mode_t mode, std::string &temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = NewTemporaryName(fileName);
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            const int error = errno;
            if (error == EEXIST)
                continue;
            raise("Cannot create a temporary file for", fileName, error);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error != EWOULDBLOCK) {
                // No lock to be had here at all (ENOLCK): another name would fail the same way.
                if (sameFile(fd, temp))
                    ::unlink(temp.c_str());
                ::close(fd);
                raise("Cannot lock", fileName, error);
            }
        } else if (sameFile(fd, temp)) {
            return fd;
        }
        ::close(fd);
    }
    throw EInOutError(
        "Cannot create a temporary file for " + fileName + " : " + std::strerror(EEXIST), EEXIST);
}

// The read loop: reads fd to its end into bytes, which starts at its present size (the file's
// size as it was taken) and grows by 64 KiB while the file grows, up to capacity bytes.
enum class ReadEnd { Whole, Full, Failed };
ReadEnd readToEnd(int fd, std::vector<std::uint8_t> &bytes, std::size_t capacity, int &error) {
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() >= capacity)
                return ReadEnd::Full;
            bytes.resize(std::min(bytes.size() + 65536, capacity));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            return ReadEnd::Failed;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return ReadEnd::Whole;
}

// What both readers make of a file: nothing there, refused (error: errno, or 0 for no regular
// file), read whole, or read up to the bound with more past it.
struct HeadRead {
    enum class End { Missing, Refused, Whole, More } end = End::Refused;
    int error = 0;
    std::string reason() const { return error != 0 ? std::strerror(error) : "not a regular file"; }
};

// Reads at most maxBytes of a regular file into bytes (whose storage is reused). Looked at
// before it is opened (opening a device may do something by itself), opened without blocking (a
// FIFO never holds the caller), looked at again once open (swapped for something else
// meanwhile). One byte more than the bound is read: a file that grew past it since its size was
// taken says so like one that was already larger. sizeFirst: a file whose size already says it
// is larger is not read at all.
HeadRead readHead(const std::string &fileName, std::size_t maxBytes,
                  std::vector<std::uint8_t> &bytes, bool sizeFirst) {
    HeadRead result;
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) {
        result.error = errno;
        result.end = result.error == ENOENT ? HeadRead::End::Missing : HeadRead::End::Refused;
        return result;
    }
    if (!S_ISREG(st.st_mode))
        return result;
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        result.error = errno;
        result.end = result.error == ENOENT ? HeadRead::End::Missing : HeadRead::End::Refused;
        return result;
    }
    const std::size_t capacity = std::min(maxBytes, bytes.max_size() - 1) + 1;
    ReadEnd end = ReadEnd::Failed;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return result;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    if (sizeFirst && size >= capacity) {
        end = ReadEnd::Full;
    } else {
        try {
            bytes.resize(std::min(size, capacity - 1) + 1);
            end = readToEnd(fd, bytes, capacity, result.error);
        } catch (const std::bad_alloc &) {
            result.error = ENOMEM;
        }
    }
    ::close(fd);
    switch (end) {
    case ReadEnd::Whole:
        result.end = HeadRead::End::Whole;
        break;
    case ReadEnd::Full:
        bytes.resize(std::min(bytes.size(), capacity - 1));
        result.end = HeadRead::End::More;
        break;
    case ReadEnd::Failed:
        result.end = HeadRead::End::Refused;
        break;
    }
    return result;
}

} // namespace

std::string WriteTarget(const std::string &fileName) {
    std::string current = fileName;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0)
            return current; // nothing yet (or out of reach: the write says why)
        if (!S_ISLNK(st.st_mode)) {
            checkEnd(current, st);
            return current;
        }
        // Only a link of our own says where our file is: one planted by someone else in a
        // folder we write to would send the write wherever they chose.
        if (st.st_uid != ::geteuid())
            throw EInOutError("Cannot write " + fileName + " : " +
                                  (current == fileName
                                       ? std::string("a link of another user")
                                       : "the link " + current + " of another user"),
                              EPERM);
        char link[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), link, sizeof link - 1);
        if (n <= 0)
            raise("Cannot read the link", current, n < 0 ? errno : ENOENT);
        std::string next(link, static_cast<std::size_t>(n));
        if (next.front() != '/') {
            const std::size_t slash = current.rfind('/');
            next =
                (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + next;
        }
        current = std::move(next);
    }
    raise("Cannot write", fileName, ELOOP);
}

int OpenWritableFile(const std::string &fileName, int flags, int mode) {
    const std::string target = WriteTarget(fileName);
    // O_NOFOLLOW: a link put at the target since it was looked at is not followed; O_NONBLOCK:
    // a FIFO put there is never waited on.
    const int fd =
        ::open(target.c_str(), flags | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
               static_cast<mode_t>(mode));
    if (fd < 0)
        raise("Cannot open", target, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        raise("Cannot open", target, error);
    }
    try {
        checkEnd(target, st);
    } catch (const EInOutError &) {
        ::close(fd);
        throw;
    }
    return fd;
}

void WriteFileAtomically(const std::string &fileName, std::span<const std::uint8_t> bytes,
                         int mode) {
    const std::span<const std::uint8_t> pieces[] = {bytes};
    WriteFileAtomically(fileName, std::span<const std::span<const std::uint8_t>>(pieces), mode);
}

void WriteFileAtomically(const std::string &fileName,
                         std::span<const std::span<const std::uint8_t>> pieces, int mode) {
    const std::string target = WriteTarget(fileName);
    // What a writer killed before its rename left goes at the first write of the same file.
    removeAbandonedOnce(target);
    std::string temp;
    int fd = createLockedTemp(target, mode < 0 ? 0666 : static_cast<mode_t>(mode), temp);
    // From here on the temporary file is ours alone: on any failure it goes again.
    auto fail = [&](const char *what) {
        const int error = errno;
        ::unlink(temp.c_str());
        ::close(fd);
        raise(what, target, error);
    };
    // Set while the file is still empty: nobody reads what it will hold under rights it should
    // not have.
    const mode_t bound = mode < 0 ? 0666 : static_cast<mode_t>(mode);
    struct stat old {
    }, made{};
    if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // The user's choice of rights and group (a month file shared with a group, a weather
        // file readable by the observatory's account) outlives the replacement.
        mode_t kept = old.st_mode & bound;
        if (::fstat(fd, &made) != 0)
            fail("Cannot set the mode of");
        if (made.st_gid != old.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
            kept &= ~static_cast<mode_t>(S_IRWXG);
        if (::fchmod(fd, kept) != 0)
            fail("Cannot set the mode of");
    } else if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        fail("Cannot set the mode of");
    }
    for (const std::span<const std::uint8_t> &piece : pieces)
        writeAll(fd, piece.data(), piece.size(), temp, target);
    if (::fsync(fd) != 0)
        fail("Cannot flush");
    if (BeforeAtomicRenameHook != nullptr)
        BeforeAtomicRenameHook(temp);
    try {
        checkEndNow(target);
    } catch (const EInOutError &) {
        ::unlink(temp.c_str());
        ::close(fd);
        throw;
    }
    // Renamed while still open and locked; closing lets the next writer in.
    if (::rename(temp.c_str(), target.c_str()) != 0)
        fail("Cannot replace");
    ::close(fd); // flushed above: nothing left for the close to report
    // The rename itself must reach the disk too; a folder that cannot be flushed is no error.
    int dirFd = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void WriteFileAtomically(const std::string &fileName, const std::string &text, int mode) {
    WriteFileAtomically(fileName,
                        std::span<const std::uint8_t>(
                            reinterpret_cast<const std::uint8_t *>(text.data()), text.size()),
                        mode);
}

void WriteFileAtomically(const std::string &fileName, const std::vector<std::string> &texts,
                         int mode) {
    std::vector<std::span<const std::uint8_t>> pieces;
    pieces.reserve(texts.size());
    for (const std::string &text : texts)
        pieces.emplace_back(reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
    WriteFileAtomically(fileName, std::span<const std::span<const std::uint8_t>>(pieces), mode);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string &fileName, std::size_t maxBytes) {
    std::vector<std::uint8_t> bytes;
    ReadWholeFile(fileName, bytes, maxBytes);
    return bytes;
}

void ReadWholeFile(const std::string &fileName, std::vector<std::uint8_t> &bytes,
                   std::size_t maxBytes) {
    // Refused from its size: a file far over its bound (an old "Data.bin" of gigabytes) costs
    // neither the time nor the memory of reading it.
    const HeadRead read = readHead(fileName, maxBytes, bytes, true);
    switch (read.end) {
    case HeadRead::End::Whole:
        return;
    case HeadRead::End::More:
        bytes.clear();
        throw EInOutError("Cannot read " + fileName + " : larger than " + std::to_string(maxBytes) +
                              " bytes",
                          EFBIG);
    case HeadRead::End::Missing:
    case HeadRead::End::Refused:
        break;
    }
    throw EInOutError("Cannot open " + fileName + " : " + read.reason(),
                      read.error != 0 ? read.error : EINVAL);
}

bool ReadFileHead(const std::string &fileName, std::size_t maxBytes,
                  std::vector<std::uint8_t> &bytes) {
    const HeadRead read = readHead(fileName, maxBytes, bytes, false);
    switch (read.end) {
    case HeadRead::End::Whole:
        return false;
    case HeadRead::End::More:
        return true;
    case HeadRead::End::Missing:
    case HeadRead::End::Refused:
        break;
    }
    throw EInOutError("Cannot open " + fileName + " : " + read.reason(),
                      read.error != 0 ? read.error : EINVAL);
}

std::string NewTemporaryName(const std::string &fileName) {
    std::uint8_t random[kRandomLength] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        // No entropy yet (early at boot): unique enough with the clock, the process and a count.
        static std::atomic<std::uint64_t> count{0};
        std::uint64_t mix = static_cast<std::uint64_t>(
                                std::chrono::steady_clock::now().time_since_epoch().count()) ^
                            (static_cast<std::uint64_t>(::getpid()) << 32) ^
                            (++count * 0x9E3779B97F4A7C15ull);
        for (std::uint8_t &b : random) {
            b = static_cast<std::uint8_t>(mix);
            mix = (mix >> 8) | (mix << 56);
        }
    }
    std::string name = fileName + std::string(kTemporaryMarker);
    for (std::uint8_t b : random)
        name += kNameCharacters[b % (sizeof kNameCharacters - 1)];
    return name + std::string(kTemporarySuffix);
}

RegularFileRead ReadRegularFile(const std::string &fileName, std::size_t maxBytes) noexcept {
    RegularFileRead result;
    HeadRead read;
    try {
        read = readHead(fileName, maxBytes, result.bytes, true);
    } catch (const std::bad_alloc &) {
        read.error = ENOMEM;
    }
    switch (read.end) {
    case HeadRead::End::Whole:
        result.outcome = RegularFileRead::Outcome::Read;
        return result;
    case HeadRead::End::Missing:
        result.outcome = RegularFileRead::Outcome::Missing;
        break;
    case HeadRead::End::More:
        result.outcome = RegularFileRead::Outcome::Refused;
        result.error = fileName + " : larger than " + std::to_string(maxBytes) + " bytes";
        break;
    case HeadRead::End::Refused:
        result.outcome = RegularFileRead::Outcome::Refused;
        result.error =
            fileName + " : " +
            (read.error == ENOMEM ? std::string("not enough memory to read it") : read.reason());
        break;
    }
    result.bytes = {};
    return result;
}

std::vector<std::string> RemoveAbandonedTemporaries(const std::string &fileName) {
    return RemoveAbandonedTemporaries(std::vector<std::string>{fileName});
}

std::vector<std::string> RemoveAbandonedTemporaries(const std::vector<std::string> &fileNames) {
    std::map<std::string, std::vector<std::string>> basesByFolder;
    {
        std::lock_guard lock(cleanedLock());
        for (const std::string &fileName : fileNames) {
            const std::size_t slash = fileName.rfind('/');
            basesByFolder[folderOf(fileName)].push_back(
                slash == std::string::npos ? fileName : fileName.substr(slash + 1));
            cleanedNames().insert(fileName);
        }
    }
    std::vector<std::string> removed;
    for (const auto &[folder, bases] : basesByFolder) {
        DIR *dir = ::opendir(folder.c_str());
        if (dir == nullptr)
            continue;
        std::vector<std::string> candidates;
        while (const dirent *entry = ::readdir(dir))
            if (std::any_of(bases.begin(), bases.end(), [&](const std::string &base) {
                    return isTemporaryNameOf(base, entry->d_name);
                }))
                candidates.push_back(folder + "/" + entry->d_name);
        ::closedir(dir);
        for (const std::string &temp : candidates)
            if (removeIfAbandoned(temp))
                removed.push_back(temp);
    }
    return removed;
}

bool FileExists(const std::string &fileName) {
    struct stat st {};
    return ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string NumberedName(const std::string &base, int n) {
    return n == 0 ? base : base + std::to_string(n);
}

bool NameTaken(const std::string &name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 || errno != ENOENT;
}

namespace {

// Names beside a file for what is kept of it: base, base + "1", base + "2"... A bound only so
// that a folder full of such names ends in an error rather than a long search.
constexpr int kFreeNameAttempts = 10000;

// Calls place(candidate) with base, base1... until it succeeds or fails for another reason than
// the name being taken (EEXIST): the name taken, or the error.
template <typename Place>
std::string placeUnderFreeName(const std::string &base, int &error, Place place) {
    for (int n = 0; n < kFreeNameAttempts; ++n) {
        const std::string candidate = NumberedName(base, n);
        if (place(candidate))
            return candidate;
        error = errno;
        if (error != EEXIST)
            return {};
    }
    error = EEXIST;
    return {};
}

} // namespace

std::string LinkUnderFreeName(const std::string &fileName, const std::string &base) {
    int error = 0;
    const std::string name = placeUnderFreeName(base, error, [&](const std::string &candidate) {
        // The file itself, not a link to it: what is kept must not change when the file the
        // link leads to is replaced.
        return ::linkat(AT_FDCWD, fileName.c_str(), AT_FDCWD, candidate.c_str(),
                        AT_SYMLINK_FOLLOW) == 0;
    });
    if (name.empty())
        throw EInOutError("Cannot link " + fileName + " as " + base + " : " + std::strerror(error),
                          error);
    return name;
}

void KeepCopy(const std::string &fileName, const std::string &copyName, std::size_t maxBytes) {
    const std::string target = WriteTarget(copyName);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = NewTemporaryName(target);
        if (::linkat(AT_FDCWD, fileName.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                continue; // a name some other file has: take another
            break;
        }
        // When the copy is that file already (the last write of the file failed), the rename
        // does nothing and the temporary name is still there.
        const bool renamed = ::rename(temp.c_str(), target.c_str()) == 0;
        if (!renamed || FileExists(temp))
            ::unlink(temp.c_str());
        if (renamed)
            return;
        break;
    }
    // A copy is no more open to others than the file it keeps.
    struct stat source {};
    const int mode =
        ::stat(fileName.c_str(), &source) == 0 ? static_cast<int>(source.st_mode & 0666) : -1;
    WriteFileAtomically(copyName, ReadWholeFile(fileName, maxBytes), mode);
}

std::string RenameToFreeName(const std::string &fileName, const std::string &base) {
    int error = 0;
    const std::string name = placeUnderFreeName(base, error, [&](const std::string &candidate) {
        if (::renameat2(AT_FDCWD, fileName.c_str(), AT_FDCWD, candidate.c_str(),
                        RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system that cannot rename without replacing: a link and an unlink do the same
        // for a file; failing that (no links there either), a rename to a name seen free.
        if (::link(fileName.c_str(), candidate.c_str()) == 0) {
            ::unlink(fileName.c_str());
            return true;
        }
        if (errno == EEXIST)
            return false;
        if (NameTaken(candidate)) {
            errno = EEXIST;
            return false;
        }
        return ::rename(fileName.c_str(), candidate.c_str()) == 0;
    });
    if (name.empty())
        throw EInOutError(
            "Cannot rename " + fileName + " as " + base + " : " + std::strerror(error), error);
    return name;
}

void ForceDirectories(const std::string &dir, int mode) {
    std::string path;
    std::size_t pos = 0;
    while (pos <= dir.size()) {
        std::size_t slash = dir.find('/', pos);
        if (slash == std::string::npos)
            slash = dir.size();
        path = dir.substr(0, slash);
        pos = slash + 1;
        if (path.empty())
            continue;
        if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
            raise("Cannot create the folder", path, errno);
    }
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        raise("Cannot create the folder", dir, ENOTDIR);
}

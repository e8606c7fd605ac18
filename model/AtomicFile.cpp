#include "model/AtomicFile.h"

#include "model/Errors.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

void (*BeforeAtomicRenameHook)(const std::string &tempName) = nullptr;

namespace {

[[noreturn]] void raise(const std::string &what, const std::string &fileName, int error) {
    throw EInOutError(what + " " + fileName + " : " + std::strerror(error), error);
}

void writeAll(int fd, const std::uint8_t *data, std::size_t size, const std::string &name) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            ::unlink(name.c_str());
            raise("Cannot write", name, error);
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

// Opens what stands at the temporary name for writing without ever waiting in open() (a FIFO
// nobody reads would block it for good) and keeps it only when it is a regular file of ours
// with no other name: a link, a FIFO, a device or a file planted there by someone else is
// refused, never written through.
int openOwnRegularFile(const std::string &temp, mode_t mode) {
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        // ENXIO: a FIFO without a reader; ELOOP: a symbolic link.
        if (::lstat(temp.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw EInOutError("Cannot create " + temp + " : not a regular file", error);
        raise("Cannot create", temp, error);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        ::close(fd);
        throw EInOutError("Cannot create " + temp + " : not a regular file of its own", EPERM);
    }
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        throw EInOutError("Cannot create " + temp + " : owned by another user", EPERM);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// Opens the temporary file locked and empty. Another writer of the same file (a second
// instance saving the same month, or writing the information file) holds the lock until it has
// renamed its own temporary file: it is waited for, never truncated or renamed away under it.
int openLockedTemp(const std::string &temp, mode_t mode) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        int fd = openOwnRegularFile(temp, mode);
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if ((error != EWOULDBLOCK && error != EINTR) ||
                std::chrono::steady_clock::now() > deadline) {
                ::close(fd);
                raise("Cannot lock", temp, error);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        struct stat byFd {
        }, byName{};
        if (::fstat(fd, &byFd) == 0 && ::stat(temp.c_str(), &byName) == 0 &&
            byFd.st_dev == byName.st_dev && byFd.st_ino == byName.st_ino) {
            if (::ftruncate(fd, 0) != 0) {
                const int error = errno;
                ::close(fd);
                raise("Cannot truncate", temp, error);
            }
            return fd;
        }
        // The file waited for has been renamed into place meanwhile: start a new one.
        ::close(fd);
    }
}

// Reads at most maxBytes + 1 bytes: a file that grew past the limit since its size was taken
// is refused like one that was already too long.
RegularFileRead readOpened(int fd, const std::string &fileName, std::size_t size,
                           std::size_t maxBytes) {
    RegularFileRead result;
    result.outcome = RegularFileRead::Outcome::Refused;
    std::vector<std::uint8_t> &bytes = result.bytes;
    bytes.resize(size + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > maxBytes) {
                result.error = fileName + " : larger than " + std::to_string(maxBytes) + " bytes";
                bytes.clear();
                return result;
            }
            bytes.resize(std::min(bytes.size() + 65536, maxBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.error = fileName + " : " + std::strerror(errno);
            bytes.clear();
            return result;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    result.outcome = RegularFileRead::Outcome::Read;
    return result;
}

} // namespace

void WriteFileAtomically(const std::string &fileName, std::span<const std::uint8_t> bytes,
                         int mode) {
    const std::span<const std::uint8_t> pieces[] = {bytes};
    WriteFileAtomically(fileName, std::span<const std::span<const std::uint8_t>>(pieces), mode);
}

void WriteFileAtomically(const std::string &fileName,
                         std::span<const std::span<const std::uint8_t>> pieces, int mode) {
    const std::string temp = fileName + ".tmp";
    int fd = openLockedTemp(temp, mode < 0 ? 0666 : static_cast<mode_t>(mode));
    if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        raise("Cannot set the mode of", temp, error);
    }
    for (const std::span<const std::uint8_t> &piece : pieces)
        writeAll(fd, piece.data(), piece.size(), temp);
    if (::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        raise("Cannot flush", temp, error);
    }
    if (BeforeAtomicRenameHook != nullptr)
        BeforeAtomicRenameHook(temp);
    // Renamed while still open and locked; closing lets the next writer in.
    if (::rename(temp.c_str(), fileName.c_str()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        ::close(fd);
        raise("Cannot replace", fileName, error);
    }
    ::close(fd); // flushed above: nothing left for the close to report
    // The rename itself must reach the disk too; a folder that cannot be flushed is no error.
    int dirFd = ::open(folderOf(fileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

std::vector<std::uint8_t> ReadWholeFile(const std::string &fileName) {
    std::vector<std::uint8_t> bytes;
    ReadWholeFile(fileName, bytes);
    return bytes;
}

void ReadWholeFile(const std::string &fileName, std::vector<std::uint8_t> &bytes) {
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        raise("Cannot open", fileName, errno);
    // Sized to the file; storage kept from an earlier call is reused without clearing it.
    struct stat st {};
    bytes.resize(::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size)
                                                         : 0);
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size())
            bytes.resize(bytes.size() + 65536); // the file grew meanwhile
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            raise("Cannot read", fileName, error);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    ::close(fd);
}

RegularFileRead ReadRegularFile(const std::string &fileName, std::size_t maxBytes) noexcept {
    RegularFileRead result;
    try {
        // Looked at before it is opened: opening a device may do something by itself.
        struct stat st {};
        if (::stat(fileName.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return result;
            result.outcome = RegularFileRead::Outcome::Refused;
            result.error = fileName + " : " + std::strerror(errno);
            return result;
        }
        result.outcome = RegularFileRead::Outcome::Refused;
        if (!S_ISREG(st.st_mode)) {
            result.error = fileName + " : not a regular file";
            return result;
        }
        if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
            result.error = fileName + " : larger than " + std::to_string(maxBytes) + " bytes";
            return result;
        }
        const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            result.outcome = errno == ENOENT ? RegularFileRead::Outcome::Missing
                                             : RegularFileRead::Outcome::Refused;
            result.error = fileName + " : " + std::strerror(errno);
            return result;
        }
        // Swapped for something else since it was looked at.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            result.error = fileName + " : not a regular file";
            return result;
        }
        result = readOpened(fd, fileName, std::min(static_cast<std::size_t>(st.st_size), maxBytes),
                            maxBytes);
        ::close(fd);
    } catch (const std::bad_alloc &) {
        result.outcome = RegularFileRead::Outcome::Refused;
        result.bytes = {};
        result.error = fileName + " : not enough memory to read it";
    }
    return result;
}

bool RemoveAbandonedTemporary(const std::string &fileName) {
    const std::string temp = fileName + ".tmp";
    const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat st {};
    // A writer holds its lock from the temporary file's creation to its rename: a file of ours
    // nobody holds was left by a writer that never got to the rename.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat byName {};
        if (::lstat(temp.c_str(), &byName) == 0 && byName.st_dev == st.st_dev &&
            byName.st_ino == st.st_ino)
            removed = ::unlink(temp.c_str()) == 0;
    }
    ::close(fd);
    return removed;
}

bool FileExists(const std::string &fileName) {
    struct stat st {};
    return ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

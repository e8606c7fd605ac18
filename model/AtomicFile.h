// Whole-file reads and writes: a write leaves either the old or the new file, never a mix.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Writes a temporary file of its own beside fileName (see NewTemporaryName), flushes it to the
// disk, renames it over fileName and flushes the folder. The temporary file is created
// exclusively, so no file the program did not make is ever written, truncated or removed, and
// it is locked from its creation to its rename, so a writer killed halfway can be told from one
// still writing: what such a writer left is removed at the process's first write of the file. Two
// processes writing the same file each rename a whole file of their own: the last rename wins. An
// existing fileName that is no regular file (a device, a FIFO, a socket) is refused, never
// replaced; a symbolic link there is replaced itself. mode < 0: the usual 0666 less the umask;
// otherwise exactly that mode (e.g. 0600). Raises EInOutError carrying the file name and the
// system's reason; the old file is untouched.
void WriteFileAtomically(const std::string &fileName, std::span<const std::uint8_t> bytes,
                         int mode = -1);
void WriteFileAtomically(const std::string &fileName, const std::string &text, int mode = -1);
// The same with the file's content given as pieces, written one after the other.
void WriteFileAtomically(const std::string &fileName,
                         std::span<const std::span<const std::uint8_t>> pieces, int mode = -1);
void WriteFileAtomically(const std::string &fileName, const std::vector<std::string> &texts,
                         int mode = -1);

// A fresh name for a temporary file of fileName: fileName + ".brumacast-" + six random letters or
// digits + ".tmp", a name no person gives a file of their own. Not created: the caller creates it
// exclusively (and takes another on EEXIST).
std::string NewTemporaryName(const std::string &fileName);

// A file read only when it is a regular file of at most maxBytes, opened without blocking (a
// FIFO or a device never holds the caller, /dev/zero never fills its memory). The outcome is a
// value: the bytes, no file at all, or the refusal with the path and the reason. Never raises.
struct RegularFileRead {
    enum class Outcome { Read, Missing, Refused };
    Outcome outcome = Outcome::Missing;
    std::vector<std::uint8_t> bytes;
    std::string error; // "<path> : <reason>" unless read
};
RegularFileRead ReadRegularFile(const std::string &fileName, std::size_t maxBytes) noexcept;

// The whole content; raises EInOutError when the file cannot be opened or read.
std::vector<std::uint8_t> ReadWholeFile(const std::string &fileName);
// The same into the caller's buffer, which keeps its storage from one file to the next.
void ReadWholeFile(const std::string &fileName, std::vector<std::uint8_t> &bytes);

// Removes the temporary files of fileName that writers killed before their rename left: files
// named as NewTemporaryName names them, regular, of ours, that no writer holds (one writing now
// is left alone). Anything else, "<name>.tmp" or "<name>.backup.tmp" among them, is no file of
// ours. Returns the names removed. WriteFileAtomically looks for them itself at the process's
// first write of a name, and not at all for a name already cleaned here.
std::vector<std::string> RemoveAbandonedTemporaries(const std::string &fileName);
// The same for several files, each folder among them read once.
std::vector<std::string> RemoveAbandonedTemporaries(const std::vector<std::string> &fileNames);

bool FileExists(const std::string &fileName);
// Creates the folder with every missing parent; raises EInOutError when that fails.
void ForceDirectories(const std::string &dir, int mode = 0777);

// Test seam: when set, called with the temporary file's name once it is written and flushed,
// just before the rename.
extern void (*BeforeAtomicRenameHook)(const std::string &tempName);

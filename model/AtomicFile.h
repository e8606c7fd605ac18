// Whole-file reads and writes: a write leaves either the old or the new file, never a mix.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Where a write of fileName lands: the name itself, or the end of a chain of links of the
// process's user (a settings file among a user's dotfiles, a month file kept on another disk), so
// that the link stays and the file it leads to is written. A link of another user anywhere in
// the chain is refused, and so is its end unless nothing stands there yet or it is a regular file
// of the process's user: a device, a FIFO, a socket, a folder or another user's file is never
// written, even by root (root following a link into another user's file would take it from its
// owner or write into it). Folders on the way are followed as they are. Raises EInOutError naming
// the file and why.
std::string WriteTarget(const std::string &fileName);

// Opens what fileName leads to (WriteTarget) with `flags` (O_WRONLY | O_APPEND for a log, O_RDWR
// for a lock), creating it with `mode` when nothing stands there yet. Never waits: a FIFO or a
// link put there since it was looked at is refused, not opened. Returns the descriptor; raises
// EInOutError naming the file and why.
int OpenWritableFile(const std::string &fileName, int flags, int mode);

// Writes a temporary file of its own beside what fileName leads to (WriteTarget: a link of the
// user stays a link), flushes it to the disk, renames it over that file and flushes the folder.
// The temporary file is created exclusively, so no file the program did not make is ever
// written, truncated or removed, and it is locked from its creation to its rename, so a writer
// killed halfway can be told from one still writing: what such a writer left is removed at the
// process's first write of the file. Two processes writing the same file each rename a whole
// file of their own: the last rename wins. A file replaced keeps its group and its mode, within
// `mode`; a new one gets `mode` (mode < 0: the usual 0666 less the umask, and 0666 as the bound;
// e.g. 0600 keeps a file private whatever mode it had). A group the user may not give the file
// keeps none of its rights. Raises EInOutError carrying the file name and the system's reason;
// the old file is untouched.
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

// The whole content of a regular file of at most maxBytes, opened without blocking as
// ReadRegularFile opens it; a larger file is refused from its size, before anything is read.
// Raises EInOutError naming the file and why (missing, no regular file, larger, a read error).
std::vector<std::uint8_t> ReadWholeFile(const std::string &fileName, std::size_t maxBytes);
// The same into the caller's buffer, which keeps its storage from one file to the next.
void ReadWholeFile(const std::string &fileName, std::vector<std::uint8_t> &bytes,
                   std::size_t maxBytes);
// The first maxBytes bytes of a regular file (all of it when it is shorter), read the same way
// into the caller's buffer; true when the file holds more than that.
bool ReadFileHead(const std::string &fileName, std::size_t maxBytes,
                  std::vector<std::uint8_t> &bytes);

// The names tried in turn for what is kept beside a file: base (n = 0), then base + "1", "2"...
std::string NumberedName(const std::string &base, int n);
// A second name for the file fileName is or leads to (a link is followed: the second name keeps
// what the file holds now, whatever is later written through the link), beside fileName: base,
// or base + "1", "2"... when an entry of any kind stands there (a link never replaces anything).
// A hard link: it needs no room on the disk and the file keeps its own name. Returns the name
// taken; raises EInOutError when no link can be made (a file system without links, or the file
// on another one, a full folder...).
std::string LinkUnderFreeName(const std::string &fileName, const std::string &base);
// copyName (as WriteFileAtomically writes it: a link of the user stays a link) becomes what
// fileName holds now, replaced whole or not at all: a second name for the file fileName leads
// to, or where that cannot be (no links there, another disk), a copy of at most maxBytes.
// Raises EInOutError when neither can be made; copyName is then as it was.
void KeepCopy(const std::string &fileName, const std::string &copyName, std::size_t maxBytes);
// Moves what stands at fileName to base, or base + "1", "2"... whichever nothing stands at;
// never replaces anything, needs no room on the disk. Returns the name taken; raises
// EInOutError when it cannot be moved.
std::string RenameToFreeName(const std::string &fileName, const std::string &base);

// Removes the temporary files of fileName that writers killed before their rename left: files
// named as NewTemporaryName names them, regular, of ours, that no writer holds (one writing now
// is left alone). Anything else, "<name>.tmp" or "<name>.backup.tmp" among them, is no file of
// ours. Returns the names removed. WriteFileAtomically looks for them itself at the process's
// first write of a name, and not at all for a name already cleaned here.
std::vector<std::string> RemoveAbandonedTemporaries(const std::string &fileName);
// The same for several files, each folder among them read once.
std::vector<std::string> RemoveAbandonedTemporaries(const std::vector<std::string> &fileNames);

// A regular file stands at the name (a link to one counts).
bool FileExists(const std::string &fileName);
// Anything stands at the name: a file of any kind, a folder, a link (even a broken one).
bool NameTaken(const std::string &name);
// Creates the folder with every missing parent; raises EInOutError when that fails.
void ForceDirectories(const std::string &dir, int mode = 0777);

// Test seam: when set, called with the temporary file's name once it is written and flushed,
// just before the rename.
extern void (*BeforeAtomicRenameHook)(const std::string &tempName);

#include "model/AtomicFile.h"
#include "model/Errors.h"
#include "tests/support/ChildWithin.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
// Far beyond what the tests write.
constexpr std::size_t kTestFileMaxBytes = 64u << 20;
} // namespace

// Two running instances may save the same file (the information file, a month's data) at the
// same moment: each save must still leave one whole version, never a mix of both.
TEST(AtomicFile, TwoProcessesWritingOneFileLeaveOneWholeVersion) {
    const std::string name = MakeTestFolder("atomic") + "/2024_03.bin";
    const std::string longer(3 << 20, 'a'), shorter(2 << 20, 'b');
    constexpr int kRounds = 40;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 0;
        try {
            for (int i = 0; i < kRounds; ++i)
                WriteFileAtomically(name, longer);
        } catch (...) {
            code = 1;
        }
        ::_exit(code);
    }
    int mixed = 0;
    for (int i = 0; i < kRounds; ++i) {
        WriteFileAtomically(name, shorter);
        const std::vector<std::uint8_t> now = ReadWholeFile(name, kTestFileMaxBytes);
        const std::string text(now.begin(), now.end());
        if (text != longer && text != shorter)
            ++mixed;
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::vector<std::uint8_t> last = ReadWholeFile(name, kTestFileMaxBytes);
    const std::string text(last.begin(), last.end());
    EXPECT_TRUE(text == longer || text == shorter) << text.size() << " bytes";
    EXPECT_EQ(mixed, 0);
}

namespace {

std::vector<std::string> entriesOf(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The type bits of what stands at the name, without following a link.
mode_t typeOf(const std::string &name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

} // namespace

// Whatever stands at "<name>.tmp" (a file of the user's own, or something planted in a shared
// folder) is no file of ours: the write makes a temporary file of its own and leaves it alone,
// never truncated, written through, waited on or removed.
TEST(AtomicFile, WhatStandsAtTheOldTemporaryNameIsLeftAlone) {
    struct Planted {
        const char *what;
        std::function<int(const std::string &temp, const std::string &victim)> plant;
        const char *content; // what it holds afterwards, when it is a regular file
    } cases[] = {
        {"a file of the user's",
         [](const std::string &temp, const std::string &) {
             WriteFileAtomically(temp, std::string("the user's notes"));
             return 0;
         },
         "the user's notes"},
        {"a FIFO nobody reads",
         [](const std::string &temp, const std::string &) { return ::mkfifo(temp.c_str(), 0666); },
         nullptr},
        {"a link to another file",
         [](const std::string &temp, const std::string &victim) {
             return ::symlink(victim.c_str(), temp.c_str());
         },
         nullptr},
        {"a second name of another file",
         [](const std::string &temp, const std::string &victim) {
             return ::link(victim.c_str(), temp.c_str());
         },
         "theirs"},
    };
    for (const Planted &c : cases) {
        const std::string folder = MakeTestFolder("atomic-planted");
        const std::string victim = folder + "/other.txt", name = folder + "/recfile.txt";
        const std::string planted = name + ".tmp";
        WriteFileAtomically(victim, std::string("theirs"));
        ASSERT_EQ(c.plant(planted, victim), 0) << c.what;
        const mode_t type = typeOf(planted);
        const int code = ExitCodeWithin(
            [&] {
                try {
                    WriteFileAtomically(name, std::string("ours"));
                    return 0;
                } catch (const EInOutError &) {
                    return 1;
                }
            },
            std::chrono::seconds(10));
        EXPECT_EQ(code, 0) << c.what << (code == -1 ? ": still blocked after 10 s" : "");
        EXPECT_EQ(ReadFileText(name), "ours") << c.what;
        EXPECT_EQ(ReadFileText(victim), "theirs") << c.what;
        EXPECT_EQ(typeOf(planted), type) << c.what;
        if (c.content != nullptr) {
            EXPECT_EQ(ReadFileText(planted), c.content) << c.what;
        }
        // No temporary file of ours is left beside them.
        EXPECT_EQ(entriesOf(folder),
                  (std::vector<std::string>{"other.txt", "recfile.txt", "recfile.txt.tmp"}))
            << c.what;
    }
}

// A device, a FIFO or a socket at the name itself is never replaced by a regular file (root
// may replace anything in /dev; a device made here stands in for /dev/null): the write is
// refused with the reason, leaves it as it was and leaves no temporary file.
TEST(AtomicFile, ATargetThatIsNoRegularFileIsRefusedNeverReplaced) {
    struct Target {
        const char *what;
        std::function<int(const std::string &name)> make;
    } cases[] = {
        {"a FIFO", [](const std::string &name) { return ::mkfifo(name.c_str(), 0666); }},
        {"a socket",
         [](const std::string &name) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name.c_str());
             const int bound =
                 ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
             ::close(fd);
             return bound;
         }},
        {"a character device like /dev/null",
         [](const std::string &name) {
             return ::mknod(name.c_str(), S_IFCHR | 0666, makedev(1, 3));
         }},
    };
    for (const Target &c : cases) {
        const std::string folder = MakeTestFolder("atomic-device");
        const std::string name = folder + "/recfile.txt";
        if (c.make(name) != 0) {
            std::cout << "[ skipped  ] " << c.what << ": " << std::strerror(errno) << "\n";
            continue;
        }
        const mode_t type = typeOf(name);
        try {
            WriteFileAtomically(name, std::string(69, 'x'));
            ADD_FAILURE() << c.what << " was replaced";
        } catch (const EInOutError &e) {
            EXPECT_NE(std::string(e.what()).find(name + " : not a regular file"), std::string::npos)
                << c.what << ": " << e.what();
        }
        EXPECT_EQ(typeOf(name), type) << c.what;
        EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"recfile.txt"}) << c.what;
    }
}

// Where locks cannot be taken at all (a network file system without them answers ENOLCK), a
// write fails with that reason and leaves no temporary file behind, not a hundred of them.
TEST(AtomicFile, AWriteThatCannotLockSaysWhyAndLeavesNothing) {
    const std::string folder = MakeTestFolder("atomic-nolock");
    const std::string name = folder + "/recfile.txt";
    constexpr int kNoFilter = 77;
    const int code = ExitCodeWithin(
        [&] {
            // From here on, in this child alone, every flock answers ENOLCK.
            sock_filter rules[] = {
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_flock, 0, 1),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOLCK),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            };
            sock_fprog program{static_cast<unsigned short>(std::size(rules)), rules};
            if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
                return kNoFilter;
            try {
                WriteFileAtomically(name, std::string("a line"));
                return 1;
            } catch (const EInOutError &e) {
                const std::string expected = "Cannot lock " + name + " : " + std::strerror(ENOLCK);
                if (std::string(e.what()) != expected) {
                    std::cerr << e.what() << '\n';
                    return 2;
                }
                return 0;
            }
        },
        std::chrono::seconds(20));
    if (code == kNoFilter)
        GTEST_SKIP() << "no system call filter here to make flock fail";
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(entriesOf(folder).empty()) << entriesOf(folder).size() << " files left";
}

// A writer killed before its rename leaves its temporary file; one still writing holds it
// locked. Only a file named as ours, regular and of ours, that nobody holds is removed.
TEST(AtomicFile, OnlyAnAbandonedTemporaryFileOfOursIsRemoved) {
    const std::string folder = MakeTestFolder("atomic-abandoned");
    const std::string name = folder + "/2026_12.bin";
    EXPECT_TRUE(RemoveAbandonedTemporaries(name).empty()); // nothing there

    // A save killed just before its rename.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        BeforeAtomicRenameHook = [](const std::string &) { ::raise(SIGKILL); };
        WriteFileAtomically(name, std::string("half of a month"));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> left = entriesOf(folder);
    ASSERT_EQ(left.size(), 1u);
    const std::string temp = folder + "/" + left[0];
    EXPECT_EQ(left[0].rfind("2026_12.bin.", 0), 0u) << left[0];
    EXPECT_EQ(ReadFileText(temp), "half of a month");
    EXPECT_NE(temp, NewTemporaryName(name)); // each write has a name of its own

    const int writer = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    EXPECT_TRUE(RemoveAbandonedTemporaries(name).empty()); // held: a save is writing it
    EXPECT_TRUE(FileExists(temp));
    ::close(writer);

    // The user's own files, and anything but a regular file at a name like ours, stay. Names a
    // person gives have six letters or digits between the dots too.
    const std::string usersOwn[] = {".tmp", ".notes.tmp", ".backup.tmp", ".before.tmp",
                                    ".2026v2.tmp"};
    for (const std::string &suffix : usersOwn)
        WriteFileAtomically(name + suffix, std::string("the user's"));
    const std::string fifo = NewTemporaryName(name), link = NewTemporaryName(name);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink((folder + "/elsewhere").c_str(), link.c_str()), 0);
    EXPECT_EQ(RemoveAbandonedTemporaries(name), std::vector<std::string>{temp});
    EXPECT_FALSE(FileExists(temp));
    EXPECT_EQ(entriesOf(folder).size(), std::size(usersOwn) + 2);
    for (const std::string &suffix : usersOwn)
        EXPECT_EQ(ReadFileText(name + suffix), "the user's") << suffix;

    // The first write of a file in the next process removes what a killed one left (the weather
    // file, the information file and the images are written again and again, never loaded).
    const std::string weather = folder + "/recfile.txt";
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        BeforeAtomicRenameHook = [](const std::string &) { ::raise(SIGKILL); };
        WriteFileAtomically(weather, std::string("half a line"));
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    EXPECT_EQ(entriesOf(folder).size(), std::size(usersOwn) + 3);
    WriteFileAtomically(weather, std::string("a whole line"));
    EXPECT_EQ(entriesOf(folder).size(), std::size(usersOwn) + 3); // the file, for what was left
    EXPECT_EQ(ReadFileText(weather), "a whole line");
}

namespace {

// The bytes this process has read from files so far (/proc/self/io "rchar").
long long BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);)
        if (line.rfind("rchar:", 0) == 0)
            return std::stoll(line.substr(6));
    return -1;
}

} // namespace

// A file far over its bound (a sparse one here: an old "Data.bin" of gigabytes, a settings
// file grown without end) is refused from its size: none of it is read, so it costs a start
// neither seconds nor memory. Every capped whole-file read does so.
TEST(AtomicFile, AFileOverItsBoundIsRefusedBeforeAnyOfItIsRead) {
    const std::string name = MakeTestFolder("atomic-bound") + "/Data.bin";
    WriteFileAtomically(name, std::string("old"));
    std::filesystem::resize_file(name, 64u << 20);
    constexpr std::size_t kBound = 4u << 20;
    struct Reader {
        const char *what;
        std::function<bool()> refuses;
    } readers[] = {
        {"ReadWholeFile",
         [&] {
             try {
                 ReadWholeFile(name, kBound);
                 return false;
             } catch (const EInOutError &e) {
                 return std::string(e.what()).find("larger than") != std::string::npos;
             }
         }},
        {"ReadWholeFile into a buffer",
         [&] {
             std::vector<std::uint8_t> bytes(10, 1);
             try {
                 ReadWholeFile(name, bytes, kBound);
                 return false;
             } catch (const EInOutError &) {
                 return bytes.empty();
             }
         }},
        {"ReadRegularFile",
         [&] {
             return ReadRegularFile(name, kBound).outcome == RegularFileRead::Outcome::Refused;
         }},
    };
    for (const Reader &reader : readers) {
        const long long before = BytesReadSoFar();
        ASSERT_GE(before, 0) << "no /proc/self/io";
        EXPECT_TRUE(reader.refuses()) << reader.what;
        EXPECT_LT(BytesReadSoFar() - before, 64 << 10) << reader.what << " read the file";
    }
}

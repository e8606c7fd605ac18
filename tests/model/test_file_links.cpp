// What stands at the name of a file the program writes (a link of the user's, another user's
// link or file, a dangling link, a FIFO) decides where each writer writes or whether it refuses,
// by one rule, as the user and as root; and a replaced file keeps its rights and its group.
#include "model/AtomicFile.h"
#include "model/Errors.h"
#include "model/Folders.h"
#include "model/Log.h"
#include "model/SettingsStore.h"
#include "tests/support/ChildWithin.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The plain user root plays (nobody), another user and a group of neither.
constexpr uid_t kUser = 65534;
constexpr gid_t kUserGroup = 65534;
constexpr uid_t kOtherUser = 4242;
constexpr gid_t kSharedGroup = 4242;

bool runningAsRoot() {
    return ::geteuid() == 0;
}

// Runs `step` in a child process whose current folder is `folder`: as the plain user kUser (in
// `groups` besides its own) when `asUser`, else as the test's own user. Names relative to the
// folder reach it whatever its parents let a plain user do.
int RunIn(const std::string &folder, bool asUser, const std::vector<gid_t> &groups,
          const std::function<int()> &step) {
    return ExitCodeWithin(
        [&] {
            if (::chdir(folder.c_str()) != 0)
                return 120;
            if (asUser && (::setgroups(groups.size(), groups.data()) != 0 ||
                           ::setresgid(kUserGroup, kUserGroup, kUserGroup) != 0 ||
                           ::setresuid(kUser, kUser, kUser) != 0))
                return 121;
            return step();
        },
        std::chrono::seconds(20));
}

void own(const std::string &path, uid_t uid) {
    ASSERT_EQ(::lchown(path.c_str(), uid, static_cast<gid_t>(-1)), 0) << path;
}

// The folder of one case: data/ where the name is, disk/ (the user's, another disk in life) and
// theirs/ (another user's, open to all as a shared folder can be).
struct Layout {
    std::string folder;
    uid_t user;       // who writes
    uid_t other;      // another user: root when a plain user writes
    bool anotherUser; // other can own things here (the test runs as root)

    std::string at(const std::string &name) const { return folder + "/" + name; }
    void file(const std::string &name, const std::string &text, uid_t owner) const {
        WriteFileAtomically(at(name), text);
        if (anotherUser)
            own(at(name), owner);
    }
    void link(const std::string &name, const std::string &to, uid_t owner) const {
        ASSERT_EQ(::symlink(to.c_str(), at(name).c_str()), 0) << name;
        if (anotherUser)
            own(at(name), owner);
    }
    std::vector<std::string> temporaries() const {
        std::vector<std::string> found;
        for (const auto &entry : fs::recursive_directory_iterator(folder))
            if (entry.path().filename().string().find(".brumacast-") != std::string::npos)
                found.push_back(entry.path().string());
        return found;
    }
};

Layout MakeLayout(const std::string &hint, bool asUser) {
    Layout l{MakeTestFolder(hint), asUser ? kUser : ::geteuid(), asUser ? 0 : kOtherUser,
             runningAsRoot()};
    for (const char *sub : {"data", "disk", "theirs"})
        fs::create_directory(l.at(sub));
    if (l.anotherUser) {
        for (const std::string &mine : {l.folder, l.at("data"), l.at("disk")})
            own(mine, l.user);
        own(l.at("theirs"), l.other);
    }
    fs::permissions(l.at("theirs"), fs::perms::all);
    return l;
}

enum class Outcome { Written, Refused };

struct Planted {
    const char *what;
    // Plants what stands at `name` (in data/), with `target` where the content would go.
    std::function<void(const Layout &, const std::string &name)> plant;
    const char *target; // relative to the case's folder
    Outcome outcome;
    bool needsAnotherUser;
};

const std::vector<Planted> &plantedCases() {
    static const std::vector<Planted> cases = {
        {"a link of the user's to a file of theirs on another disk",
         [](const Layout &l, const std::string &name) {
             l.file("disk/kept", "before\n", l.user);
             l.link(name, "../disk/kept", l.user);
         },
         "disk/kept", Outcome::Written, false},
        {"two links of the user's",
         [](const Layout &l, const std::string &name) {
             l.file("disk/kept", "before\n", l.user);
             l.link("disk/hop", "kept", l.user);
             l.link(name, "../disk/hop", l.user);
         },
         "disk/kept", Outcome::Written, false},
        {"a dangling link of the user's",
         [](const Layout &l, const std::string &name) { l.link(name, "../disk/new", l.user); },
         "disk/new", Outcome::Written, false},
        {"a link of the user's to a FIFO",
         [](const Layout &l, const std::string &name) {
             ASSERT_EQ(::mkfifo(l.at("disk/fifo").c_str(), 0666), 0);
             l.link(name, "../disk/fifo", l.user);
         },
         "disk/fifo", Outcome::Refused, false},
        {"a link of the user's to another user's file",
         [](const Layout &l, const std::string &name) {
             l.file("theirs/file", "theirs\n", l.other);
             l.link(name, "../theirs/file", l.user);
         },
         "theirs/file", Outcome::Refused, true},
        {"another user's link to a file of the user's",
         [](const Layout &l, const std::string &name) {
             l.file("disk/kept", "before\n", l.user);
             l.link(name, "../disk/kept", l.other);
         },
         "disk/kept", Outcome::Refused, true},
        {"another user's dangling link",
         [](const Layout &l, const std::string &name) { l.link(name, "../theirs/new", l.other); },
         "theirs/new", Outcome::Refused, true},
        {"another user's file",
         [](const Layout &l, const std::string &name) { l.file(name, "theirs\n", l.other); },
         nullptr, Outcome::Refused, true},
    };
    return cases;
}

// A writer of the program: it writes (or refuses) at `name`, a name in data/, run from the
// case's folder. 0 when it said it wrote, 1 when it said it refused.
struct Writer {
    const char *what;
    const char *name;
    std::function<int(const std::string &name)> write;
    // What the target holds after a write, given what it held before.
    std::function<std::string(const std::string &before)> written;
    bool saysWhenRefused = true; // a log line is lost without a word
};

const std::vector<Writer> &writers() {
    static const std::vector<Writer> all = {
        {"a file replaced whole (month file, settings, information file, image, CSV, weather "
         "file)",
         "data/2026_11.bin",
         [](const std::string &name) {
             try {
                 WriteFileAtomically(name, std::string("after\n"));
                 return 0;
             } catch (const EInOutError &) {
                 return 1;
             }
         },
         [](const std::string &) { return std::string("after\n"); }},
        {"a log appended to (day log, FTP log)", "data/2026_12_01_log.txt",
         [](const std::string &name) {
             LogPath = "data/";
             AppendLogLine(name.substr(5), "line");
             return 0; // a log never says
         },
         [](const std::string &before) { return before + "line\r\n"; }, false},
        {"the settings file's lock", "data/Brumacast.reg.lock",
         [](const std::string &) {
             LogPath.clear();
             TDatabaseRegistry store(TRegStoreLocation{"data/Brumacast.reg"});
             return store.WriteText("Config", "Lang", "1036") ? 0 : 1;
         },
         [](const std::string &before) { return before; }},
        {"the copy kept before a rewrite (.back)", "data/2026_12.bin.back",
         [](const std::string &name) {
             try {
                 KeepCopy("data/2026_12.bin", name, 1 << 20);
                 return 0;
             } catch (const EInOutError &) {
                 return 1;
             }
         },
         [](const std::string &) { return std::string("month\n"); }},
    };
    return all;
}

std::string typeOf(const std::string &path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return "nothing";
    if (S_ISLNK(st.st_mode))
        return "link";
    return S_ISREG(st.st_mode) ? "file" : "other";
}

// What a regular file holds; nothing for anything else (a FIFO is never opened).
std::string contentOf(const std::string &path) {
    return typeOf(path) == "file" ? ReadFileText(path) : std::string();
}

} // namespace

// Every writer, as the user and (when the test runs as root) as root, with each thing at its
// name: a link of the user's leading to a regular file of theirs, or to nothing yet, is written
// through and stays a link; another user's link or file, and a link to anything but a regular
// file, are refused and left as they are, and nothing is created behind them.
TEST(FileLinks, EachWriterFollowsTheUsersLinksAndRefusesEverythingElse) {
    std::vector<bool> actors = {false};
    if (runningAsRoot())
        actors.push_back(true);
    for (const bool asUser : actors) {
        for (const Writer &writer : writers()) {
            for (const Planted &c : plantedCases()) {
                SCOPED_TRACE(std::string(asUser ? "as a user" : "as the test's user") + ", " +
                             writer.what + ", " + c.what);
                if (c.needsAnotherUser && !runningAsRoot())
                    continue; // another user's files can only be made by root
                const Layout l = MakeLayout("links", asUser);
                l.file("data/2026_12.bin", "month\n", l.user);
                c.plant(l, writer.name);
                const std::string name = l.at(writer.name);
                const std::string target = c.target != nullptr ? l.at(c.target) : name;
                const std::string nameType = typeOf(name), targetType = typeOf(target);
                const std::string before = contentOf(target);

                const int said =
                    RunIn(l.folder, asUser, {}, [&] { return writer.write(writer.name); });

                EXPECT_EQ(typeOf(name), nameType) << "what stood at the name was replaced";
                if (c.outcome == Outcome::Written) {
                    EXPECT_EQ(said, 0);
                    EXPECT_EQ(typeOf(target), "file");
                    EXPECT_EQ(contentOf(target), writer.written(before));
                    struct stat st {};
                    EXPECT_TRUE(::stat(target.c_str(), &st) == 0 && st.st_uid == l.user);
                } else {
                    if (writer.saysWhenRefused) {
                        EXPECT_EQ(said, 1);
                    }
                    EXPECT_EQ(typeOf(target), targetType);
                    EXPECT_EQ(contentOf(target), before);
                }
                EXPECT_EQ(l.temporaries(), std::vector<std::string>{});
            }
        }
    }
}

// A replaced file keeps its rights and its group (a month file shared with a group, a weather
// file readable by the observatory's account), never more open than the writer asks for a new
// one (the settings stay private); a group the user is not in keeps no rights on it.
TEST(FileLinks, AReplacedFileKeepsItsModeAndGroup) {
    struct Case {
        const char *what;
        mode_t before;
        bool sharedGroup; // the file's group is kSharedGroup, else the writer's own
        int asked;        // the mode the writer asks for a new file
        bool asUser;
        bool userInGroup;
        mode_t after;
        bool keepsGroup;
    } cases[] = {
        {"a month file shared with a group, as root", 0640, true, -1, false, false, 0640, true},
        {"the same as a user of that group", 0640, true, -1, true, true, 0640, true},
        {"the same as a user outside that group", 0640, true, -1, true, false, 0600, false},
        {"a weather file kept from others", 0640, true, 0644, false, false, 0640, true},
        {"a settings file left open", 0644, false, 0600, false, false, 0600, false},
        {"a month file of the user's alone", 0600, false, -1, false, false, 0600, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.sharedGroup || c.asUser) && !runningAsRoot())
            continue; // giving a file a group, or playing a user, needs root
        const std::string folder = MakeTestFolder("modes");
        const std::string name = folder + "/2026_12.bin";
        WriteFileAtomically(name, std::string("before\n"));
        const uid_t user = c.asUser ? kUser : ::geteuid();
        const gid_t userGroup = c.asUser ? kUserGroup : ::getegid();
        ASSERT_EQ(::chown(folder.c_str(), user, userGroup), 0);
        ASSERT_EQ(::chown(name.c_str(), user, c.sharedGroup ? kSharedGroup : userGroup), 0);
        ASSERT_EQ(::chmod(name.c_str(), c.before), 0);

        const std::vector<gid_t> groups =
            c.userInGroup ? std::vector<gid_t>{kSharedGroup} : std::vector<gid_t>{};
        EXPECT_EQ(RunIn(folder, c.asUser, groups,
                        [&] {
                            WriteFileAtomically("2026_12.bin", std::string("after\n"), c.asked);
                            return 0;
                        }),
                  0);
        EXPECT_EQ(ReadFileText(name), "after\n");
        struct stat st {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(st.st_gid, c.sharedGroup && c.keepsGroup ? kSharedGroup : userGroup);
    }
}

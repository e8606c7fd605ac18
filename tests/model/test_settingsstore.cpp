/*
 * Tests TDatabaseRegistry, a settings store kept in a text file in registry-export form: a
 * REGEDIT4 line, bracketed keys and quoted name=value lines. The tests cover how typed values
 * become text and read back, how a failed read keeps the caller's default and explains itself in
 * ErrorMessage, and how stores, threads and processes sharing one file keep every value. They also
 * show how refused or failed files are logged and left untouched, and how lines the store cannot
 * read survive rewrites. StoreFile gives each test its own file; several tests point LogPath at a
 * fresh folder to inspect what the store logged.
 */
#include "model/AtomicFile.h"
#include "model/Folders.h"
#include "model/Log.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "tests/support/ChildWithin.h"
#include "tests/support/SettingsTexts.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include "tests/support/LocaleGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A store on a file of its own in a fresh folder.
struct StoreFile {
    // Each StoreFile makes a new folder, so every test and every loop pass below works on a file
    // of its own.
    std::string folder = MakeTestFolder("store");
    std::string name = folder + "/Brumacast.reg";
    // Every call builds a separate store on the same file, so two stores share only what they
    // write there.
    TDatabaseRegistry open() const { return TDatabaseRegistry(TRegStoreLocation{name}); }
    std::string text() const {
        auto bytes = ReadWholeFile(name, kSettingsFileMaxBytes);
        return std::string(bytes.begin(), bytes.end());
    }
    // The stored text of a value, as a person or another tool sees it.
    std::string stored(const std::string &section, const std::string &value) const {
        // Parsing the file apart from any store shows what is on disk; the section is appended to
        // the fixed key path, and "<missing>" marks an absent value.
        const TRegDocument doc = TRegDocument::parse(text());
        const TRegValue *v =
            doc.findValue("HKEY_CURRENT_USER\\Software\\Brumacast" + section, value);
        return v == nullptr ? "<missing>" : v->Data;
    }
};

// A value the program itself does not keep, read and written the one typed way.
template <typename T>
TRegSetting<T> Entry(std::string_view section, std::string_view name,
                     int code = RegDetail::naturalCode<T>()) {
    // The default code is the one naturalCode<T>() pairs with T; passing another code, as some
    // failures below do, reads or writes T under a code that does not match it.
    return {section, name, code};
}

} // namespace

TEST(SettingsStore, ValueTextsAreLocaleFreeAndReadBack) {
    LocaleGuard french("fr_FR.UTF-8");
    ASSERT_TRUE(french.taken()) << "fr_FR.UTF-8 locale not installed";
    StoreFile f;
    auto store = f.open();
    const TDateTime april5 = EncodeDateTime(2010, 4, 5, 12, 0, 0);
    store.write(RegSetting::Offset_Photodiode, 0.0025);
    store.write(RegSetting::IntSAVDATAS_Min, std::int32_t{30});
    store.write(RegSetting::DateDeb, april5);
    store.write(Entry<double>("\\Config", "Tiny"), 0.00001);
    store.write(Entry<double>("\\Config", "Huge"), 2.5e20);
    store.write(Entry<double>("\\Config", "SmallDigits"), -0.0000123456789012345678);
    store.write(Entry<double>("\\Config", "Negative"), -20.0);
    store.write(RegSetting::BlueTooth, true);
    store.write(RegSetting::DisplayMag, false);
    store.write(RegSetting::Login, std::string("a \"quoted\" name"));
    store.write(Entry<std::int8_t>("\\Config", "Signed8"), std::int8_t{-5});

    // A date is stored as its day serial, .5 being noon; small and huge doubles use E notation;
    // SmallDigits keeps 15 significant digits, rounding the last; -20.0 loses its decimals;
    // booleans become Yes and No; a string gets outer quotes while the quotes inside stay as they
    // are.
    struct Case {
        const char *section, *name, *text;
    } cases[] = {
        {"\\Config", "Offset_Photodiode", "0.0025"},
        {"\\Config", "IntSAVDATAS_Min", "30"},
        {"\\Stats", "DateDeb", "40273.5"},
        {"\\Config", "Tiny", "1E-5"},
        {"\\Config", "Huge", "2.5E20"},
        {"\\Config", "SmallDigits", "-1.23456789012346E-5"},
        {"\\Config", "Negative", "-20"},
        {"\\Config", "BlueTooth", "Yes"},
        {"\\Config", "DisplayMag", "No"},
        {"\\Webpublish", "Login", "\"a \"quoted\" name\""},
        {"\\Config", "Signed8", "-5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(f.stored(c.section, c.name), c.text) << c.name;

    double offset = 0, date = 0;
    std::string login;
    // Reading back gives the same values, the login's inner quotes included.
    EXPECT_TRUE(store.read(RegSetting::Offset_Photodiode, offset));
    EXPECT_TRUE(store.read(RegSetting::DateDeb, date));
    EXPECT_TRUE(store.read(RegSetting::Login, login));
    EXPECT_DOUBLE_EQ(offset, 0.0025);
    EXPECT_DOUBLE_EQ(date, april5);
    EXPECT_EQ(login, "a \"quoted\" name");
}

TEST(SettingsStore, ReadRulesKeepTheDefaultOnEveryFailure) {
    StoreFile f;
    auto store = f.open();
    // WriteText stores the text exactly as given, so each read below meets this text and not what
    // a typed write would produce.
    auto raw = [&](const char *name, const std::string &text) {
        ASSERT_TRUE(store.WriteText("\\Config", name, text));
    };
    raw("LowerYes", "yes");
    raw("Yes", "Yes");
    raw("Two", "ab");
    raw("One", "a");
    raw("Quoted", "\"abc\"");
    raw("Half", "12.5");
    raw("PortCom", "65537");
    raw("VerboseLevel", "7");
    raw("NbMonthtoLoad", "13");
    raw("Negative", "-1");
    raw("Long", "\"" + std::string(300, 'x') + "\"");
    raw("UnderSampleDataFactor", "0");

    bool lowerYes = true, yes = false, missing = true;
    // Only "Yes" reads as true: "yes" reads successfully as false. Value names match without
    // regard to case, since "yes" finds "Yes"; a missing value returns false and keeps the
    // default.
    EXPECT_TRUE(store.read(Entry<bool>("\\Config", "LowerYes"), lowerYes));
    EXPECT_FALSE(lowerYes);
    EXPECT_TRUE(store.read(Entry<bool>("\\Config", "yes"), yes));
    EXPECT_TRUE(yes);
    EXPECT_FALSE(store.read(Entry<bool>("\\Config", "NoSuchValue"), missing));
    EXPECT_TRUE(missing);

    std::string two = "d", one = "d", quoted = "d";
    // A string needs its outer quotes: "ab" and "a" without them read successfully as empty, while
    // the quoted text gives abc.
    EXPECT_TRUE(store.read(Entry<std::string>("\\Config", "Two"), two));
    EXPECT_TRUE(store.read(Entry<std::string>("\\Config", "One"), one));
    EXPECT_TRUE(store.read(Entry<std::string>("\\Config", "Quoted"), quoted));
    EXPECT_EQ(two, "");
    EXPECT_EQ(one, "");
    EXPECT_EQ(quoted, "abc");

    // Failures: the variable keeps its default and the message says why.
    struct Failure {
        const char *name;
        std::function<bool(std::int64_t &)> read;
        std::int64_t defaultValue;
        const char *message;
    } failures[] = {
        {"integer text 12.5",
         [&](std::int64_t &out) {
             std::int32_t v = static_cast<std::int32_t>(out);
             bool ok = store.read(Entry<std::int32_t>("\\Config", "Half"), v);
             out = v;
             return ok;
         },
         4,
         "Registry Read Error : -> \\Software\\Brumacast\\Config:Half : Failed to read., "
         "Default value used..."},
        {"port beyond 16 bits",
         [&](std::int64_t &out) {
             // 65537 does not fit a 16-bit Word, so the read is refused and the default 1 stays
             // instead of a wrapped value.
             Word v = static_cast<Word>(out);
             bool ok = store.read(RegSetting::PortCom, v);
             out = v;
             return ok;
         },
         1, "PortCom : value out of range."},
        {"log level beyond the enumeration",
         [&](std::int64_t &out) {
             TlogVerbose v = static_cast<TlogVerbose>(out);
             bool ok = store.read(RegSetting::VerboseLevel, v);
             out = v;
             return ok;
         },
         LogExpert, "VerboseLevel : value out of range."},
        {"log level read without the entry's range",
         [&](std::int64_t &out) {
             TlogVerbose v = static_cast<TlogVerbose>(out);
             // varInteger replaces the entry's own code, yet 7 is still refused, so the
             // enumeration's limit holds without the entry's range.
             bool ok = store.read(Entry<TlogVerbose>("\\Config", "VerboseLevel", varInteger), v);
             out = v;
             return ok;
         },
         LogBasic, "VerboseLevel : value out of range."},
        {"thirteen months",
         [&](std::int64_t &out) {
             Word v = static_cast<Word>(out);
             // 13 is above the months limit; 12 reads successfully at the end of this test.
             bool ok = store.read(RegSetting::NbMonthtoLoad, v);
             out = v;
             return ok;
         },
         1, "NbMonthtoLoad : value out of range."},
        {"under-sampling of 0",
         [&](std::int64_t &out) {
             Word v = static_cast<Word>(out);
             bool ok = store.read(RegSetting::UnderSampleDataFactor, v);
             out = v;
             return ok;
         },
         3, "UnderSampleDataFactor : value out of range."},
        {"negative unsigned 32-bit",
         [&](std::int64_t &out) {
             // "-1" read into an unsigned 32-bit Cardinal is refused rather than turned into a
             // large number.
             Cardinal v = static_cast<Cardinal>(out);
             bool ok = store.read(Entry<Cardinal>("\\Config", "Negative"), v);
             out = v;
             return ok;
         },
         60, "Negative : value out of range."},
        {"missing value",
         [&](std::int64_t &out) {
             Word v = static_cast<Word>(out);
             bool ok = store.read(Entry<Word>("\\Config", "Absent"), v);
             out = v;
             return ok;
         },
         1,
         "Registry Read Error : -> \\Software\\Brumacast\\Config:Absent : value does not "
         "exists., Default value used..."},
        {"missing section",
         [&](std::int64_t &out) {
             Word v = static_cast<Word>(out);
             // in() moves the same setting to another section; a missing section gives its own
             // message.
             bool ok = store.read(RegSetting::PortCom.in("\\Nowhere"), v);
             out = v;
             return ok;
         },
         1, "Registry Read Error : Key \\Software\\Brumacast\\Nowhere not found!"},
        {"default that is no integer",
         [&](std::int64_t &out) {
             double v = 2.5;
             // A double default under varInteger fails with its own message; -999 turns any change
             // to the 2.5 into a mismatch with the default.
             bool ok = store.read(Entry<double>("\\Config", "PortCom", varInteger), v);
             out = v == 2.5 ? out : -999;
             return ok;
         },
         7, "PortCom : Default value has wrong type."},
        {"currency code",
         [&](std::int64_t &out) {
             std::int64_t v = out;
             bool ok = store.read(Entry<std::int64_t>("\\Config", "PortCom", varCurrency), v);
             out = v;
             return ok;
         },
         9, "PortCom : Data type not supported !"},
        {"signed 8-bit code is write-only",
         [&](std::int64_t &out) {
             std::int8_t v = static_cast<std::int8_t>(out);
             // A signed 8-bit value can be written, as the first test shows, but a read under that
             // code fails.
             bool ok = store.read(Entry<std::int8_t>("\\Config", "PortCom"), v);
             out = v;
             return ok;
         },
         5, "Read register for \\ConfigPortCom has failed !"},
    };
    for (const Failure &c : failures) {
        // Clearing ErrorMessage before each read lets the check see only this read's message.
        store.ErrorMessage.clear();
        std::int64_t value = c.defaultValue;
        EXPECT_FALSE(c.read(value)) << c.name;
        EXPECT_EQ(value, c.defaultValue) << c.name;
        EXPECT_NE(store.ErrorMessage.find(c.message), std::string::npos)
            << c.name << ": " << store.ErrorMessage;
    }

    std::string shortString = "default";
    // The stored text is 302 characters with its quotes, too long for varShortString; here the
    // whole message is compared.
    EXPECT_FALSE(store.read(Entry<std::string>("\\Config", "Long", varShortString), shortString));
    EXPECT_EQ(shortString, "default");
    EXPECT_EQ(store.ErrorMessage, "Read register for \\ConfigLong String too long !");

    Word months = 1;
    ASSERT_TRUE(store.WriteText("\\Config", "NbMonthtoLoad", "12"));
    EXPECT_TRUE(store.read(RegSetting::NbMonthtoLoad, months));
    EXPECT_EQ(months, 12);
}

TEST(SettingsStore, TwoStoresShareOneFileWithoutLosingValues) {
    StoreFile f;
    // Two stores on one file: the second reads every value the first wrote, with no reload
    // between.
    auto first = f.open();
    auto second = f.open();
    first.write(RegSetting::PortCom, Word{3});
    first.write(RegSetting::VerboseLevel, LogExpert);
    first.write(RegSetting::DateFin, 45000.25);
    // Under varDate the value is stored as a hex byte list, which the text check below expects.
    const auto binaryDate = Entry<double>("\\Stats", "Binary", varDate);
    first.write(binaryDate, 45001.5);

    Word port = 1;
    TlogVerbose level = LogBasic;
    double dateFin = 0, binary = 0;
    EXPECT_TRUE(second.read(RegSetting::PortCom, port));
    EXPECT_TRUE(second.read(RegSetting::VerboseLevel, level));
    EXPECT_TRUE(second.read(RegSetting::DateFin, dateFin));
    // A trailing backslash on the section still finds the same key.
    EXPECT_TRUE(second.read(binaryDate.in("\\Stats\\"), binary));
    EXPECT_EQ(port, 3);
    EXPECT_EQ(level, LogExpert);
    EXPECT_EQ(dateFin, 45000.25);
    EXPECT_EQ(binary, 45001.5);

    // Each writes after the other's last write: neither value is lost, names keep their case.
    second.write(Entry<std::int32_t>("\\config", "CURRENTLANG"), std::int32_t{1036});
    // The second store wrote a lower-case section and upper-case name before these two writes;
    // both values read back afterwards, so each write starts from the file as it then stands, and
    // CurrentLang updates the existing entry, which keeps its CURRENTLANG spelling.
    first.write(RegSetting::SeuilCloudy, std::int32_t{-18});
    first.write(RegSetting::CurrentLang, std::int32_t{1033});
    std::int32_t lang = 0, cloudy = 0;
    EXPECT_TRUE(second.read(RegSetting::CurrentLang, lang));
    EXPECT_TRUE(second.read(RegSetting::SeuilCloudy, cloudy));
    EXPECT_EQ(lang, 1033);
    EXPECT_EQ(cloudy, -18);

    const std::string text = f.text();
    // The file begins with the REGEDIT4 line, LogExpert is stored as "1", and the file is created
    // with mode 0600.
    EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Brumacast\\Config]\n"), std::string::npos);
    EXPECT_NE(text.find("\"CURRENTLANG\"=\"1033\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"VerboseLevel\"=\"1\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"Binary\"=hex:00,00,00,00,30,f9,e5,40\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(f.name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Writing what the file already holds (the settings saved back at every close) leaves the file
// as it is, whether the store wrote it last or reads it afresh; a changed value replaces it.
TEST(SettingsStore, AValueWrittenAsStoredLeavesTheFileAlone) {
    // A changed inode means the file was replaced; each pair of case and freshness uses a new
    // StoreFile, write returns true even when nothing changes, and a third store reads the port to
    // show which value is on disk.
    struct Case {
        const char *what;
        std::function<bool(TDatabaseRegistry &)> write;
        bool replaced;
    } cases[] = {
        {"the same value",
         [](TDatabaseRegistry &s) { return s.write(RegSetting::PortCom, Word{3}); }, false},
        {"a batch of the same values",
         [](TDatabaseRegistry &s) {
             // The Batch ends as the lambda returns; since both values match the file, its end
             // leaves the inode unchanged.
             TDatabaseRegistry::Batch batch(s);
             return s.write(RegSetting::PortCom, Word{3}) &&
                    s.write(RegSetting::Hostname, std::string("ftp.example.org"));
         },
         false},
        {"another value",
         [](TDatabaseRegistry &s) { return s.write(RegSetting::PortCom, Word{4}); }, true},
    };
    for (const Case &c : cases) {
        for (const bool fresh : {false, true}) {
            StoreFile f;
            auto writer = f.open();
            ASSERT_TRUE(writer.write(RegSetting::PortCom, Word{3}));
            ASSERT_TRUE(writer.write(RegSetting::Hostname, std::string("ftp.example.org")));
            struct stat before {};
            ASSERT_EQ(::stat(f.name.c_str(), &before), 0);
            auto other = f.open();
            TDatabaseRegistry &store = fresh ? other : writer;
            EXPECT_TRUE(c.write(store)) << c.what << (fresh ? ", fresh store" : "");
            struct stat after {};
            ASSERT_EQ(::stat(f.name.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino != before.st_ino, c.replaced)
                << c.what << (fresh ? ", fresh store" : "");
            Word port = 0;
            EXPECT_TRUE(f.open().read(RegSetting::PortCom, port));
            EXPECT_EQ(port, c.replaced ? 4 : 3) << c.what;
        }
    }
}

TEST(SettingsStore, ConcurrentProcessesKeepEveryValue) {
    StoreFile f;
    // Four forked processes each write 15 values of their own through their own store, so their
    // rewrites of one file overlap; all 60 values must read back.
    constexpr int kProcesses = 4, kValues = 15;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            auto store = f.open();
            // The child's exit status is its count of failed writes; _exit ends it without running
            // the atexit handlers and static destructors inherited from the parent.
            int failed = 0;
            for (int i = 0; i < kValues; ++i) {
                const std::string name = "P" + std::to_string(p) + "V" + std::to_string(i);
                failed += store.write(Entry<std::int32_t>("\\Config", name), p * 100 + i) ? 0 : 1;
            }
            ::_exit(failed);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto store = f.open();
    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kValues; ++i) {
            std::int32_t v = -1;
            const std::string name = "P" + std::to_string(p) + "V" + std::to_string(i);
            EXPECT_TRUE(store.read(Entry<std::int32_t>("\\Config", name), v)) << name;
            EXPECT_EQ(v, p * 100 + i);
        }
    }
}

TEST(SettingsStore, FailedWriteIsLoggedAndLeavesTheFileWhole) {
    StoreFile f;
    LogPath = MakeTestFolder("store-log") + "/";
    auto store = f.open();
    store.write(RegSetting::PortCom, Word{4});
    // A 10000-character login makes the file larger than the 5000-byte limit set below, so its
    // rewrite cannot fit.
    store.write(RegSetting::Login, std::string(10000, 'l'));
    const std::string before = f.text();
    // A file size limit (below the file, above the log) fails the write as a full disk would,
    // even for root.
    const int code = ExitCodeWithin(
        [&] {
            ::signal(SIGXFSZ, SIG_IGN);
            // With SIGXFSZ ignored, passing RLIMIT_FSIZE makes the write call fail instead of
            // ending the process, so write() can return false and set LastWriteError.
            const rlimit limit{5000, 5000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const bool written = store.write(RegSetting::PortCom, Word{5});
            return !written && !store.LastWriteError().empty() ? 0 : 1;
        },
        std::chrono::seconds(20));
    EXPECT_EQ(code, 0);
    // The old text stays and only the file and its .lock remain in the folder, so the failed write
    // left no temporary file; the log names the file not written.
    EXPECT_EQ(f.text(), before);
    std::vector<std::string> names; // and no temporary file beside it
    for (const auto &entry : std::filesystem::directory_iterator(f.folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Brumacast.reg", "Brumacast.reg.lock"}));
    auto logBytes = ReadWholeFile(LogPath + LogFileName(), kSettingsFileMaxBytes);
    std::string log(logBytes.begin(), logBytes.end());
    EXPECT_NE(log.find("Settings store: " + f.name + " not written"), std::string::npos) << log;
}

// Something else than a regular file at the settings file's name (a FIFO once held the start in
// open() for good, a link to /dev/zero grew memory until the program died), or a file no real
// settings file comes near: every default stays, the log says what and why, and a write
// neither blocks nor replaces it.
TEST(SettingsStore, OnlyARegularFileOfBoundedSizeIsRead) {
    // Each case's reason is looked for in the day's log of this folder, beside the settings file's
    // name.
    LogPath = MakeTestFolder("store-log") + "/";
    struct Case {
        const char *what;
        std::function<void(const std::string &name)> make;
        const char *reason;
    } cases[] = {
        {"a FIFO", [](const std::string &name) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); },
         "not a regular file"},
        {"a link to /dev/zero",
         [](const std::string &name) { ASSERT_EQ(::symlink("/dev/zero", name.c_str()), 0); },
         "not a regular file"},
        {"a file of 17 MB",
         [](const std::string &name) {
             // The comment lines bring the file past 17 MiB, above the 16777216-byte limit the
             // reason names, while the key and PortCom stand at its start.
             std::string text = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Brumacast\\Config]\n"
                                "\"PortCom\"=\"7\"\n";
             while (text.size() < (17u << 20))
                 text += "; " + std::string(1000, 'x') + "\n";
             WriteFileAtomically(name, text);
         },
         "larger than 16777216 bytes"},
    };
    for (const Case &c : cases) {
        StoreFile f;
        c.make(f.name);
        struct stat before {};
        ASSERT_EQ(::lstat(f.name.c_str(), &before), 0);
        // Each case runs under a 20 s limit, so a store that waits on the FIFO or keeps reading
        // /dev/zero gives -1 instead of stopping the test run.
        const int code = ExitCodeWithin(
            [&] {
                auto store = f.open();
                Word port = 4;
                const bool read = store.read(RegSetting::PortCom, port);
                const bool written = store.write(RegSetting::PortCom, Word{5});
                // The read must fail with port still 4, and the write must be refused.
                return !read && port == 4 && !written ? 0 : 1;
            },
            std::chrono::seconds(20));
        EXPECT_EQ(code, 0) << c.what << (code == -1 ? ": still running after 20 s" : "");
        struct stat after {};
        ASSERT_EQ(::lstat(f.name.c_str(), &after), 0);
        // lstat checks the name itself: the same inode and size mean the FIFO, link or large file
        // was neither replaced nor changed.
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
        EXPECT_EQ(after.st_size, before.st_size) << c.what;
        const std::string log = ReadFileText(LogPath + LogFileName());
        EXPECT_NE(log.find(f.name + " : " + c.reason), std::string::npos) << c.what << "\n" << log;
    }
}

// A value far longer than any setting (a 10 MB file name once froze the window and went into
// the log at every reading) is refused when read: the default stays, one line says so, and the
// other values of the file still read.
TEST(SettingsStore, AValueFarLongerThanAnySettingIsRefused) {
    LogPath = MakeTestFolder("store-log") + "/";
    StoreFile f;
    auto store = f.open();
    // Stored with its two quotes: 64 KiB is the longest kept.
    store.write(RegSetting::Login, std::string((64 << 10) - 2, 'l'));
    // The login is 65534 characters, 65536 stored with its quotes, the longest kept; the host is
    // one more, 65537 stored, and refused, while the port written after both still reads.
    store.write(RegSetting::Hostname, std::string((64 << 10) - 1, 'h'));
    store.write(RegSetting::PortCom, Word{6});
    std::string login, host = "default.example.org";
    Word port = 1;
    EXPECT_TRUE(store.read(RegSetting::Login, login));
    EXPECT_EQ(login.size(), std::size_t{64 << 10} - 2);
    EXPECT_FALSE(store.read(RegSetting::Hostname, host));
    EXPECT_EQ(host, "default.example.org");
    EXPECT_TRUE(store.read(RegSetting::PortCom, port));
    EXPECT_EQ(port, 6);
    const std::string log = ReadFileText(LogPath + LogFileName());
    // A log under 1000 bytes cannot hold the refused value itself, and the refusal is written
    // once.
    EXPECT_LT(log.size(), 1000u);
    EXPECT_EQ(CountOccurrences(log, "\\Webpublish\\Hostname : a value of 65537 bytes refused"), 1u)
        << log;
}

TEST(SettingsStore, HandEditedFileIsReadAndItsOtherLinesSurviveARewrite) {
    StoreFile f;
    // The store reads a file as a person might have edited it, then rewrites it.
    WriteFileAtomically(f.name, HandEditedSettingsText());
    auto store = f.open();
    Word port = 1;
    std::string path;
    EXPECT_TRUE(store.read(RegSetting::PortCom, port));
    EXPECT_TRUE(store.read(Entry<std::string>("\\Config", "Path"), path));
    EXPECT_EQ(port, 7);
    EXPECT_EQ(path, "C:\\data");
    store.write(RegSetting::PortCom, Word{8});
    store.write(Entry<std::string>("\\Config", "Note"), std::string("two\nlines"));
    const std::string text = f.text();
    // The rewrite keeps the file's lower-case "portcom" spelling while changing its value, and
    // leaves the dword and hex values and the comments as written.
    EXPECT_NE(text.find("\"portcom\"=\"8\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"Flags\"=dword:0000000a"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Blob\"=hex:01,02,03"), std::string::npos) << text;
    EXPECT_NE(text.find("; edited by hand\n"), std::string::npos) << text;
    EXPECT_NE(text.find("; keep me\n"), std::string::npos) << text;
    // A value under a deleted key belongs to no key: kept, but never read as one.
    EXPECT_NE(text.find("; \"Stray\"=\"1\"\n"), std::string::npos) << text;
    std::string stray;
    // The commented-out Stray line is not read as a Config value.
    EXPECT_FALSE(store.read(Entry<std::string>("\\Config", "Stray"), stray));
    std::string note;
    EXPECT_TRUE(store.read(Entry<std::string>("\\Config", "Note"), note));
    // A newline inside a string survives writing and reading.
    EXPECT_EQ(note, "two\nlines");
}

TEST(SettingsStore, KeysAndPlainTextValuesForAClassRegistry) {
    StoreFile f;
    // This store uses the HKEY_CLASSES_ROOT root with nothing put between it and the keys given
    // below, as the text check shows, and mode 0644 for its file; an empty value name is the key's
    // default, written as @=.
    TDatabaseRegistry classes(TRegStoreLocation{f.name, "HKEY_CLASSES_ROOT", "", 0644});
    const std::string clsid = "CLSID\\{782C0A2F-CC19-45DD-AB47-3E71E8C55A4D}";
    ASSERT_TRUE(classes.WriteText(clsid, "", "VavuvArezov"));
    ASSERT_TRUE(classes.WriteText(clsid + "\\LocalServer32", "", "/opt/brumacast/Brumacast"));
    std::string text;
    EXPECT_TRUE(classes.ReadText(clsid, "", text));
    EXPECT_EQ(text, "VavuvArezov");
    // KeyExists matches "clsid" without regard to case.
    EXPECT_TRUE(classes.KeyExists("clsid"));
    EXPECT_NE(f.text().find("[HKEY_CLASSES_ROOT\\" + clsid + "\\LocalServer32]\n@=\"/opt/"),
              std::string::npos);
    ASSERT_TRUE(classes.DeleteKeyTree(clsid));
    // Deleting the key tree takes its subkey with it.
    EXPECT_FALSE(classes.KeyExists(clsid + "\\LocalServer32"));
    struct stat st {};
    ASSERT_EQ(::stat(f.name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(SettingsStore, BatchWritesOnceAndTheGlobalUsesThePerUserFile) {
    StoreFile f;
    auto store = f.open();
    {
        // While the Batch lives, writes stay pending: reads see them but the file does not exist
        // yet; leaving the scope writes them together.
        TDatabaseRegistry::Batch batch(store);
        store.write(RegSetting::SeuilWindy, std::int32_t{6});
        store.write(RegSetting::SeuilVeryWindy, std::int32_t{16});
        std::int32_t windy = 0;
        EXPECT_TRUE(store.read(RegSetting::SeuilWindy, windy)); // pending writes are seen
        EXPECT_EQ(windy, 6);
        EXPECT_FALSE(FileExists(f.name));
    }
    EXPECT_EQ(f.stored("\\Config", "SeuilVeryWindy"), "16");

    // std::getenv is used unchecked, so XDG_CONFIG_HOME must be set for this test; the global
    // store's folder under it is created with mode 0700.
    EXPECT_EQ(DatabaseRegistry.FileName(),
              std::string(std::getenv("XDG_CONFIG_HOME")) + "/Brumacast/Brumacast.reg");
    DatabaseRegistry.write(RegSetting::Hostname, std::string("ftp.example.org"));
    std::string host;
    EXPECT_TRUE(DatabaseRegistry.read(RegSetting::Hostname, host));
    EXPECT_EQ(host, "ftp.example.org");
    struct stat st {};
    ASSERT_EQ(::stat((std::string(std::getenv("XDG_CONFIG_HOME")) + "/Brumacast").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Lines a person or an older tool may leave in the file: each stays what it is, and rewrites
// neither move values between keys nor eat further lines.
TEST(SettingsStore, BrokenLinesStayAloneThroughRewrites) {
    StoreFile f;
    WriteFileAtomically(f.name, BrokenLinesSettingsText());
    auto store = f.open();
    // Each of three rounds checks the file, then writes a value that rewrites it, so the later
    // rounds check text the store itself produced.
    for (int rewrite = 0; rewrite < 3; ++rewrite) {
        Byte rh = 100, wind = 100;
        EXPECT_TRUE(store.read(RegSetting::CloseCriteriaRH, rh)) << rewrite;
        EXPECT_TRUE(store.read(RegSetting::CloseCriteriaWind, wind)) << rewrite;
        EXPECT_EQ(rh, 90) << rewrite;
        EXPECT_EQ(wind, 40) << rewrite;
        const TRegDocument doc = TRegDocument::parse(f.text());
        // The broken line holding RH is not parsed as a value of Config, while the value under the
        // key named by a backslash is found.
        EXPECT_EQ(doc.findValue("HKEY_CURRENT_USER\\Software\\Brumacast\\Config", "RH"), nullptr);
        ASSERT_NE(doc.findValue("\\", "Odd"), nullptr) << f.text();
        const std::string text = f.text();
        // Each kept hex line ending in a continuation backslash appears exactly once, so rewrites
        // neither copy it nor join it to the next line.
        EXPECT_EQ(CountOccurrences(text, "\n\"Blob\"=hex:01,02,\\\n"), 1u) << text;
        EXPECT_EQ(CountOccurrences(text, "\n\"Raw\"=hex:0a,\\\n"), 1u) << text;
        EXPECT_EQ(CountOccurrences(text, "\n[\\]\n\"Odd\"=\"1\"\n"), 1u) << text;
        store.write(RegSetting::PortCom, Word(rewrite + 2));
    }
}

// A key written twice: its kept lines meet in a rewrite, and a broken hex list must not take the
// other block's hex-looking line as its continuation (found by fuzzing the reader).
TEST(SettingsStore, KeptLinesThatMeetInARewriteStayApart) {
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Brumacast\\Config]\n";
    // The key appears twice; the first block ends in a hex list whose backslash asks for a
    // continuation, and the second holds "ed", which looks like a hex byte; when format() brings
    // the blocks together the two lines must still not form a value.
    const TRegDocument first = TRegDocument::parse("REGEDIT4\n" + key + "\"Raw\"=hex:0a,\\\n" +
                                                   "\"RH\"=\"90\"\n" + key + "ed\n");
    const std::string rewritten = first.format();
    const TRegDocument second = TRegDocument::parse(rewritten);
    EXPECT_EQ(second.findValue("HKEY_CURRENT_USER\\Software\\Brumacast\\Config", "Raw"), nullptr)
        << rewritten;
    // Formatting the reparsed document gives the same text, so further rewrites change nothing.
    EXPECT_EQ(second.format(), rewritten);
    EXPECT_EQ(CountOccurrences(rewritten, "\"Raw\"=hex:0a,\\\n"), 1u) << rewritten;
    EXPECT_EQ(CountOccurrences(rewritten, "\ned\n"), 1u) << rewritten;
}

// The monitor and the configuration writing at once from two threads, each with a store of its
// own or both through one: every write succeeds, taking turns, and none is logged as failed.
TEST(SettingsStore, ConcurrentThreadsKeepEveryValue) {
    StoreFile f;
    LogPath = MakeTestFolder("store-log") + "/";
    // Six threads write 20 distinct values each; even-numbered threads use their own store and
    // odd-numbered ones share one, covering two stores on one file and one store used from several
    // threads.
    constexpr int kThreads = 6, kValues = 20;
    std::vector<std::string> names;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kValues; ++i)
            names.push_back("T" + std::to_string(t) + "V" + std::to_string(i));
    auto setting = [&](int t, int i) {
        return TRegSetting<std::int32_t>{"\\Config", names[std::size_t(t * kValues + i)]};
    };
    TDatabaseRegistry shared(TRegStoreLocation{f.name});
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            TDatabaseRegistry own(TRegStoreLocation{f.name});
            TDatabaseRegistry &store = t % 2 == 0 ? own : shared;
            for (int i = 0; i < kValues; ++i)
                if (!store.write(setting(t, i), t * 100 + i))
                    ++failures;
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    auto store = f.open();
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kValues; ++i) {
            std::int32_t v = -1;
            EXPECT_TRUE(store.read(setting(t, i), v));
            EXPECT_EQ(v, t * 100 + i);
        }
    }
    // An empty log shows no write was logged as failed.
    EXPECT_EQ(ReadFileText(LogPath + LogFileName()), "");
}

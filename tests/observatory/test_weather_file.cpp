// The one-line weather file: both layouts column by column, the age of a reading, the writer.
#include "model/AtomicFile.h"
#include "model/AutomationState.h"
#include "model/Errors.h"
#include "model/Folders.h"
#include "model/Log.h"
#include "observatory/WeatherFile.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

const TDateTime kStamp = EncodeDateTime(2010, 4, 4, 6, 40, 56, 370);
const TDateTime kNow = EncodeDateTime(2010, 4, 4, 6, 40, 59, 370); // 3 s later: 40272.27846

// A reading whose fields fill every column of both layouts; each case below changes only what it
// tests. In layout II the gust of 5.0 m/s is written as 18.0 (5.0 × 3.6), and humidity 66.2 as 66.
TcapteursInfos typicalReading() {
    TcapteursInfos r;
    r.DateSysteme = kStamp;
    r.DeltaTempDeg = -25.3f;
    r.ValueTempDeg = 5.0f;
    r.ValueCanDeg = 7.2f;
    r.WindSpeedMax_ms = 5.0f;
    r.ValidWindGUST = true;
    r.Humidity = 66.2f;
    r.DewPoint = -1.2f;
    r.PowerRainDet = 12;
    r.RainStatus = 0;
    return r;
}

// The two automation records are passed to the line builder explicitly, so these cases do not
// depend on the global records.
struct States {
    TClarityData clarity;
    TClarityIIData clarityII;
};

States typicalStates() {
    States s;
    s.clarity.SkyCondition = 3;
    s.clarityII.CloudCondition = 3;
    s.clarityII.WindCondition = 2;
    s.clarityII.RainCondition = 1;
    s.clarityII.DayCondition = 1;
    s.clarityII.MagnitudeSec = 21.3;
    s.clarityII.WindDir = 225;
    return s;
}

// change edits a fresh copy of the typical reading and states before the line is built. now is the
// time from which the age and the day-number column are computed.
struct LineCase {
    const char *name;
    TFileVersionDataCS format;
    void (*change)(TcapteursInfos &, States &);
    TDateTime now;
    const char *expected;
};

// The day-number column follows now, not the reading. HeadClockAhead's now is 5 s before kNow and
// gives 40272.27841 instead of 40272.27846 (5/86400 ≈ 0.0000579 day), and its age of −2 s is
// written as 00000.
const LineCase kLineCases[] = {
    {"LayoutI", VavuvArezovI_File, [](TcapteursInfos &, States &) {}, kNow,
     "2010-04-04 06:40:56 C  -25.3   5.0   7.2  12 0 00003 40272.27846  3"},
    // A detector at -12.5 fills its room to the heater's column; heater 100 takes three
    // characters and the rain flag still lands at its own column.
    {"LayoutIFieldsTouching", VavuvArezovI_File,
     [](TcapteursInfos &r, States &s) {
         r.ValueCanDeg = -12.5f;
         r.PowerRainDet = 100;
         r.RainStatus = 1;
         s.clarity.SkyCondition = 0;
     },
     kNow, "2010-04-04 06:40:56 C  -25.3   5.0   -12.51001 00003 40272.27846  0"},
    // A field longer than its room: the next field is inserted inside it and the tail moves.
    {"LayoutIOverflow", VavuvArezovI_File,
     [](TcapteursInfos &r, States &) { r.ValueCanDeg = -100.5f; }, kNow,
     "2010-04-04 06:40:56 C  -25.3   5.0   -100.1250 00003 40272.27846  3"},
    {"LayoutII", VavuvArezovII_File, [](TcapteursInfos &, States &) {}, kNow,
     "2010-04-04 06:40:56.37 C K -25.3  5.0   7.2     18.0   66  -1.2   12  0 0 00003 "
     "040272.27846 3 2 1 1  21.3   225"},
    // Missing gust (held as -1 m/s), no light level, rain, humidity half rounded to even,
    // single-digit month, day and hour.
    {"LayoutIIMissingGustNoLightRain", VavuvArezovII_File,
     [](TcapteursInfos &r, States &s) {
         r.DateSysteme = EncodeDateTime(2010, 1, 2, 0, 5, 7, 90);
         // The −1 m/s held for a missing gust goes through the same ×3.6 and is written as −3.6.
         r.WindSpeedMax_ms = -1.0f;
         r.ValidWindGUST = false;
         r.Humidity = 64.5f;
         r.RainStatus = 3;
         s.clarityII.WindCondition = 0;
         s.clarityII.DayCondition = 0;
         s.clarityII.MagnitudeSec = 0.0;
         s.clarityII.RainCondition = 2;
     },
     EncodeDateTime(2010, 1, 2, 0, 5, 8, 90),
     "2010-01-02 00:05:07.09 C K -25.3  5.0   7.2     -3.6   64  -1.2   12  2 2 00001 "
     "040180.00357 3 0 2 0  0.0    225"},
    // Any format value but layout I gives layout II.
    {"UnknownFormatGivesLayoutII", static_cast<TFileVersionDataCS>(7),
     [](TcapteursInfos &, States &) {}, kNow,
     "2010-04-04 06:40:56.37 C K -25.3  5.0   7.2     18.0   66  -1.2   12  0 0 00003 "
     "040272.27846 3 2 1 1  21.3   225"},
    // The head's clock 2 s ahead of the PC: the reading is fresh, not an error.
    {"HeadClockAhead", VavuvArezovI_File, [](TcapteursInfos &, States &) {}, kStamp - 2 * OneSecond,
     "2010-04-04 06:40:56 C  -25.3   5.0   7.2  12 0 00000 40272.27841  3"},
};

// Prints only the case name, so gtest shows that name in failure messages instead of the struct's
// raw bytes, function pointer included.
void PrintTo(const LineCase &c, std::ostream *os) {
    *os << c.name;
}

class WeatherLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(WeatherLine, MatchesGolden) {
    const LineCase &c = GetParam();
    TcapteursInfos reading = typicalReading();
    States states = typicalStates();
    c.change(reading, states);
    const std::string line =
        BuildVavuvArezovLine(reading, c.format, c.now, states.clarity, states.clarityII);
    EXPECT_EQ(line, c.expected);
    // Each layout has a fixed length (67 or 112) in every case, and the overflow case must keep it
    // too.
    EXPECT_EQ(line.size(), c.format == VavuvArezovI_File ? 67u : 112u);
}

// Names each instance after its case, for example
// Layouts/WeatherLine.MatchesGolden/LayoutIOverflow.
INSTANTIATE_TEST_SUITE_P(Layouts, WeatherLine, ::testing::ValuesIn(kLineCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WeatherLine, SameTextUnderFrenchLocale) {
    const std::string before =
        BuildVavuvArezovLine(typicalReading(), VavuvArezovII_File, kNow, typicalStates().clarity,
                             typicalStates().clarityII);
    // Copied into a string because the pointer setlocale returns can be overwritten by its next
    // call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A French locale writes decimals with a comma. The line must not follow the process locale,
    // which the absence of any comma confirms.
    if (std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "fr_FR.UTF-8 locale not installed";
    const std::string french =
        BuildVavuvArezovLine(typicalReading(), VavuvArezovII_File, kNow, typicalStates().clarity,
                             typicalStates().clarityII);
    // The locale is restored before the checks, so a failing check cannot leave it set for later
    // tests.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(french, before);
    EXPECT_EQ(french.find(','), std::string::npos);
}

TEST(WeatherLine, ValuesThatCannotBeWrittenRaise) {
    TcapteursInfos reading = typicalReading();
    // 70000 cannot be written in the humidity column and raises ERangeError instead of producing a
    // line.
    reading.Humidity = 70000.0f;
    EXPECT_THROW(BuildVavuvArezovLine(reading, VavuvArezovII_File, kNow, {}, {}), ERangeError);
    reading = typicalReading();
    // 50000 × 365 days is about 1.6e12 s, far beyond 32 bits, and this raises instead of wrapping
    // the way SecondsSince does.
    reading.DateSysteme = kNow - 50000.0 * 365; // older than 32 bits of seconds
    EXPECT_THROW(BuildVavuvArezovLine(reading, VavuvArezovI_File, kNow, {}, {}), ERangeError);
}

// Zeros pad to two or five digits; wider numbers are written in full and never cut.
TEST(WeatherLine, PaddedIntegers) {
    EXPECT_EQ(IntToStr2Digits(0), "00");
    EXPECT_EQ(IntToStr2Digits(9), "09");
    EXPECT_EQ(IntToStr2Digits(100), "100");
    EXPECT_EQ(IntToStr5Digits(7), "00007");
    EXPECT_EQ(IntToStr5Digits(9999), "09999");
    EXPECT_EQ(IntToStr5Digits(123456), "123456");
}

class WeatherFileWrite : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = MakeTestFolder("weather");
        // The log goes into the test folder. The trailing slash matters because logText appends
        // the log file name directly.
        LogPath = m_folder + "/logs/";
        ::mkdir(LogPath.c_str(), 0700);
        m_file = m_folder + "/recfile.txt";
        // Each test starts from freshly initialised automation records.
        VavuvarezovVarsInit();
    }
    std::string logText() const { return ReadFileText(LogPath + LogFileName()); }
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        DIR *dir = ::opendir(m_folder.c_str());
        // Skips . and .., and any two-character name starting with a dot. Longer hidden names are
        // still listed, so the listings below catch them.
        while (dirent *e = ::readdir(dir))
            if (e->d_name[0] != '.' || std::string(e->d_name).size() > 2)
                names.emplace_back(e->d_name);
        ::closedir(dir);
        // In name order: the folder's own order depends on the file system (tmpfs differs).
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string m_folder;
    std::string m_file;
};

// The head clock 2 s ahead gives a negative age, written as 00000 at offset 47. The file adds CR
// LF to the 67-character line, hence 69.
TEST_F(WeatherFileWrite, HeadClockAheadStillWritesAFreshLine) {
    TcapteursInfos reading = typicalReading();
    reading.DateSysteme = Now() + 2 * OneSecond;
    WriteVavuvArezovFile(reading, m_file, VavuvArezovI_File);
    const std::string text = ReadFileText(m_file);
    ASSERT_EQ(text.size(), 69u);
    EXPECT_EQ(text.substr(47, 5), "00000");
    EXPECT_EQ(text.substr(67), "\r\n");
}

TEST_F(WeatherFileWrite, FailureKeepsTheLastGoodLineAndLogs) {
    TcapteursInfos reading = typicalReading();
    reading.DateSysteme = Now();
    WriteVavuvArezovFile(reading, m_file, VavuvArezovII_File);
    const std::string good = ReadFileText(m_file);
    ASSERT_EQ(good.size(), 114u);

    // NaN humidity makes the second write fail. The file must still hold the first line, the log
    // must record the failure, and only the log folder and the file may remain.
    reading.Humidity = std::nanf("");
    WriteVavuvArezovFile(reading, m_file, VavuvArezovII_File);
    EXPECT_EQ(ReadFileText(m_file), good);
    EXPECT_NE(logText().find("Write of " + m_file + " CSII/I file has failed !"),
              std::string::npos);
    // No temporary file is left beside the line.
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"logs", "recfile.txt"}));

    const std::string missing = m_folder + "/no-such-folder/recfile.txt";
    // WriteVavuvArezovFile returns its failure cause as text; here the cause must contain the
    // missing path, and the log records the failure too.
    EXPECT_NE(WriteVavuvArezovFile(typicalReading(), missing, VavuvArezovI_File).find(missing),
              std::string::npos); // the cause names the file
    EXPECT_NE(logText().find("Write of " + missing + " CSII/I file has failed !"),
              std::string::npos);
}

// Writing through our own link replaces the target's contents and keeps the link: lstat still sees
// a link, and the target gets the requested 0644.
TEST_F(WeatherFileWrite, FollowsOwnLinksRefusesOthers) {
    const std::string target = m_folder + "/real.txt";
    ASSERT_EQ(::symlink(target.c_str(), m_file.c_str()), 0);
    WriteFileAtomically(m_file, std::string("one\r\n"), 0644);
    EXPECT_EQ(ReadFileText(target), "one\r\n");
    struct stat st {};
    ASSERT_EQ(::lstat(m_file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0777u);
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // A link planted by someone else is never written through, even behind one of ours.
    const std::string planted = m_folder + "/planted";
    const std::string ours = m_folder + "/ours";
    ASSERT_EQ(::symlink(target.c_str(), planted.c_str()), 0);
    ASSERT_EQ(::symlink(planted.c_str(), ours.c_str()), 0);
    // Giving the planted link another owner needs root; without it the rest is skipped.
    if (::lchown(planted.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "changing a link's owner needs root";
    // The write is refused both when the planted link is named directly and when it is reached
    // through our link, and the target keeps its first text.
    EXPECT_THROW(WriteFileAtomically(planted, std::string("two\r\n"), 0644), EInOutError);
    EXPECT_THROW(WriteFileAtomically(ours, std::string("two\r\n"), 0644), EInOutError);
    EXPECT_EQ(ReadFileText(target), "one\r\n");
}

// Run as root (the README allows it), a device at the file name (/dev/null, /dev/full; one made
// here stands in) or a link of ours into another user's folder must not end with the device or
// that user's file replaced: the write is refused and its cause, which the window shows, says
// why.
TEST_F(WeatherFileWrite, ADeviceOrAnotherUsersFileIsRefusedNeverReplaced) {
    const std::string device = m_folder + "/null";
    // A character device made at a file path; only root can make it.
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "making a device needs root";
    const std::string cause = WriteVavuvArezovFile(typicalReading(), device, VavuvArezovI_File);
    // The write is refused with a cause naming the path, and the device stays in place, still a
    // character device.
    EXPECT_NE(cause.find(device + " : not a regular file"), std::string::npos) << cause;
    struct stat st {};
    ASSERT_EQ(::lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    const std::string theirFolder = m_folder + "/home-of-nobody";
    const std::string theirs = theirFolder + "/recfile.txt";
    ::mkdir(theirFolder.c_str(), 0755);
    std::ofstream(theirs) << "their line\r\n";
    // The folder and the file both belong to another user and are reached through a link of ours
    // at the usual file name.
    ASSERT_EQ(::chown(theirFolder.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::symlink(theirs.c_str(), m_file.c_str()), 0);
    const std::string refused = WriteVavuvArezovFile(typicalReading(), m_file, VavuvArezovI_File);
    // The write is refused with a cause naming their file. That file keeps its text and owner, and
    // the folder listing shows nothing left behind by the attempt.
    EXPECT_NE(refused.find(theirs + " : owned by another user"), std::string::npos) << refused;
    EXPECT_EQ(ReadFileText(theirs), "their line\r\n");
    ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(folderEntries(),
              (std::vector<std::string>{"home-of-nobody", "logs", "null", "recfile.txt"}));
}

TEST(WeatherFileDefault, UsesThePrivateRuntimeFolder) {
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    // The default lives in XDG_RUNTIME_DIR when that is set. When it is unset, or points at /tmp,
    // the name falls back to DataPath.
    EXPECT_EQ(DefaultBoltWoodFileName(), runtime + "/recfile.txt");

    const std::string savedData = DataPath;
    DataPath = "/home/observer/Kestrix/Datas/";
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(DefaultBoltWoodFileName(), DataPath + "recfile.txt");
    setenv("XDG_RUNTIME_DIR", "/tmp", 1); // shared and not ours
    EXPECT_EQ(DefaultBoltWoodFileName(), DataPath + "recfile.txt");
    // Restores the variable and DataPath, so later tests see the original values.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    DataPath = savedData;
}

} // namespace

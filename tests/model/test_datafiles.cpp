#include "model/AtomicFile.h"
#include "model/DataFiles.h"
#include "model/DataRecordCodec.h"
#include "model/Errors.h"
#include "model/Folders.h"
#include "model/HistoryOrder.h"
#include "model/Log.h"
#include "tests/support/ChildWithin.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <grp.h>
#include <iostream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <type_traits>
#include <unistd.h>

namespace {

TcapteursInfos pointAt(TDateTime t, float tag = 0) {
    TcapteursInfos p;
    p.DateSysteme = t;
    p.ValueTempDeg = tag;
    p.Humidity = 50;
    p.LightValueAbs = 1234;
    return p;
}

// n points a minute apart from start, tagged from firstTag on.
std::vector<TcapteursInfos> minutes(TDateTime start, int n, float firstTag = 0) {
    std::vector<TcapteursInfos> points;
    for (int i = 0; i < n; ++i)
        points.push_back(pointAt(start + i * OneMinute, firstTag + static_cast<float>(i)));
    return points;
}

std::vector<TDateTime> timesOf(const std::vector<TcapteursInfos> &points) {
    std::vector<TDateTime> t;
    for (const auto &p : points)
        t.push_back(p.DateSysteme);
    return t;
}

bool sortedByTime(const std::vector<TcapteursInfos> &points) {
    return std::is_sorted(points.begin(), points.end(), [](const auto &a, const auto &b) {
        return a.DateSysteme < b.DateSysteme;
    });
}

// The file image of a point: two points are the same stored point when their images are.
std::array<std::uint8_t, kDataRecordSize> imageOf(const TcapteursInfos &p) {
    std::array<std::uint8_t, kDataRecordSize> image{};
    EncodeDataRecord(p, DataRecordBytes(image.data(), image.size()));
    return image;
}

bool EndsWith(const std::string &text, const std::string &end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A socket bound at path (left there once the descriptor is closed).
bool BindSocket(const std::string &path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool bound =
        ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// The monitor running as a user, in a child process: nobody when the tests run as root (who reads
// and writes any file), the tests' own user otherwise.
constexpr uid_t kNobody = 65534;
bool BecomeTheMonitorsUser() {
    return ::geteuid() != 0 ||
           (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0);
}
// The folder as that user reaches it: through a descriptor opened now (the test home is closed to
// other users).
std::string Reachable(const std::string &folder) {
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? folder : "/proc/self/fd/" + std::to_string(fd) + "/";
}
// That user's own folder, as its data folder is.
void GiveToTheMonitorsUser(const std::string &folder) {
    if (::geteuid() == 0)
        (void)!::chown(folder.c_str(), kNobody, kNobody);
}
// A file that user may not read: root's, of mode 600, or for a user its own of mode 0.
void CloseToTheMonitorsUser(const std::string &file) {
    ::chmod(file.c_str(), ::geteuid() == 0 ? 0600 : 0);
}

class DataFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string root = MakeTestFolder("datafiles");
        AppPath = root + "/app/";
        LogPath = root + "/logs/";
        DataPath = root + "/Datas/";
        ForceDirectories(AppPath);
        ForceDirectories(LogPath);
    }
    void TearDown() override { BeforeAtomicRenameHook = nullptr; }

    std::string file(int year, int month) const { return DataFileName(DataPath, year, month); }
    static void writeFile(const std::string &name, const std::vector<TcapteursInfos> &points) {
        ForceDirectories(name.substr(0, name.rfind('/')));
        WriteFileAtomically(name, EncodeDataFile(points));
    }
    static std::vector<TcapteursInfos> readFile(const std::string &name) {
        DecodedDataFile d = DecodeDataFile(ReadWholeFile(name, kMaxMonthFileBytes));
        EXPECT_TRUE(d.Intact()) << name;
        return d.Points;
    }
    std::string log() const {
        if (!FileExists(LogPath + LogFileName()))
            return {};
        auto bytes = ReadWholeFile(LogPath + LogFileName(), kMaxMonthFileBytes);
        return std::string(bytes.begin(), bytes.end());
    }
    // The temporary files of a month file in its folder: "<name>.brumacast-XXXXXX.tmp".
    static std::vector<std::string> temporariesOf(const std::string &name) {
        const std::string folder = name.substr(0, name.rfind('/'));
        const std::string base = name.substr(name.rfind('/') + 1) + ".brumacast-";
        std::vector<std::string> found;
        for (const auto &entry : std::filesystem::directory_iterator(folder)) {
            const std::string entryName = entry.path().filename().string();
            if (entryName.rfind(base, 0) == 0 && entryName.size() == base.size() + 10 &&
                entry.path().extension() == ".tmp")
                found.push_back(entry.path().string());
        }
        return found;
    }
    static void append(TTDataStation &data, const std::vector<TcapteursInfos> &points) {
        std::lock_guard lock(data.Lock);
        data.Points.insert(data.Points.end(), points.begin(), points.end());
    }
};

} // namespace

TEST(DataFiles, NamesSpansAndRecordCounts) {
    EXPECT_EQ(DataFileName("/d/", 2024, 3), "/d/2024_03.bin");
    EXPECT_EQ(DataFileName("/d", 2024, 11), "/d/2024_11.bin");
    EXPECT_EQ(DataFileName("/d/", 987, 1), "/d/987_01.bin");

    struct Span {
        TDateTime first, last;
        Cardinal months;
    } spans[] = {
        {EncodeDate(2024, 3, 1), EncodeDateTime(2024, 3, 31, 23, 59), 1},
        {EncodeDate(2023, 12, 31), EncodeDate(2024, 1, 1), 2},
        {EncodeDate(2023, 11, 20), EncodeDate(2024, 2, 1), 4},
        {EncodeDate(2024, 3, 5), EncodeDate(2024, 2, 20), 0},
        {EncodeDate(2024, 1, 5), EncodeDate(2023, 12, 20), 0},
    };
    for (const Span &s : spans)
        EXPECT_EQ(MonthsSpanned(FirstDate{s.first}, LastDate{s.last}), s.months)
            << DateToStr(s.first);
    EXPECT_THROW(
        MonthsSpanned(FirstDate{EncodeDate(2024, 3, 5)}, LastDate{EncodeDate(2024, 1, 31)}),
        ERangeError);
    // The roles are types: swapped or bare dates do not compile.
    static_assert(!std::is_invocable_v<decltype(MonthsSpanned), LastDate, FirstDate>);
    static_assert(!std::is_invocable_v<decltype(MonthsSpanned), double, double>);

    EXPECT_EQ(EepromRecordCount(16), 0u);
    EXPECT_EQ(EepromRecordCount(17), 1u);
    EXPECT_EQ(EepromRecordCount(34), 2u);
}

TEST_F(DataFilesTest, DownloadAcrossAMonthEndMergesWithTheMonthNotLoaded) {
    const auto onFile = minutes(EncodeDateTime(2024, 2, 10, 8, 0), 500);
    writeFile(file(2024, 2), onFile);
    const TDateTime today = EncodeDateTime(2024, 3, 2, 9, 0);

    TTDataStation data;
    LoadDataFiles(DataPath, 1, data, today); // March only: February is not in memory
    EXPECT_TRUE(data.Points.empty());

    // The head recorded while the PC was off: 20 February and 10 March records, plus five it had
    // already given (exact copies of saved points).
    auto february = minutes(EncodeDateTime(2024, 2, 29, 23, 40), 20, 1000);
    auto march = minutes(EncodeDateTime(2024, 3, 1, 0, 0), 10, 2000);
    std::vector<TcapteursInfos> downloaded(onFile.end() - 5, onFile.end());
    downloaded.insert(downloaded.end(), february.begin(), february.end());
    downloaded.insert(downloaded.end(), march.begin(), march.end());
    append(data, downloaded);
    const TDateTime first = downloaded.front().DateSysteme, last = downloaded.back().DateSysteme;
    SaveDataFiles(DataPath, MonthsSpanned(FirstDate{first}, LastDate{last}), data, LastDate{last});

    auto saved = readFile(file(2024, 2));
    EXPECT_EQ(saved.size(), 520u);
    EXPECT_TRUE(sortedByTime(saved));
    EXPECT_TRUE(
        std::includes(saved.begin(), saved.end(), onFile.begin(), onFile.end(),
                      [](const auto &a, const auto &b) { return a.DateSysteme < b.DateSysteme; }));
    EXPECT_EQ(readFile(file(2024, 3)), march);

    // The periodic saves that follow keep every point, once.
    SaveDataFiles(DataPath, 2, data, LastDate{today});
    append(data, minutes(EncodeDateTime(2024, 3, 2, 9, 0), 3, 3000));
    SaveDataFiles(DataPath, 2, data, LastDate{today});
    EXPECT_EQ(readFile(file(2024, 2)).size(), 520u);
    EXPECT_EQ(readFile(file(2024, 3)).size(), 13u);
}

TEST_F(DataFilesTest, SaveGroupsByYearAndMonthWhereverThePointsLie) {
    const TDateTime jan5 = EncodeDateTime(2025, 1, 5, 12, 0);
    auto november = minutes(EncodeDateTime(2024, 11, 30, 10, 0), 2);
    auto december = minutes(EncodeDateTime(2024, 12, 31, 23, 0), 30);
    auto january = minutes(EncodeDateTime(2025, 1, 1, 0, 0), 40, 500);
    TTDataStation data;
    // A January point amid December's, and a late December point amid January's.
    append(data, november);
    append(data, {december.begin(), december.begin() + 10});
    append(data, {january.front()});
    append(data, {december.begin() + 10, december.end() - 1});
    append(data, {january.begin() + 1, january.end()});
    append(data, {december.back()});

    SaveDataFiles(DataPath, 2, data, LastDate{jan5});
    EXPECT_EQ(readFile(file(2024, 12)), december);
    EXPECT_EQ(readFile(file(2025, 1)), january);
    EXPECT_FALSE(FileExists(file(2024, 11))); // outside the two months
    EXPECT_NE(log().find("Saved -> " + file(2025, 1) + " 40 points"), std::string::npos);

    // A history that ends before the current month writes only the months it has.
    struct Case {
        const char *name;
        TDateTime lastPoint;
        bool previousWritten;
    } cases[] = {
        {"last point in the previous month", EncodeDateTime(2025, 2, 20, 8, 0), true},
        {"last point two months back", EncodeDateTime(2025, 1, 20, 8, 0), false},
    };
    for (const Case &c : cases) {
        SetUp();
        TTDataStation only;
        append(only, minutes(c.lastPoint, 1));
        SaveDataFiles(DataPath, 2, only, LastDate{EncodeDate(2025, 3, 10)});
        EXPECT_FALSE(FileExists(file(2025, 3))) << c.name;
        EXPECT_EQ(FileExists(file(2025, 2)), c.previousWritten) << c.name;
    }
}

TEST_F(DataFilesTest, MonthsLoadedWholeAreWrittenFromMemory) {
    const TDateTime today = EncodeDateTime(2024, 3, 20, 12, 0);
    auto february = minutes(EncodeDateTime(2024, 2, 27, 12, 0), 6);
    auto march = minutes(EncodeDateTime(2024, 3, 20, 8, 0), 8, 100);
    writeFile(file(2024, 2), february);
    writeFile(file(2024, 3), march);
    TTDataStation data;
    LoadDataFiles(DataPath, 2, data, today);
    ASSERT_EQ(data.Points.size(), 14u);
    EXPECT_NE(log().find("Attempting to open -> " + file(2024, 2)), std::string::npos);

    // The data page deletes every February point and two of March.
    {
        std::lock_guard lock(data.Lock);
        data.Points.erase(data.Points.begin(), data.Points.begin() + 6 + 2);
    }
    SaveDataFiles(DataPath, 2, data, LastDate{today});
    EXPECT_TRUE(readFile(file(2024, 2)).empty());
    EXPECT_EQ(readFile(file(2024, 3)), std::vector(march.begin() + 2, march.end()));
    // Saved twice: ".back" holds the content before the second save.
    EXPECT_EQ(readFile(file(2024, 3) + ".back"), march);
    EXPECT_EQ(readFile(file(2024, 2) + ".back"), february);

    // A history emptied at shutdown is never written over the files, nor is a point added later.
    ClearHistory(data);
    SaveDataFiles(DataPath, 2, data, LastDate{today});
    EXPECT_EQ(readFile(file(2024, 3)).size(), 6u);
    append(data, minutes(EncodeDateTime(2024, 3, 20, 12, 0), 1, 999));
    SaveDataFiles(DataPath, 2, data, LastDate{today});
    EXPECT_EQ(readFile(file(2024, 3)).size(), 7u);
}

TEST_F(DataFilesTest, LoadCountsMonthsBackAcrossTheYear) {
    for (int m = 0; m < 14; ++m) {
        const int year = 2023 + (1 + m) / 12, month = (1 + m) % 12 + 1; // Feb 2023 .. Mar 2024
        writeFile(file(year, month), {pointAt(EncodeDate(year, month, 15))});
    }
    const TDateTime today = EncodeDateTime(2024, 3, 8, 10, 0);
    struct Case {
        Word asked;
        std::size_t months;
        TDateTime oldest;
    } cases[] = {
        {12, 12, EncodeDate(2023, 4, 15)}, {1, 1, EncodeDate(2024, 3, 15)},
        {0, 1, EncodeDate(2024, 3, 15)},   {40, 12, EncodeDate(2023, 4, 15)},
        {3, 3, EncodeDate(2024, 1, 15)},
    };
    for (const Case &c : cases) {
        TTDataStation data;
        LoadDataFiles(DataPath, c.asked, data, today);
        ASSERT_EQ(data.Points.size(), c.months) << c.asked;
        EXPECT_EQ(data.Points.front().DateSysteme, c.oldest) << c.asked;
        EXPECT_EQ(data.Points.back().DateSysteme, EncodeDate(2024, 3, 15)) << c.asked;
        EXPECT_TRUE(sortedByTime(data.Points));
    }
}

TEST_F(DataFilesTest, TheLoadedHistoryHasRoomForAMonthOfReadings) {
    std::vector<TcapteursInfos> march;
    for (int i = 0; i < 3000; ++i)
        march.push_back(pointAt(EncodeDate(2024, 3, 1) + i / 1440.0));
    writeFile(file(2024, 3), march);
    TTDataStation data;
    LoadDataFiles(DataPath, 2, data, EncodeDateTime(2024, 3, 8, 10, 0));
    ASSERT_EQ(data.Points.size(), 3000u);
    EXPECT_GE(data.Points.capacity(), 3000u + kHistoryHeadroom);
    // A month of new readings: the array is never copied.
    const TcapteursInfos *array = data.Points.data();
    TcapteursInfos reading = march.back();
    for (std::size_t i = 0; i < kHistoryHeadroom; ++i) {
        reading.DateSysteme += 1.0 / 1440;
        MergeIntoHistory(data, {&reading, 1});
    }
    EXPECT_EQ(data.Points.data(), array);
    // Full, it grows by another month, not twice its size; the points stay.
    reading.DateSysteme += 1.0 / 1440;
    MergeIntoHistory(data, {&reading, 1});
    EXPECT_EQ(data.Points.capacity(), 3000u + 2 * kHistoryHeadroom);
    EXPECT_EQ(data.Points.size(), 3000u + kHistoryHeadroom + 1);
    EXPECT_EQ(data.Points[2999].DateSysteme, march.back().DateSysteme);
}

TEST_F(DataFilesTest, DamagedFilesGiveTheirWholePointsAndSpareTheOthers) {
    const TDateTime today = EncodeDateTime(2024, 4, 10, 12, 0);
    auto january = minutes(EncodeDate(2024, 1, 3), 4);
    auto february = minutes(EncodeDate(2024, 2, 3), 10, 100);
    auto march = minutes(EncodeDate(2024, 3, 3), 3, 200);
    auto april = minutes(EncodeDate(2024, 4, 3), 2, 300);
    ForceDirectories(DataPath);
    // January: not a data file at all.
    WriteFileAtomically(file(2024, 1), std::string(8 + 74 * 4, '\0'));
    // February: cut in the middle of its seventh point.
    auto image = EncodeDataFile(february);
    image.resize(8 + 74 * 6 + 30);
    WriteFileAtomically(file(2024, 2), image);
    // March: a forged count.
    image = EncodeDataFile(march);
    std::memset(image.data() + 4, 0xFF, 4);
    WriteFileAtomically(file(2024, 3), image);
    // April: an empty file written by an older version.
    writeFile(file(2024, 4), {});

    TTDataStation data;
    try {
        LoadDataFiles(DataPath, 4, data, today);
        ADD_FAILURE() << "the January file should be reported";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), file(2024, 1) + " n'a pas le bon format !");
    }
    std::vector<TcapteursInfos> expected(february.begin(), february.begin() + 6);
    expected.insert(expected.end(), march.begin(), march.end());
    EXPECT_EQ(data.Points, expected);
    EXPECT_NE(log().find(file(2024, 2) + " is damaged: 10 points declared, 482 bytes, 6 whole "
                                         "points read"),
              std::string::npos)
        << log();

    // After the error nothing is held whole: a caller that drops the loaded points and saves
    // what comes next loses nothing.
    TTDataStation dropped;
    try {
        LoadDataFiles(DataPath, 4, dropped, today);
    } catch (const Exception &) {
        dropped.Points.clear();
        append(dropped, {pointAt(EncodeDateTime(2024, 3, 20, 8, 0), 777)});
    }
    SaveDataFiles(DataPath, 1, dropped, LastDate{EncodeDate(2024, 3, 1)});
    EXPECT_EQ(readFile(file(2024, 3)).size(), 4u);

    // Saving the four months repairs the damaged ones and keeps the foreign file aside.
    append(data, january);
    append(data, april);
    SaveDataFiles(DataPath, 4, data, LastDate{today});
    EXPECT_EQ(readFile(file(2024, 1)), january);
    EXPECT_EQ(ReadWholeFile(file(2024, 1) + ".damaged", kMaxMonthFileBytes),
              std::vector<std::uint8_t>(8 + 74 * 4));
    EXPECT_EQ(readFile(file(2024, 2)), std::vector(february.begin(), february.begin() + 6));
    auto marchAndOne = march;
    marchAndOne.push_back(pointAt(EncodeDateTime(2024, 3, 20, 8, 0), 777));
    EXPECT_EQ(readFile(file(2024, 3)), marchAndOne);
    EXPECT_EQ(readFile(file(2024, 4)), april);
}

TEST_F(DataFilesTest, ChronologyDropsOnlyThePointsOutOfOrder) {
    const TDateTime day = EncodeDate(2024, 3, 5);
    auto at = [&](int hour, int minute = 0) { return day + EncodeTime(hour, minute, 0, 0); };
    const TDateTime future = EncodeDateTime(2031, 7, 1, 3, 0);
    struct Case {
        const char *name;
        std::vector<TDateTime> in, out;
    } cases[] = {
        {"a future date amid the history",
         {at(1), at(2), at(3), future, at(4), at(5), at(6)},
         {at(1), at(2), at(3), at(4), at(5), at(6)}},
        {"a stray past point", {at(1), at(2), at(0), at(3)}, {at(1), at(2), at(3)}},
        {"first point too late", {at(10), at(9), at(9, 30), at(11)}, {at(9), at(9, 30), at(11)}},
        {"equal times both stay", {at(1), at(1), at(2)}, {at(1), at(1), at(2)}},
        {"no usable date", {at(1), std::nan(""), at(2)}, {at(1), at(2)}},
        {"a single point", {at(1)}, {at(1)}},
    };
    for (const Case &c : cases) {
        TTDataStation data;
        for (TDateTime t : c.in)
            append(data, {pointAt(t)});
        EXPECT_EQ(CheckChronology(data), c.in.size() - c.out.size()) << c.name;
        EXPECT_EQ(timesOf(data.Points), c.out) << c.name;
    }
    EXPECT_NE(log().find("Point #3 has a problem -> next=05/03/2024 04:00:00 < prev=01/07/2031 "
                         "03:00:00 , point discarded !"),
              std::string::npos)
        << log();
    EXPECT_NE(log().find("Discarded points : 1"), std::string::npos);
}

TEST_F(DataFilesTest, SaveKilledBeforeTheRenameLeavesTheOldFileWhole) {
    const TDateTime today = EncodeDateTime(2024, 5, 20, 12, 0);
    auto before = minutes(EncodeDate(2024, 5, 1), 300);
    writeFile(file(2024, 5), before);
    TTDataStation data;
    LoadDataFiles(DataPath, 1, data, today);
    append(data, minutes(EncodeDate(2024, 5, 19), 50, 900));

    for (bool killBeforeRename : {true, false}) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (killBeforeRename)
                BeforeAtomicRenameHook = [](const std::string &) { ::raise(SIGKILL); };
            SaveDataFiles(DataPath, 1, data, LastDate{today});
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (killBeforeRename) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(readFile(file(2024, 5)), before);
            const std::vector<std::string> left = temporariesOf(file(2024, 5));
            ASSERT_EQ(left.size(), 1u);
            EXPECT_EQ(readFile(left[0]).size(), 350u); // written whole, never used
            // The next start removes it, and says so.
            TTDataStation again;
            LoadDataFiles(DataPath, 1, again, today);
            EXPECT_TRUE(temporariesOf(file(2024, 5)).empty());
            EXPECT_NE(log().find(left[0] + " left by an interrupted save -> deleted"),
                      std::string::npos)
                << log();
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(readFile(file(2024, 5)).size(), 350u);
        }
    }
}

TEST_F(DataFilesTest, DataBinIsConvertedIntoEveryMonthBeforeItGoes) {
    const TDateTime today = EncodeDateTime(2024, 6, 1, 12, 0); // months after the old points
    auto november = minutes(EncodeDate(2023, 11, 30), 3);
    auto december = minutes(EncodeDate(2023, 12, 15), 4, 10);
    auto january = minutes(EncodeDate(2024, 1, 2), 2, 20);
    auto alreadyThere = minutes(EncodeDate(2023, 12, 1), 2, 30);
    std::vector<TcapteursInfos> old = november;
    old.insert(old.end(), december.begin(), december.end());
    old.insert(old.end(), january.begin(), january.end());
    writeFile(file(2023, 12), alreadyThere);

    writeFile(AppPath + "Data.bin", old);
    writeFile(AppPath + "Data.bin.back", old);
    TTDataStation data;
    LoadDataFiles(DataPath, 1, data, today);
    EXPECT_EQ(data.Points, old);
    EXPECT_EQ(readFile(file(2023, 11)), november);
    std::vector<TcapteursInfos> mergedDecember = alreadyThere;
    mergedDecember.insert(mergedDecember.end(), december.begin(), december.end());
    EXPECT_EQ(readFile(file(2023, 12)), mergedDecember);
    EXPECT_EQ(readFile(file(2024, 1)), january);
    EXPECT_FALSE(FileExists(AppPath + "Data.bin"));
    EXPECT_FALSE(FileExists(AppPath + "Data.bin.back"));
    EXPECT_NE(log().find(AppPath + "Data.bin -> deleted !"), std::string::npos);

    // With a point out of order the old file is kept, under a name the next start ignores.
    std::vector<TcapteursInfos> shuffled = old;
    std::swap(shuffled[1], shuffled[5]);
    writeFile(AppPath + "Data.bin", shuffled);
    TTDataStation again;
    LoadDataFiles(DataPath, 1, again, today);
    EXPECT_FALSE(FileExists(AppPath + "Data.bin"));
    EXPECT_EQ(ReadWholeFile(AppPath + "Data.bin.kept", kMaxMonthFileBytes),
              EncodeDataFile(shuffled));

    // A file of another format stops the conversion and stays.
    WriteFileAtomically(AppPath + "Data.bin", std::string(16, '\0'));
    TTDataStation bad;
    try {
        LoadDataFiles(DataPath, 1, bad, today);
        ADD_FAILURE() << "no format error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), AppPath + "Data.bin n'a pas le bon format !");
    }
    EXPECT_TRUE(FileExists(AppPath + "Data.bin"));

    // Records past the declared count: a sound point of the file's period is converted, a
    // zeroed record and loose bytes are not, and the file is kept whole beside the earlier copy.
    const TcapteursInfos appended = pointAt(EncodeDateTime(2024, 1, 3, 8, 0), 40);
    auto withTail = EncodeDataFile(old);
    const auto appendedImage = EncodeDataFile(std::vector<TcapteursInfos>{appended});
    withTail.insert(withTail.end(), appendedImage.begin() + 8, appendedImage.end());
    withTail.insert(withTail.end(), kDataRecordSize + 10, 0);
    WriteFileAtomically(AppPath + "Data.bin", withTail);
    writeFile(AppPath + "Data.bin.back", old);
    TTDataStation tail;
    LoadDataFiles(DataPath, 1, tail, today);
    auto withAppended = old;
    withAppended.push_back(appended);
    EXPECT_EQ(tail.Points, withAppended);
    auto januaryWithAppended = january;
    januaryWithAppended.push_back(appended);
    EXPECT_EQ(readFile(file(2024, 1)), januaryWithAppended);
    EXPECT_FALSE(FileExists(AppPath + "Data.bin"));
    EXPECT_EQ(ReadWholeFile(AppPath + "Data.bin.kept", kMaxMonthFileBytes),
              EncodeDataFile(shuffled));
    EXPECT_EQ(ReadWholeFile(AppPath + "Data.bin.kept1", kMaxMonthFileBytes), withTail);
    EXPECT_TRUE(FileExists(AppPath + "Data.bin.back"));
}

namespace {
// Runs in the saving thread, between writing a month and renaming it into place.
std::function<void()> g_duringSave;
} // namespace

TEST_F(DataFilesTest, ClearingTheHistoryWaitsForASaveStillWriting) {
    const TDateTime today = EncodeDateTime(2024, 5, 20, 12, 0);
    TTDataStation data;
    append(data, minutes(EncodeDate(2024, 5, 1), 100));
    // The log-off clears the history while a save from another thread is still writing May.
    std::thread clearing;
    std::promise<void> cleared;
    g_duringSave = [&] {
        clearing = std::thread([&] {
            ClearHistory(data);
            cleared.set_value();
        });
        // Room for the clear to run now, if nothing holds it back.
        cleared.get_future().wait_for(std::chrono::milliseconds(300));
    };
    BeforeAtomicRenameHook = [](const std::string &) {
        if (auto once = std::exchange(g_duringSave, nullptr))
            once();
    };
    std::thread saving([&] { SaveDataFiles(DataPath, 1, data, LastDate{today}); });
    saving.join();
    clearing.join();
    BeforeAtomicRenameHook = nullptr;
    EXPECT_TRUE(data.Points.empty());

    // A reading that comes after the clear joins the month instead of replacing it.
    append(data, minutes(EncodeDateTime(2024, 5, 20, 11, 0), 1, 900));
    SaveDataFiles(DataPath, 1, data, LastDate{today});
    EXPECT_EQ(readFile(file(2024, 5)).size(), 101u);
}

TEST_F(DataFilesTest, OnlyMonthsThatChangedAreWrittenAgain) {
    const TDateTime today = EncodeDateTime(2024, 5, 20, 12, 0);
    const auto april = minutes(EncodeDate(2024, 4, 10), 300);
    writeFile(file(2024, 4), april);
    writeFile(file(2024, 5), minutes(EncodeDate(2024, 5, 19), 50, 500));
    TTDataStation data;
    LoadDataFiles(DataPath, 2, data, today);
    const auto writesOf = [&](int month) {
        return CountOccurrences(log(), "Saving -> " + file(2024, month));
    };

    // Bytes this process has read so far.
    const auto bytesRead = [] {
        const std::string io = ReadFileText("/proc/self/io");
        return std::stoull(io.substr(io.find("rchar:") + 6));
    };
    SaveDataFiles(DataPath, 2, data, LastDate{today}); // nothing new
    EXPECT_EQ(writesOf(4) + writesOf(5), 0u);
    // The files compared once to memory are not read again.
    const auto readBefore = bytesRead();
    for (int save = 0; save < 3; ++save) { // the periodic saves of a day
        append(data, minutes(EncodeDateTime(2024, 5, 20, 8, save), 1, 900 + save));
        SaveDataFiles(DataPath, 2, data, LastDate{today});
    }
    EXPECT_LT(bytesRead() - readBefore, EncodeDataFile(april).size());
    EXPECT_EQ(writesOf(4), 0u);
    EXPECT_EQ(writesOf(5), 3u);
    EXPECT_EQ(readFile(file(2024, 5)).size(), 53u);

    // A file replaced behind the monitor's back is written again from memory, which holds the
    // month whole; so is a month whose points were deleted.
    writeFile(file(2024, 4), {april.begin(), april.begin() + 10});
    SaveDataFiles(DataPath, 2, data, LastDate{today});
    EXPECT_EQ(readFile(file(2024, 4)), april);
    {
        std::lock_guard lock(data.Lock);
        data.Points.erase(data.Points.begin(), data.Points.begin() + 300);
    }
    SaveDataFiles(DataPath, 2, data, LastDate{today});
    EXPECT_TRUE(readFile(file(2024, 4)).empty());
    EXPECT_EQ(writesOf(4), 2u);
}

// A monitor left running saves a month that has grown since the last save, every time: what
// the saves keep for reuse must follow the size of the months, not the number of saves.
TEST_F(DataFilesTest, SavesKeepNoMoreThanTheImagesOfTheLastSave) {
    const TDateTime today = EncodeDateTime(2024, 5, 31, 12, 0);
    writeFile(file(2024, 4), minutes(EncodeDate(2024, 4, 10), 300));
    TTDataStation data;
    LoadDataFiles(DataPath, 2, data, today);
    const std::size_t keptBefore = SaveBuffersKeptBytes();

    constexpr int kSaves = 60, kPointsPerSave = 30;
    for (int save = 0; save < kSaves; ++save) {
        const TDateTime from = EncodeDate(2024, 5, 1) + save * kPointsPerSave * OneMinute;
        append(data, minutes(from, kPointsPerSave, static_cast<float>(save * kPointsPerSave)));
        SaveDataFiles(DataPath, 2, data, LastDate{today});
    }

    ASSERT_EQ(readFile(file(2024, 5)).size(), std::size_t{kSaves * kPointsPerSave});
    const auto lastImages =
        std::filesystem::file_size(file(2024, 4)) + std::filesystem::file_size(file(2024, 5));
    EXPECT_LE(SaveBuffersKeptBytes(), keptBefore + 2 * lastImages);
}

TEST_F(DataFilesTest, AFileWrittenOutOfOrderLoadsInTimeOrderAndIsWrittenSo) {
    const TDateTime today = EncodeDateTime(2024, 5, 20, 12, 0);
    auto may = minutes(EncodeDate(2024, 5, 19), 20);
    auto shuffled = may;
    std::rotate(shuffled.begin(), shuffled.begin() + 15, shuffled.end());
    writeFile(file(2024, 5), shuffled);
    TTDataStation data;
    LoadDataFiles(DataPath, 1, data, today);
    EXPECT_EQ(timesOf(data.Points), timesOf(may));
    SaveDataFiles(DataPath, 1, data, LastDate{today});
    EXPECT_EQ(timesOf(readFile(file(2024, 5))), timesOf(may));
}

TEST_F(DataFilesTest, FailedWritesLeaveTheMonthItsBackAndNothingElse) {
    const TDateTime today = EncodeDateTime(2024, 5, 20, 12, 0);
    const auto may = minutes(EncodeDate(2024, 5, 1), 30);
    writeFile(file(2024, 5), may);
    TTDataStation data;
    LoadDataFiles(DataPath, 1, data, today);
    append(data, minutes(EncodeDate(2024, 5, 19), 1, 900));
    // The temporary file cannot be written whole: a file size limit (which stops root too)
    // fails it as a full disk would.
    const int failedSaves = ExitCodeWithin(
        [&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1000, 1000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            int failed = 0;
            for (int save = 0; save < 2; ++save) {
                try {
                    SaveDataFiles(DataPath, 1, data, LastDate{today});
                } catch (const EInOutError &) {
                    ++failed;
                }
            }
            return failed;
        },
        std::chrono::seconds(20));
    EXPECT_EQ(failedSaves, 2);

    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(DataPath))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // No temporary file beside them.
    EXPECT_EQ(names, (std::vector<std::string>{"2024_05.bin", "2024_05.bin.back"}));
    EXPECT_EQ(readFile(file(2024, 5)), may);
    EXPECT_EQ(readFile(file(2024, 5) + ".back"), may);
}

// Readings stamped by a head whose clock runs ahead of the PC's fall in a month the PC has not
// reached yet (a month's end, the year's end): every save writes them all the same, and the
// history is never emptied while one of its points is not in its month's file.
TEST_F(DataFilesTest, EverySaveWritesTheMonthsHoldingPointsNotYetSavedWhateverTheClock) {
    struct Case {
        const char *name;
        TDateTime pc; // the PC's clock at the saves; the head is three minutes ahead
        int months[2][2];
    } cases[] = {
        {"a month's end", EncodeDateTime(2026, 11, 30, 23, 55), {{2026, 11}, {2026, 12}}},
        {"the year's end", EncodeDateTime(2026, 12, 31, 23, 55), {{2026, 12}, {2027, 1}}},
    };
    // The periodic, suspend and close saves; the data clean-up's; the end of a download's.
    const std::pair<const char *, std::function<void(TTDataStation &, TDateTime)>> saves[] = {
        {"periodic",
         [](TTDataStation &d, TDateTime pc) { SaveDataFiles(DataPath, 2, d, LastDate{pc}); }},
        {"clean-up",
         [](TTDataStation &d, TDateTime) {
             EditHistoryAndSave(DataPath, d,
                                [](std::vector<TcapteursInfos> &) { return THistoryEdit{}; });
         }},
        {"download", [](TTDataStation &d, TDateTime) { SaveDataFiles(DataPath, 0, d); }},
    };
    for (const Case &c : cases)
        for (const auto &[saveName, save] : saves) {
            SCOPED_TRACE(std::string(c.name) + ", " + saveName);
            SetUp();
            TTDataStation data;
            LoadDataFiles(DataPath, 2, data, c.pc);
            const auto readings = minutes(c.pc + 3 * OneMinute, 6, 100);
            for (const TcapteursInfos &reading : readings)
                MergeIntoHistory(data, {&reading, 1});
            save(data, c.pc);
            // One more after the last save: the close may not empty the history yet.
            const TcapteursInfos late = pointAt(readings.back().DateSysteme + OneMinute, 900);
            MergeIntoHistory(data, {&late, 1});
            EXPECT_FALSE(ClearHistory(data));
            EXPECT_EQ(data.Points.size(), readings.size() + 1);
            save(data, c.pc);
            EXPECT_TRUE(ClearHistory(data));

            std::vector<TcapteursInfos> stored;
            for (const auto &[year, month] : c.months) {
                const auto points = FileExists(file(year, month)) ? readFile(file(year, month))
                                                                  : std::vector<TcapteursInfos>{};
                EXPECT_FALSE(points.empty()) << year << "-" << month;
                stored.insert(stored.end(), points.begin(), points.end());
            }
            auto expected = readings;
            expected.push_back(late);
            EXPECT_EQ(stored, expected);
        }
}

// Older versions could leave a point of one month in another month's file. It is loaded once,
// written into its own month's file, and leaves the other file once it is safely there: over
// three starts (load, one reading, a save, the close) the counts stay put.
TEST_F(DataFilesTest, APointInAnotherMonthsFileIsLoadedOnceAndMovesToItsOwnMonth) {
    const TDateTime today = EncodeDateTime(2024, 3, 20, 12, 0);
    const auto january = minutes(EncodeDateTime(2024, 1, 15, 8, 0), 3);
    const auto february = minutes(EncodeDateTime(2024, 2, 20, 8, 0), 2, 10);
    const TcapteursInfos strayFebruary = pointAt(EncodeDateTime(2024, 2, 28, 23, 0), 20);
    const TcapteursInfos strayJanuary = pointAt(EncodeDateTime(2024, 1, 31, 22, 0), 21);
    const auto march = minutes(EncodeDateTime(2024, 3, 1, 8, 0), 4, 30);
    writeFile(file(2024, 1), january);
    writeFile(file(2024, 2), february);
    auto marchFile = march;
    marchFile.insert(marchFile.begin(), {strayJanuary, strayFebruary});
    writeFile(file(2024, 3), marchFile);

    std::vector<std::size_t> loaded, counts[3];
    for (int start = 0; start < 3; ++start) {
        TTDataStation data;
        LoadDataFiles(DataPath, 2, data, today); // February and March
        loaded.push_back(data.Points.size());
        const TcapteursInfos reading =
            pointAt(EncodeDateTime(2024, 3, 20, 9, start), static_cast<float>(100 + start));
        MergeIntoHistory(data, {&reading, 1});
        SaveDataFiles(DataPath, 2, data, LastDate{today});
        ClearHistory(data);
        for (int month = 1; month <= 3; ++month)
            counts[month - 1].push_back(readFile(file(2024, month)).size());
    }
    // The two strays, February and March, then the readings of the starts before.
    EXPECT_EQ(loaded, (std::vector<std::size_t>{2 + 2 + 4, 3 + 4 + 1, 3 + 4 + 2}));
    EXPECT_EQ(counts[0], (std::vector<std::size_t>{4, 4, 4}));
    EXPECT_EQ(counts[1], (std::vector<std::size_t>{3, 3, 3}));
    EXPECT_EQ(counts[2], (std::vector<std::size_t>{5, 6, 7}));
    auto januaryNow = january;
    januaryNow.push_back(strayJanuary);
    EXPECT_EQ(readFile(file(2024, 1)), januaryNow);
    auto februaryNow = february;
    februaryNow.push_back(strayFebruary);
    EXPECT_EQ(readFile(file(2024, 2)), februaryNow);
    const auto marchNow = readFile(file(2024, 3));
    EXPECT_TRUE(std::equal(march.begin(), march.end(), marchNow.begin()));

    // Deleted on the data page before any save, a stray point does not come back from the file
    // it sat in.
    SetUp();
    writeFile(file(2024, 2), february);
    writeFile(file(2024, 3), marchFile);
    TTDataStation data;
    LoadDataFiles(DataPath, 2, data, today);
    EditHistoryAndSave(DataPath, data, [&](std::vector<TcapteursInfos> &points) {
        THistoryEdit edit;
        const auto stray = std::find(points.begin(), points.end(), strayFebruary);
        edit.Touch(stray->DateSysteme);
        edit.Removed.push_back(*stray);
        points.erase(stray);
        return edit;
    });
    TTDataStation again;
    LoadDataFiles(DataPath, 2, again, today);
    EXPECT_EQ(std::count(again.Points.begin(), again.Points.end(), strayFebruary), 0);
    EXPECT_EQ(readFile(file(2024, 2)), february);
    EXPECT_EQ(readFile(file(2024, 3)), march);
}

// Bytes after a file's declared records (a crash can leave a zero-filled tail): a record there
// joins the history only when it is a sound point of the file's month; the rest stays out of
// the history and of every monthly file, kept aside in a copy of the file, logged once.
TEST_F(DataFilesTest, BytesPastTheDeclaredRecordsNeverBecomePoints) {
    const TDateTime today = EncodeDateTime(2026, 12, 31, 12, 0);
    const auto december = minutes(EncodeDate(2026, 12, 1), 800);
    const TcapteursInfos sound = pointAt(EncodeDateTime(2026, 12, 31, 11, 0), 5);
    std::vector<std::uint8_t> random(5000);
    std::uint32_t seed = 12345;
    for (std::uint8_t &b : random) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    std::vector<std::uint8_t> soundRecord(kDataRecordSize);
    EncodeDataRecord(sound, DataRecordBytes(soundRecord.data(), kDataRecordSize));
    TcapteursInfos infinite = sound;
    infinite.Humidity = std::numeric_limits<float>::infinity();
    std::vector<std::uint8_t> badRecords(2 * kDataRecordSize);
    EncodeDataRecord(infinite, DataRecordBytes(badRecords.data(), kDataRecordSize));
    EncodeDataRecord(pointAt(EncodeDate(2026, 11, 30)),
                     DataRecordBytes(badRecords.data() + kDataRecordSize, kDataRecordSize));
    struct Case {
        const char *name;
        std::vector<std::uint8_t> tail;
        std::size_t recovered;
        bool keptAside = true;
    } cases[] = {
        {"a zero-filled tail", std::vector<std::uint8_t>(740), 0},
        {"random bytes", random, 0},
        {"only a sound point", soundRecord, 1, false},
        {"a sound point, then an infinite value and another month's date",
         [&] {
             auto t = soundRecord;
             t.insert(t.end(), badRecords.begin(), badRecords.end());
             return t;
         }(),
         1},
        // Taken back once, like any other point: never twice in the history or the file.
        {"two of its own records again",
         [&] {
             const auto image = EncodeDataFile(december);
             const auto at = image.begin() + 8 + 74 * 10;
             return std::vector<std::uint8_t>(at, at + 2 * 74);
         }(),
         0, false},
        {"a sound point twice",
         [&] {
             auto t = soundRecord;
             t.insert(t.end(), soundRecord.begin(), soundRecord.end());
             return t;
         }(),
         1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        auto image = EncodeDataFile(december);
        image.insert(image.end(), c.tail.begin(), c.tail.end());
        ForceDirectories(DataPath);
        WriteFileAtomically(file(2026, 12), image);

        auto expected = december;
        if (c.recovered != 0)
            expected.push_back(sound);
        for (int start = 0; start < 2; ++start) { // a start that ends before any save
            TTDataStation data;
            LoadDataFiles(DataPath, 1, data, today);
            EXPECT_EQ(data.Points, expected);
            // Marked, so a save repairs the file even when its month is outside the save's.
            std::int64_t december2026 = 0;
            ASSERT_TRUE(MonthIndexOf(today, december2026));
            EXPECT_EQ(MonthsNotSaved(data).count(december2026), 1u);
        }
        if (c.keptAside) {
            EXPECT_EQ(ReadWholeFile(file(2026, 12) + ".damaged", kMaxMonthFileBytes), image);
            EXPECT_EQ(CountOccurrences(log(), "kept as " + file(2026, 12) + ".damaged"), 1u)
                << log();
        } else {
            EXPECT_FALSE(FileExists(file(2026, 12) + ".damaged"));
        }

        TTDataStation data;
        LoadDataFiles(DataPath, 1, data, today);
        const TcapteursInfos reading = pointAt(EncodeDateTime(2026, 12, 31, 11, 30), 7);
        MergeIntoHistory(data, {&reading, 1});
        SaveDataFiles(DataPath, 2, data, LastDate{today});
        expected.push_back(reading);
        EXPECT_EQ(readFile(file(2026, 12)), expected);
        EXPECT_FALSE(FileExists(file(1899, 12)));
        EXPECT_FALSE(FileExists(file(2026, 11)));
    }
}

namespace {

// In a child process of its own: the file mounted over itself, so that it can still be read but
// neither replaced, moved nor given another name (a rename or a link fails on a mount point).
// Root only (modes stop no root): false otherwise.
bool PinInPlace(const std::string &file) {
    return ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

std::uint64_t InodeOf(const std::string &name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// Keeping a damaged file aside takes neither room on the disk nor a free name: the file gets a
// second name (a link), the next free one when something stands at ".damaged" (a folder, a
// FIFO), and the month is then written, also on a disk with no room for a copy. Where no name at
// all can be given (the file mounted over itself), its points load all the same, the load says
// so, and no save writes over it while the other months are saved.
TEST_F(DataFilesTest, ADamagedTailIsKeptAsideWithoutRoomAndUnderAFreeName) {
    const TDateTime today = EncodeDateTime(2026, 12, 31, 12, 0);
    const auto december = minutes(EncodeDate(2026, 12, 1), 100);
    const TcapteursInfos reading = pointAt(EncodeDateTime(2026, 12, 31, 11, 30), 7);
    std::vector<std::uint8_t> garbage(600 * 1024);
    std::uint32_t seed = 99;
    for (std::uint8_t &b : garbage) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    auto image = EncodeDataFile(december);
    image.insert(image.end(), garbage.begin(), garbage.end());
    std::string name = file(2026, 12);
    ForceDirectories(name + ".damaged");
    ASSERT_EQ(::mkfifo((name + ".damaged1").c_str(), 0600), 0);
    WriteFileAtomically(name, image);
    const std::uint64_t inode = InodeOf(name);

    // No room for a copy of the 600 KB: a file size limit (which stops root too) fails any
    // write past 100 KB, as a nearly full disk would, while the month itself fits.
    const int code = ExitCodeWithin(
        [&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{100 * 1024, 100 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            TTDataStation data;
            try {
                LoadDataFiles(DataPath, 1, data, today);
                MergeIntoHistory(data, {&reading, 1});
                SaveDataFiles(DataPath, 2, data, LastDate{today});
            } catch (const std::exception &e) {
                std::cerr << e.what() << "\n";
                return 1;
            }
            return data.Points.size() == december.size() + 1 ? 0 : 2;
        },
        std::chrono::seconds(30));
    EXPECT_EQ(code, 0) << log();
    auto expected = december;
    expected.push_back(reading);
    EXPECT_EQ(readFile(name), expected);
    EXPECT_EQ(InodeOf(name + ".damaged2"), inode); // the file itself, not a copy
    EXPECT_EQ(ReadWholeFile(name + ".damaged2", kMaxMonthFileBytes), image);
    EXPECT_TRUE(std::filesystem::is_directory(name + ".damaged"));
    EXPECT_TRUE(std::filesystem::is_fifo(name + ".damaged1"));

    if (::geteuid() != 0)
        GTEST_SKIP() << "a file mounted over itself needs root";
    SetUp();
    name = file(2026, 12);
    ForceDirectories(DataPath);
    WriteFileAtomically(name, image);
    const auto november = minutes(EncodeDate(2026, 11, 10), 3, 500);
    const int pinned = ExitCodeWithin(
        [&] {
            if (!PinInPlace(name))
                return 10;
            TTDataStation data;
            try {
                LoadDataFiles(DataPath, 1, data, today);
                return 11;
            } catch (const Exception &) {
            }
            if (data.Points != december)
                return 12;
            MergeIntoHistory(data, {&reading, 1});
            MergeIntoHistory(data, november); // a download of last month
            try {
                SaveDataFiles(DataPath, 2, data, LastDate{today});
                return 13;
            } catch (const EMonthsNotSaved &e) {
                if (e.Months().size() != 1 || e.Months().front().FileName != name)
                    return 14;
            }
            // Still marked: tried again, and refused again, at the next save.
            try {
                SaveDataFiles(DataPath, 2, data, LastDate{today});
                return 15;
            } catch (const EMonthsNotSaved &) {
            }
            return ClearHistory(data) ? 16 : 0;
        },
        std::chrono::seconds(30));
    EXPECT_EQ(pinned, 0) << log();
    EXPECT_EQ(ReadWholeFile(name, kMaxMonthFileBytes), image);
    EXPECT_EQ(readFile(file(2026, 11)), november);
}

// An edit writes each month it changed once, so ".back" keeps the month as it was before it,
// also for a month holding points not saved yet whose file memory did not hold whole.
TEST_F(DataFilesTest, AnEditWritesItsMonthsOnceAndTheirBackIsTheMonthBeforeTheEdit) {
    const TDateTime today = EncodeDateTime(2024, 6, 20, 12, 0);
    const auto april = minutes(EncodeDate(2024, 4, 10), 5);
    writeFile(file(2024, 4), april);
    TTDataStation data;
    LoadDataFiles(DataPath, 1, data, today);
    const TcapteursInfos downloaded = pointAt(EncodeDateTime(2024, 4, 11, 8, 0), 9);
    MergeIntoHistory(data, april); // a download: memory then holds every point of the file
    MergeIntoHistory(data, {&downloaded, 1});

    EXPECT_TRUE(EditHistoryAndSave(DataPath, data, [&](std::vector<TcapteursInfos> &points) {
        THistoryEdit edit;
        edit.Touch(points.front().DateSysteme);
        edit.Removed.push_back(points.front());
        points.erase(points.begin());
        return edit;
    }));
    std::vector<TcapteursInfos> edited(april.begin() + 1, april.end());
    edited.push_back(downloaded);
    EXPECT_EQ(readFile(file(2024, 4)), edited);
    EXPECT_EQ(readFile(file(2024, 4) + ".back"), april);
    EXPECT_EQ(CountOccurrences(log(), "Saving -> " + file(2024, 4)), 1u);
    EXPECT_TRUE(MonthsNotSaved(data).empty());
}

// Each month is saved on its own. This month's file holds a point of last month, whose file
// cannot be read (a FIFO), is no file (a folder) or cannot be replaced (mounted over itself):
// this month is written all the same, keeping that point until last month's file holds it; last
// month stays marked and is written at the first save after the fault is gone, and the point
// then leaves this month's file.
TEST_F(DataFilesTest, AMonthThatCannotBeSavedKeepsNoOtherMonthFromItsSave) {
    const TDateTime today = EncodeDateTime(2026, 10, 20, 12, 0);
    const auto october = minutes(EncodeDateTime(2026, 10, 1, 8, 0), 5);
    const auto september = minutes(EncodeDateTime(2026, 9, 10, 8, 0), 3, 50);
    const TcapteursInfos stray = pointAt(EncodeDateTime(2026, 9, 30, 23, 0), 60);
    const auto readings = minutes(EncodeDateTime(2026, 10, 20, 11, 0), 4, 100);
    enum class Fault { Fifo, Folder, Pinned };
    const std::pair<Fault, const char *> faults[] = {
        {Fault::Fifo, "a FIFO"},
        {Fault::Folder, "a folder"},
        {Fault::Pinned, "a file mounted over itself"},
    };
    for (const auto &[fault, faultName] : faults) {
        SCOPED_TRACE(faultName);
        if (fault == Fault::Pinned && ::geteuid() != 0)
            continue; // needs root
        SetUp();
        const std::string lastMonth = file(2026, 9), thisMonth = file(2026, 10);
        auto withStray = october;
        withStray.insert(withStray.begin(), stray);
        writeFile(thisMonth, withStray);
        if (fault == Fault::Fifo)
            ASSERT_EQ(::mkfifo(lastMonth.c_str(), 0600), 0);
        else if (fault == Fault::Folder)
            ForceDirectories(lastMonth);
        else
            writeFile(lastMonth, september);

        const int code = ExitCodeWithin(
            [&] {
                if (fault == Fault::Pinned && !PinInPlace(lastMonth))
                    return 10;
                TTDataStation data;
                LoadDataFiles(DataPath, 1, data, today);
                MergeIntoHistory(data, readings);
                try {
                    SaveDataFiles(DataPath, 2, data, LastDate{today});
                    return 11;
                } catch (const EMonthsNotSaved &e) {
                    if (e.Months().size() != 1 || e.Months().front().FileName != lastMonth ||
                        e.Message().find(lastMonth) == std::string::npos)
                        return 12;
                }
                std::vector<TcapteursInfos> stored = readFile(thisMonth);
                auto expected = withStray;
                expected.insert(expected.end(), readings.begin(), readings.end());
                if (stored != expected)
                    return 13;
                if (ClearHistory(data))
                    return 14; // last month's point is in no file of its month yet
                // The fault goes: the next save writes last month, and the point moves.
                if (fault == Fault::Pinned)
                    ::umount(lastMonth.c_str());
                else {
                    std::filesystem::remove(lastMonth);
                    writeFile(lastMonth, september);
                }
                SaveDataFiles(DataPath, 2, data, LastDate{today});
                return ClearHistory(data) ? 0 : 15;
            },
            std::chrono::seconds(30));
        EXPECT_EQ(code, 0) << log();
        auto septemberNow = september;
        septemberNow.push_back(stray);
        EXPECT_EQ(readFile(lastMonth), septemberNow);
        auto octoberNow = october;
        octoberNow.insert(octoberNow.end(), readings.begin(), readings.end());
        EXPECT_EQ(readFile(thisMonth), octoberNow);
    }

    // This month's file cannot be written: last month's new points are saved all the same.
    SetUp();
    const std::string lastMonth = file(2026, 9), thisMonth = file(2026, 10);
    ForceDirectories(DataPath);
    ASSERT_EQ(::mkfifo(thisMonth.c_str(), 0600), 0);
    writeFile(lastMonth, september);
    TTDataStation data;
    LoadDataFiles(DataPath, 2, data, today);
    MergeIntoHistory(data, readings);
    MergeIntoHistory(data, {&stray, 1}); // a download of last month's end
    EXPECT_THROW(SaveDataFiles(DataPath, 2, data, LastDate{today}), EMonthsNotSaved);
    auto septemberNow = september;
    septemberNow.push_back(stray);
    EXPECT_EQ(readFile(lastMonth), septemberNow);
    EXPECT_TRUE(std::filesystem::is_fifo(thisMonth));
    EXPECT_FALSE(ClearHistory(data));
}

// A month's file larger than any month can hold (here a sparse one) is damaged: no more than
// that bound is read of it, its points within load, and the file is kept aside as it is (a second
// name, never a copy of its size); the month is then written with its points alone.
TEST_F(DataFilesTest, AMonthFileLargerThanAnyMonthIsReadUpToItsBoundAndKeptAside) {
    const TDateTime today = EncodeDateTime(2026, 12, 20, 12, 0);
    const auto december = minutes(EncodeDate(2026, 12, 1), 5);
    const std::string name = file(2026, 12);
    writeFile(name, december);
    std::filesystem::resize_file(name, kMaxMonthFileBytes + (1u << 20));
    const std::uint64_t inode = InodeOf(name);

    TTDataStation data;
    LoadDataFiles(DataPath, 1, data, today);
    EXPECT_EQ(data.Points, december);
    EXPECT_NE(log().find(name + " is larger than a month's file can be, only its first " +
                         std::to_string(kMaxMonthFileBytes) + " bytes read"),
              std::string::npos)
        << log();
    EXPECT_EQ(InodeOf(name + ".damaged"), inode);
    // Read no more than the bound: the history has room for that, not for the file's size.
    EXPECT_LT(data.Points.capacity(), kMaxMonthFilePoints + 100000);

    const TcapteursInfos reading = pointAt(EncodeDateTime(2026, 12, 20, 11, 0), 9);
    MergeIntoHistory(data, {&reading, 1});
    SaveDataFiles(DataPath, 1, data, LastDate{today});
    auto expected = december;
    expected.push_back(reading);
    EXPECT_EQ(readFile(name), expected);
    struct stat aside {};
    ASSERT_EQ(::stat((name + ".damaged").c_str(), &aside), 0);
    EXPECT_EQ(static_cast<std::size_t>(aside.st_size), kMaxMonthFileBytes + (1u << 20));
    EXPECT_LT(aside.st_blocks * 512, 1 << 20) << "a copy was written";
}

// The look-up of the memory download reads a month's file only when it is a regular file, no
// more than a month's file can hold, and never waits on it.
TEST_F(DataFilesTest, ReadDataFileReadsOnlyARegularFileAndNoMoreThanAMonthFile) {
    const auto december = minutes(EncodeDate(2026, 12, 1), 5);
    ForceDirectories(DataPath);
    const std::string fifo = DataPath + "fifo.bin", zero = DataPath + "zero.bin",
                      large = DataPath + "large.bin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    writeFile(large, december);
    std::filesystem::resize_file(large, kMaxMonthFileBytes + 74 * 1000);
    const int code = ExitCodeWithin(
        [&] {
            for (const std::string &refused : {fifo, zero})
                try {
                    ReadDataFile(refused);
                    return 1;
                } catch (const EInOutError &e) {
                    if (e.Message().find(refused + " : not a regular file") == std::string::npos)
                        return 2;
                }
            return ReadDataFile(large) == december ? 0 : 3;
        },
        std::chrono::seconds(20));
    EXPECT_EQ(code, 0) << log();
}

// What stands at the names of the copies a save or a load makes (".back", ".damaged",
// "Data.bin.kept") and is no regular file of ours is never replaced: ".back" is then left out,
// the others take the next free name.
TEST_F(DataFilesTest, WhatStandsAtTheNamesOfTheCopiesIsNeverReplaced) {
    const TDateTime today = EncodeDateTime(2026, 12, 20, 12, 0);
    const auto december = minutes(EncodeDate(2026, 12, 1), 5);
    const std::string name = file(2026, 12);
    writeFile(name, december);
    const bool root = ::geteuid() == 0;
    // A character device where root can make one (/dev/null's numbers), a FIFO otherwise.
    if (!root || ::mknod((name + ".back").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
        ASSERT_EQ(::mkfifo((name + ".back").c_str(), 0600), 0);
    }
    ASSERT_EQ(::mkfifo((name + ".damaged").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((AppPath + "Data.bin.kept").c_str(), 0600), 0);
    const auto kind = [](const std::string &path) {
        return std::filesystem::symlink_status(path).type();
    };
    const auto backKind = kind(name + ".back");

    const int code = ExitCodeWithin(
        [&] {
            TTDataStation data;
            LoadDataFiles(DataPath, 1, data, today);
            const TcapteursInfos reading = pointAt(EncodeDateTime(2026, 12, 20, 11, 0), 9);
            MergeIntoHistory(data, {&reading, 1});
            SaveDataFiles(DataPath, 1, data, LastDate{today});
            // A file of another format is moved aside before its month is written.
            WriteFileAtomically(name, std::string(8, '\0'));
            TTDataStation other;
            other.Points = december;
            SaveDataFiles(DataPath, 1, other, LastDate{today});
            // "Data.bin" with a point out of order is kept after its conversion.
            auto shuffled = december;
            std::swap(shuffled[0], shuffled[3]);
            writeFile(AppPath + "Data.bin", shuffled);
            TTDataStation converted;
            LoadDataFiles(DataPath, 1, converted, today);
            return 0;
        },
        std::chrono::seconds(20));
    EXPECT_EQ(code, 0) << log();
    EXPECT_EQ(kind(name + ".back"), backKind);
    EXPECT_TRUE(std::filesystem::is_fifo(name + ".damaged"));
    EXPECT_EQ(ReadWholeFile(name + ".damaged1", kMaxMonthFileBytes), std::vector<std::uint8_t>(8));
    EXPECT_TRUE(std::filesystem::is_fifo(AppPath + "Data.bin.kept"));
    EXPECT_TRUE(FileExists(AppPath + "Data.bin.kept1"));
    EXPECT_FALSE(FileExists(AppPath + "Data.bin"));
    EXPECT_NE(log().find(name + ".back : not a regular file -> no copy kept"), std::string::npos)
        << log();
}

// The month's file is a link of the user's to a file on another disk (another folder here): the
// history loads through it, the save writes the file it leads to and the link stays. ".back",
// and a damaged file or tail set aside (beside the file, on its disk), keep what that file held,
// not what is later written through the link.
TEST_F(DataFilesTest, AMonthFileThatIsALinkStaysOneAndWhatIsKeptOfItIsItsOldContent) {
    const TDateTime today = EncodeDateTime(2026, 12, 31, 12, 0);
    const auto december = minutes(EncodeDate(2026, 12, 1), 10);
    const TcapteursInfos reading = pointAt(EncodeDateTime(2026, 12, 31, 11, 30), 50);
    const std::string name = file(2026, 12);
    const std::string disk = MakeTestFolder("other-disk") + "/2026_12.bin";
    ForceDirectories(DataPath);
    ASSERT_EQ(::symlink(disk.c_str(), name.c_str()), 0);

    enum class Kind { Whole, DamagedTail, NoDataFile };
    for (const Kind kind : {Kind::Whole, Kind::DamagedTail, Kind::NoDataFile}) {
        SCOPED_TRACE(kind == Kind::Whole         ? "whole"
                     : kind == Kind::DamagedTail ? "with a damaged tail"
                                                 : "no data file");
        std::vector<std::uint8_t> image = EncodeDataFile(december);
        if (kind == Kind::DamagedTail)
            image.insert(image.end(), 100, 0xA5);
        if (kind == Kind::NoDataFile)
            image.assign(100, 0xA5);
        WriteFileAtomically(disk, image);
        TTDataStation data;
        try {
            LoadDataFiles(DataPath, 1, data, today);
        } catch (const Exception &) {
            EXPECT_EQ(kind, Kind::NoDataFile);
        }
        MergeIntoHistory(data, {&reading, 1});
        SaveDataFiles(DataPath, 2, data, LastDate{today});

        EXPECT_TRUE(std::filesystem::is_symlink(name));
        std::vector<TcapteursInfos> expected;
        if (kind != Kind::NoDataFile)
            expected = december;
        expected.push_back(reading);
        EXPECT_EQ(readFile(disk), expected);
        if (kind != Kind::NoDataFile) {
            EXPECT_EQ(ReadWholeFile(name + ".back", kMaxMonthFileBytes), image);
        }
        if (kind != Kind::Whole) {
            EXPECT_EQ(ReadWholeFile(disk + ".damaged", kMaxMonthFileBytes), image);
            std::filesystem::remove(disk + ".damaged");
        }
        EXPECT_TRUE(temporariesOf(name).empty());
        EXPECT_TRUE(temporariesOf(disk).empty());
    }
}

// An old "Data.bin" over its bound is refused from its size, before any of it is read: a start
// with one takes neither seconds nor half a gigabyte. It stays where it is.
TEST_F(DataFilesTest, AnOldDataBinOverItsBoundIsRefusedBeforeAnyOfItIsRead) {
    const std::string name = AppPath + "Data.bin";
    writeFile(name, minutes(EncodeDate(2020, 1, 1), 3));
    std::filesystem::resize_file(name, std::uintmax_t{600} << 20); // sparse: no room taken
    auto bytesRead = [] {
        std::ifstream io("/proc/self/io");
        for (std::string line; std::getline(io, line);)
            if (line.rfind("rchar:", 0) == 0)
                return std::stoll(line.substr(6));
        return -1LL;
    };
    const long long before = bytesRead();
    ASSERT_GE(before, 0) << "no /proc/self/io";
    TTDataStation data;
    try {
        LoadDataFiles(DataPath, 1, data, EncodeDate(2026, 12, 31));
        ADD_FAILURE() << "an oversized Data.bin was taken";
    } catch (const EInOutError &e) {
        EXPECT_NE(e.Message().find(name + " : larger than"), std::string::npos) << e.Message();
    }
    EXPECT_LT(bytesRead() - before, 1 << 20);
    EXPECT_TRUE(data.Points.empty());
    EXPECT_EQ(std::filesystem::file_size(name), std::uintmax_t{600} << 20);
}

// Records of the head's memory an earlier run stored, read again while their month's file could
// not be searched (not loaded, and the download's look-up refused): decoded with the live values
// of that moment (the light counter, the gain and divider of a record without a light value),
// they are no exact copies of the points on file. Once the file can be read, the save keeps the
// file's point for each of them; a second record of the same stamp and a poll's reading of that
// second are points of their own and stay.
TEST_F(DataFilesTest, AHeadRecordReadAgainWhileItsMonthCouldNotBeSearchedIsStoredOnce) {
    const TDateTime today = EncodeDateTime(2026, 5, 20, 12, 0);
    // As the download decodes a record: no rain sensor, detector or supply value.
    const auto record = [](TDateTime time, bool light, Cardinal counter, Byte liveGain) {
        TcapteursInfos p;
        p.DateSysteme = time;
        p.ValueTempDeg = 11.5f;
        p.Humidity = 64.2f;
        p.DewPoint = 4.8f;
        p.ValueSkyVolts = 2.1f;
        p.ValueSkyDeg = -21.3f;
        p.DeltaTempDeg = -32.8f;
        p.ValidWindGUST = true;
        p.WindSpeedMax_ms = 3.4f;
        p.DirSpeedMax_deg = 90;
        p.ValidLight = light;
        p.Lumex = light ? 2.5 : 0;
        p.LightValueAbs = counter;
        p.GainLight = light ? 10 : liveGain;
        p.DividLight = light ? 2 : liveGain;
        return p;
    };
    const TDateTime first = EncodeDateTime(2026, 5, 20, 8, 0);
    std::vector<TcapteursInfos> stored, readAgain;
    for (int i = 0; i < 6; ++i) {
        const TDateTime time = first + i * OneMinute;
        stored.push_back(record(time, i % 2 == 0, 4321, 100)); // decoded after a light poll
        readAgain.push_back(record(time, i % 2 == 0, 0, 1));   // decoded at a start
    }
    std::vector<TcapteursInfos> onFile = minutes(EncodeDate(2026, 5, 1), 3, 50);
    onFile.insert(onFile.end(), stored.begin(), stored.end());
    writeFile(file(2026, 5), onFile);

    // Beside them: a second record of the first stamp, its humidity one step apart, and a
    // reading of the second stamp with every value of its record.
    TcapteursInfos twin = record(first, true, 0, 1);
    twin.Humidity += 0.1f;
    TcapteursInfos reading = record(first + OneMinute, false, 77, 1);
    reading.PowerVolts = 12.1f;
    reading.PowerRainDet = 7;
    TTDataStation data;
    MergeIntoHistory(data, readAgain);
    MergeIntoHistory(data, {&twin, 1});
    MergeIntoHistory(data, {&reading, 1});

    for (int save = 0; save < 2; ++save) {
        SaveDataFiles(DataPath, 2, data, LastDate{today});
        const std::vector<TcapteursInfos> saved = readFile(file(2026, 5));
        const auto holds = [&](const TcapteursInfos &p) {
            return std::count_if(saved.begin(), saved.end(),
                                 [&](const TcapteursInfos &s) { return imageOf(s) == imageOf(p); });
        };
        EXPECT_EQ(saved.size(), onFile.size() + 2) << "save " << save;
        for (const TcapteursInfos &p : onFile)
            EXPECT_EQ(holds(p), 1) << DateTimeToStr(p.DateSysteme);
        for (const TcapteursInfos &p : readAgain)
            EXPECT_EQ(holds(p), 0) << DateTimeToStr(p.DateSysteme);
        EXPECT_EQ(holds(twin), 1);
        EXPECT_EQ(holds(reading), 1);
        EXPECT_TRUE(sortedByTime(saved));
    }
}

// The last save before the history goes cannot write this month's file: a FIFO, a socket, a
// folder or a link to /dev/zero stands at its name, or a file of another format with every name
// it could be set aside under taken, or a file the monitor's user may not read. The month's points
// go to a file beside it, under the next free name (a FIFO stands at the first), the month counts
// as on disk and the history may go. While the fault lasts, the next close keeps the points it
// loaded from there with the new ones in a new file, and removes the older; once the fault is
// gone, the first save writes the month and removes that file.
TEST_F(DataFilesTest, AMonthThatCannotBeWrittenBeforeExitGoesBesideItUntilItsFileTakesIt) {
    const TDateTime today = EncodeDateTime(2026, 12, 20, 12, 0);
    const auto stored = minutes(EncodeDate(2026, 12, 1), 5);
    const auto firstRun = minutes(EncodeDateTime(2026, 12, 20, 9, 0), 13, 100);
    const auto secondRun = minutes(EncodeDateTime(2026, 12, 20, 10, 0), 4, 200);
    enum class Fault { Fifo, Socket, Folder, DevZero, NoNameToSetAside, Unreadable };
    const std::pair<Fault, const char *> faults[] = {
        {Fault::Fifo, "a FIFO"},
        {Fault::Socket, "a socket"},
        {Fault::Folder, "a folder"},
        {Fault::DevZero, "a link to /dev/zero"},
        {Fault::NoNameToSetAside, "another format, no name left to set it aside"},
        {Fault::Unreadable, "a file the monitor's user may not read"},
    };
    for (const auto &[fault, faultName] : faults) {
        SCOPED_TRACE(faultName);
        SetUp();
        ForceDirectories(DataPath);
        const std::string name = file(2026, 12), pending = name + kPendingSuffix;
        ASSERT_EQ(::mkfifo(pending.c_str(), 0600), 0);
        std::vector<TcapteursInfos> inFile; // what the month's file holds, out of reach
        switch (fault) {
        case Fault::Fifo:
            ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
            break;
        case Fault::Socket:
            ASSERT_TRUE(BindSocket(name));
            break;
        case Fault::Folder:
            ForceDirectories(name);
            break;
        case Fault::DevZero:
            ASSERT_EQ(::symlink("/dev/zero", name.c_str()), 0);
            break;
        case Fault::NoNameToSetAside:
            WriteFileAtomically(name, std::string(8, '\0'));
            for (int n = 0; n < 10000; ++n)
                ASSERT_EQ(::mkfifo(NumberedName(name + ".damaged", n).c_str(), 0600), 0);
            break;
        case Fault::Unreadable:
            writeFile(name, stored);
            inFile = stored;
            CloseToTheMonitorsUser(name);
            GiveToTheMonitorsUser(DataPath);
            GiveToTheMonitorsUser(LogPath);
            break;
        }
        // A run of the monitor that ends: its start, its readings, its last save.
        const auto run = [&](const std::vector<TcapteursInfos> &readings,
                             const std::string &keptIn) {
            return ExitCodeWithin(
                [&] {
                    if (fault == Fault::Unreadable) {
                        DataPath = Reachable(DataPath);
                        LogPath = Reachable(LogPath);
                        if (!BecomeTheMonitorsUser())
                            return 10;
                    }
                    TTDataStation data;
                    try {
                        LoadDataFiles(DataPath, 1, data, today);
                    } catch (const Exception &) {
                        // The month's file said why; what else there is loaded.
                    }
                    MergeIntoHistory(data, readings);
                    try {
                        SaveDataFilesBeforeExit(DataPath, 1, data);
                        return 11;
                    } catch (const EMonthsNotSaved &e) {
                        if (e.Months().size() != 1 || e.PointsNotKept() != 0)
                            return 12;
                        const EMonthsNotSaved::Month &month = e.Months().front();
                        if (!EndsWith(month.KeptIn, "/2026_12.bin" + keptIn) ||
                            month.Reason.find(month.KeptIn) == std::string::npos)
                            return 13;
                    }
                    if (!MonthsNotSaved(data).empty())
                        return 14;
                    return ClearHistory(data) ? 0 : 15;
                },
                std::chrono::seconds(60));
        };
        EXPECT_EQ(run(firstRun, ".pending1"), 0) << log();
        EXPECT_EQ(readFile(pending + "1"), firstRun);

        EXPECT_EQ(run(secondRun, ".pending2"), 0) << log();
        auto bothRuns = firstRun;
        bothRuns.insert(bothRuns.end(), secondRun.begin(), secondRun.end());
        EXPECT_EQ(readFile(pending + "2"), bothRuns);
        EXPECT_FALSE(NameTaken(pending + "1"));

        // The fault is gone.
        if (fault == Fault::Folder)
            std::filesystem::remove_all(name);
        else if (fault == Fault::NoNameToSetAside)
            std::filesystem::remove(name + ".damaged5000");
        else if (fault == Fault::Unreadable)
            ::chmod(name.c_str(), 0644);
        else
            std::filesystem::remove(name);
        TTDataStation data;
        try {
            LoadDataFiles(DataPath, 1, data, today);
        } catch (const Exception &) {
        }
        EXPECT_EQ(MonthsNotSaved(data), std::set<std::int64_t>{MonthIndex(2026, 12)});
        SaveDataFiles(DataPath, 1, data, LastDate{today});
        auto expected = inFile;
        expected.insert(expected.end(), bothRuns.begin(), bothRuns.end());
        EXPECT_EQ(readFile(name), expected);
        EXPECT_FALSE(NameTaken(pending + "2"));
        EXPECT_TRUE(std::filesystem::is_fifo(pending));
        EXPECT_TRUE(ClearHistory(data));
    }
}

// Before exit, neither the month's file nor a file beside it can be written (a data folder the
// monitor's user may not write to): the save says how many points of the month no file took, the
// month is not on disk, and the history stays.
TEST_F(DataFilesTest, BeforeExitTheSaveSaysHowManyPointsNoFileTook) {
    const auto readings = minutes(EncodeDateTime(2026, 12, 20, 9, 0), 13, 100);
    ForceDirectories(DataPath);
    GiveToTheMonitorsUser(LogPath);
    if (::geteuid() != 0)
        ::chmod(DataPath.c_str(), 0555);
    const int code = ExitCodeWithin(
        [&] {
            DataPath = Reachable(DataPath);
            LogPath = Reachable(LogPath);
            if (!BecomeTheMonitorsUser())
                return 10;
            TTDataStation data;
            MergeIntoHistory(data, readings);
            try {
                SaveDataFilesBeforeExit(DataPath, 1, data);
                return 11;
            } catch (const EMonthsNotSaved &e) {
                if (e.Months().size() != 1 || e.PointsNotKept() != readings.size() ||
                    !e.Months().front().KeptIn.empty() ||
                    e.Message().find("its 13 point(s) kept nowhere") == std::string::npos)
                    return 12;
            }
            if (MonthsNotSaved(data) != std::set<std::int64_t>{MonthIndex(2026, 12)})
                return 13;
            return ClearHistory(data) ? 14 : 0;
        },
        std::chrono::seconds(30));
    ::chmod(DataPath.c_str(), 0755);
    EXPECT_EQ(code, 0) << log();
    EXPECT_TRUE(std::filesystem::is_empty(DataPath));
}

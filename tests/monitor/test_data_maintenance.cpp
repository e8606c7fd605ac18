// The data page's maintenance on real files: the range checks, deletions and clean-ups saved at
// once and found again by the next start (every month they touched, emptied months included),
// and the refusals while a download runs or the files are being saved.
#include "monitor/DataMaintenance.h"

#include "model/AtomicFile.h"
#include "model/DataFiles.h"
#include "model/DataRecordCodec.h"
#include "model/Folders.h"
#include "model/Locks.h"
#include "sensorlink/MemoryRecord.h"
#include "tests/sensorlink/OrdersTestKit.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <limits>
#include <mutex>

namespace {

const TDateTime kToday = EncodeDateTime(2024, 6, 20, 12, 0, 0);

TcapteursInfos PointAt(TDateTime t, float gust = 3) {
    TcapteursInfos p;
    p.DateSysteme = t;
    p.ValidWindGUST = true;
    p.WindSpeedMax_ms = gust;
    p.Humidity = static_cast<float>(t - static_cast<int>(t)) * 100;
    return p;
}

std::vector<TcapteursInfos> Minutes(TDateTime from, int count) {
    std::vector<TcapteursInfos> points;
    for (int i = 0; i < count; ++i)
        points.push_back(PointAt(from + i * OneMinute));
    return points;
}

class DataMaintenance : public ::testing::Test {
protected:
    void SetUp() override {
        DataDeclaraInit();
        const std::string root = MakeTestFolder("maintenance");
        AppPath = root + "/app/";
        LogPath = root + "/";
        dir = root + "/Datas/";
        ForceDirectories(dir);
    }

    void writeMonth(int year, int month, const std::vector<TcapteursInfos> &points) {
        TTDataStation data;
        data.Points = points;
        SaveDataFiles(dir, 1, data, LastDate{EncodeDate(year, month, 1)});
    }

    // What a start finds: the last `months` files up to kToday.
    std::vector<TcapteursInfos> restart(Word months = 12) const {
        TTDataStation data;
        LoadDataFiles(dir, months, data, kToday);
        return data.Points;
    }

    std::string dir;
};

TEST_F(DataMaintenance, RangeChecks) {
    struct Case {
        const char *first, *last;
        std::size_t count;
        const char *message;
    };
    const Case cases[] = {
        {"3", "5", 10, ""},
        {"1", "10", 10, ""},
        {"7", "5", 10, kEndIndexBeforeStart},
        {"1", "11", 10, kEndIndexBeyondPoints},
        {"1", "1", 0, kEndIndexBeyondPoints},
        {"0", "5", 10, kIndexNotValid},
        {"-2", "5", 10, kIndexNotValid},
        {"abc", "5", 10, kIndexNotValid},
        {"1", "", 10, kIndexNotValid},
        {"2.5", "5", 10, kIndexNotValid},
    };
    for (const Case &c : cases) {
        TIndexRange range;
        EXPECT_EQ(CheckDeleteRange(c.first, c.last, c.count, range), c.message)
            << c.first << ".." << c.last;
    }
}

TEST_F(DataMaintenance, DeletionIsInTheFilesAtTheNextStart) {
    writeMonth(2024, 6, Minutes(EncodeDate(2024, 6, 1), 10));
    TTDataStation history;
    LoadDataFiles(dir, 1, history, kToday);
    const std::vector<TcapteursInfos> before = history.Points;

    EXPECT_TRUE(DeleteHistoryPoints(dir, history, "3", "5").Done);
    ASSERT_EQ(history.Points.size(), 7u);
    EXPECT_EQ(history.Points[2], before[5]); // the former 6th point is now the 3rd
    EXPECT_EQ(restart(), history.Points);

    const MaintenanceOutcome refused = DeleteHistoryPoints(dir, history, "7", "5");
    EXPECT_FALSE(refused.Done);
    EXPECT_EQ(refused.Message, kEndIndexBeforeStart);
    EXPECT_EQ(history.Points.size(), 7u);
}

TEST_F(DataMaintenance, DeletingEveryPointEmptiesEveryMonthItHeld) {
    // Three months, the oldest beyond what the periodic save rewrites.
    writeMonth(2024, 3, Minutes(EncodeDate(2024, 3, 31), 5));
    writeMonth(2024, 5, Minutes(EncodeDate(2024, 5, 2), 5));
    writeMonth(2024, 6, Minutes(EncodeDate(2024, 6, 1), 5));
    TTDataStation history;
    LoadDataFiles(dir, 4, history, kToday);
    ASSERT_EQ(history.Points.size(), 15u);

    EXPECT_TRUE(DeleteHistoryPoints(dir, history, "1", "15").Done);
    EXPECT_TRUE(history.Points.empty());
    EXPECT_TRUE(restart(4).empty());
    EXPECT_TRUE(ReadDataFile(DataFileName(dir, 2024, 3)).empty());
    // The previous content stays beside each file.
    EXPECT_EQ(ReadDataFile(DataFileName(dir, 2024, 3) + ".back").size(), 5u);
}

TEST_F(DataMaintenance, CleanOfAnOlderMonthStaysClean) {
    std::vector<TcapteursInfos> april = Minutes(EncodeDate(2024, 4, 10), 4);
    april[0].WindSpeedMax_ms = -1; // the value of an invalid gust
    april[0].ValidWindGUST = false;
    april[1].WindSpeedMax_ms = 150;
    april[2].WindSpeedMax_ms = 100;
    writeMonth(2024, 4, april);
    writeMonth(2024, 6, Minutes(EncodeDate(2024, 6, 1), 3));
    TTDataStation history;
    LoadDataFiles(dir, 3, history, kToday);

    EXPECT_TRUE(CleanHistoryGusts(dir, history).Done);
    const std::vector<TcapteursInfos> found = restart(3);
    ASSERT_EQ(found.size(), 7u);
    EXPECT_EQ(found[0].WindSpeedMax_ms, 0);
    EXPECT_FALSE(found[0].ValidWindGUST); // the flag is kept
    EXPECT_EQ(found[1].WindSpeedMax_ms, 0);
    EXPECT_EQ(found[2].WindSpeedMax_ms, 100);
    EXPECT_EQ(found[3].WindSpeedMax_ms, 3);
    EXPECT_EQ(found, history.Points);
}

TEST_F(DataMaintenance, MonthNotHeldWholeIsEditedInItsFileToo) {
    // The file holds five points; memory only its last three (read from the head, say).
    std::vector<TcapteursInfos> may = Minutes(EncodeDate(2024, 5, 2), 5);
    may[0].WindSpeedMax_ms = 500;
    may[4].WindSpeedMax_ms = -1;
    writeMonth(2024, 5, may);
    TTDataStation history;
    history.Points.assign(may.begin() + 2, may.end());

    EXPECT_TRUE(DeleteHistoryPoints(dir, history, "1", "1").Done);
    EXPECT_TRUE(CleanHistoryGusts(dir, history).Done);
    const std::vector<TcapteursInfos> file = ReadDataFile(DataFileName(dir, 2024, 5));
    ASSERT_EQ(file.size(), 4u); // neither the deleted point nor an uncleaned copy comes back
    EXPECT_EQ(file[0].WindSpeedMax_ms, 0);
    EXPECT_EQ(file[0].DateSysteme, may[0].DateSysteme);
    EXPECT_EQ(file[2].DateSysteme, may[3].DateSysteme);
    EXPECT_EQ(file[3].WindSpeedMax_ms, 0);
}

// A month file holding nothing but points without a usable date (a NaN date, −∞, a date before
// year 1), with gusts of −18 and 540 km/h: no dated point of memory names its month, yet the
// clean-up and then the deletion of those points reach it, and the next start finds them cleaned,
// then gone.
TEST_F(DataMaintenance, UndatedPointsReachTheFileThatHoldsNothingElse) {
    std::vector<TcapteursInfos> april = Minutes(EncodeDate(2024, 4, 10), 3);
    april[0].DateSysteme = std::numeric_limits<double>::quiet_NaN();
    april[0].WindSpeedMax_ms = -5;
    april[1].DateSysteme = -std::numeric_limits<double>::infinity();
    april[1].WindSpeedMax_ms = 150;
    april[2].DateSysteme = kFirstUsableDate - 40;
    // A save places no point without a date: the file is written as it stands.
    WriteFileAtomically(DataFileName(dir, 2024, 4), EncodeDataFile(april));
    const std::vector<TcapteursInfos> june = Minutes(EncodeDate(2024, 6, 1), 3);
    writeMonth(2024, 6, june);
    TTDataStation history;
    LoadDataFiles(dir, 3, history, kToday);
    ASSERT_EQ(history.Points.size(), 6u);
    const auto undated = [](const std::vector<TcapteursInfos> &points) {
        std::vector<TcapteursInfos> found;
        for (const TcapteursInfos &p : points)
            if (!IsUsableDate(p.DateSysteme))
                found.push_back(p);
        return found;
    };

    EXPECT_TRUE(CleanHistoryGusts(dir, history).Done);
    const std::vector<TcapteursInfos> cleaned = undated(restart(3));
    ASSERT_EQ(cleaned.size(), 3u);
    for (const TcapteursInfos &p : cleaned)
        EXPECT_TRUE(p.WindSpeedMax_ms == 0 || p.WindSpeedMax_ms == 3) << p.WindSpeedMax_ms;

    // Oldest first: −∞ and the date before year 1, then June, then the NaN date.
    EXPECT_TRUE(DeleteHistoryPoints(dir, history, "1", "2").Done);
    EXPECT_TRUE(DeleteHistoryPoints(dir, history, "4", "4").Done);
    EXPECT_EQ(history.Points, june);
    EXPECT_EQ(restart(3), june);
    EXPECT_TRUE(ReadDataFile(DataFileName(dir, 2024, 4)).empty());
}

TEST_F(DataMaintenance, RefusedWhileTheDataFilesAreBeingSaved) {
    writeMonth(2024, 6, Minutes(EncodeDate(2024, 6, 1), 3));
    TTDataStation history;
    LoadDataFiles(dir, 1, history, kToday);
    // An outer frame of this thread holds the files' lock (a save waiting on a log line).
    PumpingLock saving(CS_DataFiles);
    ASSERT_TRUE(saving.owns());
    const MaintenanceOutcome outcome = DeleteHistoryPoints(dir, history, "1", "1");
    EXPECT_FALSE(outcome.Done);
    EXPECT_EQ(outcome.Message, kMaintenanceFilesBusy);
    EXPECT_EQ(history.Points.size(), 3u);
    EXPECT_EQ(CleanHistoryGusts(dir, history).Message, kMaintenanceFilesBusy);
}

class MaintenanceDuringDownload : public orderstest::OrdersOnFakeHead {};

TEST_F(MaintenanceDuringDownload, IsRefusedUntilTheDownloadEnds) {
    std::vector<FakeMemoryPoint> stored(10);
    for (std::uint32_t i = 0; i < stored.size(); ++i)
        stored[i].time = EncodeDateTime(2024, 3, 5, 12, 0, 0) + i * OneMinute;
    model.recordPoints(stored);
    // Tried from the head's thread while it answers the fifth record.
    std::mutex tried;
    MaintenanceOutcome during;
    head.setOnRequest([&](const FakeSensorHead::Request &request) {
        if (request.order != RecordRequest(5))
            return;
        const MaintenanceOutcome outcome = DeleteHistoryPoints(DataPath, DataStation, "1", "1");
        std::lock_guard lock(tried);
        during = outcome;
    });
    ASSERT_TRUE(run({TCom_DownLoadData}).outcome.Succeeded());
    {
        std::lock_guard lock(tried);
        EXPECT_FALSE(during.Done);
        EXPECT_EQ(during.Message, kMaintenanceDuringDownload);
    }
    EXPECT_FALSE(MemoryDownloadRunning());
    EXPECT_TRUE(DeleteHistoryPoints(DataPath, DataStation, "1", "1").Done);
}

} // namespace

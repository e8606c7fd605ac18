// A month file whose points include some without a usable date, as older versions or other tools
// may have written them, loaded as the monitor loads it: the table lists every sound point after
// the undated ones, the CSV export holds every sound point, the statistics and the rain of the
// newest reading are those of the sound points, a save keeps the undated points, and cleaning or
// deleting them lasts.
#include "monitor/CsvExport.h"
#include "monitor/DataMaintenance.h"
#include "monitor/DataTableRows.h"
#include "monitor/ReadingEffects.h"

#include "model/AtomicFile.h"
#include "model/ClearSkyStatistics.h"
#include "model/Conversions.h"
#include "model/DataFiles.h"
#include "model/DataRecordCodec.h"
#include "model/Folders.h"
#include "model/HistoryOrder.h"
#include "tests/monitor/ReadingFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

namespace {

constexpr int kPoints = 2880; // a month of points every 15 minutes
const TDateTime kFirst = EncodeDate(2026, 3, 1);
const TDateTime kToday = EncodeDateTime(2026, 3, 31, 12, 0);
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Either a date that is no number every 97th point, or one as the file's last point only.
enum class Undated { Every97th, LastPoint };

class UndatedPoints : public ::testing::Test {
protected:
    void SetUp() override {
        ConversionsInit();
        DataDeclaraInit();
        m_savedAppPath = AppPath;
        m_savedLogPath = LogPath;
        const std::string root = MakeTestFolder("undated");
        AppPath = root + "/app/";
        LogPath = root + "/log/";
        m_data = root + "/data/";
        ForceDirectories(AppPath);
        ForceDirectories(LogPath);
        ForceDirectories(m_data);
        SetupInfos.RangeDateDisplay = 31;
    }
    void TearDown() override {
        std::lock_guard lock(DataStation.Lock);
        DataStation.Points.clear();
        AppPath = m_savedAppPath;
        LogPath = m_savedLogPath;
    }

    // The month's points as written, day and night, clear and cloudy, now and then rain.
    static std::vector<TcapteursInfos> month(Undated undated) {
        std::vector<TcapteursInfos> points;
        for (int i = 0; i < kPoints; ++i) {
            TcapteursInfos p = ShownReading(kFirst + i / 96.0, i % 3 != 0);
            p.Lumex = i % 96 < 48 ? -2.0 : 3.0;
            p.DeltaTempDeg = i % 200 < 120 ? -30.0f : -5.0f;
            p.ValueTempDeg = static_cast<Single>(5 + i % 17);
            p.RainStatus = i % 300 < 20 ? 1 : 0;
            points.push_back(p);
        }
        if (undated == Undated::LastPoint)
            points.back().DateSysteme = kNaN;
        for (int i = 0; undated == Undated::Every97th && i < kPoints; i += 97)
            points[static_cast<std::size_t>(i)].DateSysteme = kNaN;
        return points;
    }
    static std::vector<TcapteursInfos> sound(const std::vector<TcapteursInfos> &points) {
        std::vector<TcapteursInfos> kept;
        for (const TcapteursInfos &p : points)
            if (!std::isnan(p.DateSysteme))
                kept.push_back(p);
        return kept;
    }

    // Written as March's file and loaded from it, as the monitor starts.
    void load(const std::vector<TcapteursInfos> &points, TTDataStation &history) {
        WriteFileAtomically(DataFileName(m_data, 2026, 3), EncodeDataFile(points));
        LoadDataFiles(m_data, 1, history, kToday);
        std::lock_guard lock(history.Lock);
        ASSERT_EQ(history.Points.size(), points.size());
    }

    std::string m_savedAppPath, m_savedLogPath, m_data;
};

} // namespace

TEST_F(UndatedPoints, TableListsEverySoundPointAfterTheUndatedOnes) {
    for (const Undated undated : {Undated::Every97th, Undated::LastPoint}) {
        const std::vector<TcapteursInfos> points = month(undated);
        const std::vector<TcapteursInfos> kept = sound(points);
        const std::size_t undatedCount = points.size() - kept.size();
        SCOPED_TRACE(std::to_string(undatedCount) + " undated points");
        TTDataStation history;
        load(points, history);
        const TDataTableSnapshot table = TakeDataTableSnapshot(history, {});
        EXPECT_EQ(table.InRange, points.size());
        EXPECT_EQ(table.Walked, points.size());
        EXPECT_EQ(DataTableCountText(table), "Affichage des données des 31 dernier(s) jour(s) : " +
                                                 std::to_string(points.size()) + " données");
        ASSERT_TRUE(table.Oldest.has_value());
        EXPECT_EQ(*table.Oldest, kept.front().DateSysteme);
        // The undated points first, with their index and their date unreadable; then every
        // sound point, newest first.
        for (std::size_t row = 1; row <= undatedCount; ++row) {
            EXPECT_EQ(DataTableCell(table, history, row, 0),
                      std::to_string(points.size() - row + 1));
            EXPECT_EQ(DataTableCell(table, history, row, 1), "????");
        }
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const std::size_t row = undatedCount + k + 1;
            ASSERT_EQ(DataTableCell(table, history, row, 1),
                      DateTimeToStr(kept[kept.size() - 1 - k].DateSysteme))
                << "row " << row;
        }
    }
}

TEST_F(UndatedPoints, CsvHoldsEverySoundPointAndNoUndatedOne) {
    for (const Undated undated : {Undated::Every97th, Undated::LastPoint}) {
        const std::vector<TcapteursInfos> points = month(undated);
        const std::vector<TcapteursInfos> kept = sound(points);
        TTDataStation history;
        load(points, history);
        const std::string text = CsvExportText(history.Points);
        std::size_t lit = 0;
        for (const TcapteursInfos &p : kept)
            lit += p.ValidLight ? 1 : 0;
        EXPECT_EQ(CountOccurrences(text, "\r\n"), lit + 1); // and the header
        EXPECT_TRUE(text == CsvExportText(kept)) << "not the lines of the sound points alone";
        EXPECT_EQ(text.find("nan"), std::string::npos);
    }
}

TEST_F(UndatedPoints, StatisticsAreThoseOfTheSoundPoints) {
    const std::vector<TcapteursInfos> points = month(Undated::Every97th);
    TTDataStation history;
    load(points, history);
    const TStatisticsThresholds thresholds{SetupInfos.SeuilCloudy, SetupInfos.SeuilDawn};
    TSkyStatistics withUndated, soundOnly;
    ComputeStatistics(history.Points, withUndated, kFirst, kFirst + 31, thresholds);
    ComputeStatistics(sound(points), soundOnly, kFirst, kFirst + 31, thresholds);
    EXPECT_EQ(withUndated.NbIntervals, soundOnly.NbIntervals);
    EXPECT_EQ(withUndated.NbIntervals, kPoints - 30 - 1);
    EXPECT_EQ(withUndated.ClearPercent, soundOnly.ClearPercent);
    EXPECT_EQ(withUndated.ClearBlocks, soundOnly.ClearBlocks);
    EXPECT_EQ(withUndated.NightDuration, soundOnly.NightDuration);
    EXPECT_EQ(withUndated.TempAvg, soundOnly.TempAvg);
    EXPECT_EQ(withUndated.RainDuration, soundOnly.RainDuration);
    EXPECT_EQ(withUndated.GustMedian, soundOnly.GustMedian);
}

TEST_F(UndatedPoints, SaveKeepsTheUndatedPointsWithTheMonthsOthers) {
    const std::vector<TcapteursInfos> points = month(Undated::Every97th);
    TTDataStation history;
    load(points, history);
    // A new reading of the month, stored and saved.
    const TcapteursInfos reading = ShownReading(kToday);
    EXPECT_EQ(MergeIntoHistory(history, {&reading, 1}), 1u);
    {
        std::lock_guard lock(history.Lock);
        EXPECT_EQ(history.Points[history.Points.size() - 31], reading); // before the 30 undated
    }
    SaveDataFiles(m_data, 1, history, LastDate{kToday});
    const std::vector<TcapteursInfos> saved = ReadDataFile(DataFileName(m_data, 2026, 3));
    EXPECT_EQ(saved.size(), points.size() + 1);
    EXPECT_EQ(sound(saved).size(), sound(points).size() + 1);
    // Loaded again, the history is the one saved.
    TTDataStation again;
    LoadDataFiles(m_data, 1, again, kToday);
    std::lock_guard lock(again.Lock);
    EXPECT_EQ(again.Points.size(), points.size() + 1);
}

TEST_F(UndatedPoints, CleanedOrDeletedUndatedPointsStaySoAfterARestart) {
    std::vector<TcapteursInfos> points = month(Undated::Every97th);
    for (TcapteursInfos &p : points)
        if (std::isnan(p.DateSysteme))
            p.WindSpeedMax_ms = 150; // impossible: cleaned to 0
    TTDataStation history;
    load(points, history);
    auto reloaded = [&] {
        TTDataStation again;
        LoadDataFiles(m_data, 1, again, kToday);
        return again.Points;
    };
    EXPECT_TRUE(CleanHistoryGusts(m_data, history).Done);
    std::size_t undated = 0;
    for (const TcapteursInfos &p : reloaded())
        if (std::isnan(p.DateSysteme)) {
            ++undated;
            EXPECT_EQ(p.WindSpeedMax_ms, 0);
        }
    EXPECT_EQ(undated, 30u);

    // The table's first 30 rows: indexes 2851 to 2880.
    const MaintenanceOutcome deleted = DeleteHistoryPoints(m_data, history, "2851", "2880");
    EXPECT_TRUE(deleted.Done) << deleted.Message;
    const std::vector<TcapteursInfos> after = reloaded();
    EXPECT_EQ(after.size(), kPoints - 30u);
    EXPECT_TRUE(after == sound(points)) << "not the sound points";
}

// The start of rain is judged against the newest reading, not an undated point after it.
TEST_F(UndatedPoints, TheStartOfRainIsJudgedAgainstTheNewestReading) {
    for (const Byte newestRain : {Byte{0}, Byte{1}}) {
        std::vector<TcapteursInfos> tail = month(Undated::LastPoint);
        tail[tail.size() - 2].RainStatus = newestRain;
        tail.back().RainStatus = 1 - newestRain;
        load(tail, DataStation);
        EXPECT_EQ(ReadHistoryTail().Count, tail.size());
        EXPECT_EQ(ReadHistoryTail().LastRainStatus, newestRain);
    }
}

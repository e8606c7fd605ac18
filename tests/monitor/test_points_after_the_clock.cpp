// A month file holding, besides the last hour of readings, points dated after the PC's clock
// (written while the clock was ahead), or dated before year 1, or values that are not numbers:
// the start of rain is judged against the newest reading, the table lists every point, the CSV
// holds the readings and the points after them, and the seven published pictures are written.
#include "monitor/CsvExport.h"
#include "monitor/DataTableRows.h"
#include "monitor/ImageSnapshots.h"
#include "monitor/ReadingEffects.h"
#include "monitor/ReadingEvaluator.h"

#include "graphs/TimeSeriesGraph.h"
#include "graphs/WindRose.h"
#include "model/AutomationState.h"
#include "model/Conversions.h"
#include "model/DataFiles.h"
#include "model/DataRecordCodec.h"
#include "model/Folders.h"
#include "model/HistoryOrder.h"
#include "tests/monitor/ReadingFixture.h"
#include "tests/support/StrayDates.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <mutex>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

const Stray kUndated[] = {
    kStraysBeforeYearOne[0],
    kStraysBeforeYearOne[1],
    {"no number", kNaN, false},
};

class PointsAfterTheClock : public ::testing::Test {
protected:
    void SetUp() override {
        ConversionsInit();
        DataDeclaraInit();
        m_data = MakeTestFolder("clock") + "/";
        SetupInfos.RangeDateDisplay = 1;
    }
    void TearDown() override {
        std::lock_guard lock(DataStation.Lock);
        DataStation.Points.clear();
    }

    // The last hour of dry readings, one a minute up to a minute ago, and the strays, written
    // as this month's file and loaded from it as the monitor starts.
    void loadHourAnd(const std::vector<TcapteursInfos> &strays) {
        m_now = Now();
        std::vector<TcapteursInfos> points;
        for (int i = 0; i < 60; ++i)
            points.push_back(ShownReading(m_now - (60 - i) * OneMinute));
        points.insert(points.end(), strays.begin(), strays.end());
        const DateParts today = DecodeDate(m_now);
        const std::vector<std::uint8_t> bytes = EncodeDataFile(points);
        std::ofstream(DataFileName(m_data, today.year, today.month), std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        LoadDataFiles(m_data, 1, DataStation, m_now);
        std::lock_guard lock(DataStation.Lock);
        ASSERT_EQ(DataStation.Points.size(), points.size());
    }
    TcapteursInfos stray(const Stray &s, Byte rain = 0) const {
        TcapteursInfos p = ShownReading(s.fromNow ? m_now + s.date : s.date);
        p.RainStatus = rain;
        return p;
    }

    std::string m_data;
    double m_now = 0;
};

} // namespace

TEST_F(PointsAfterTheClock, RainStartsOnceWhateverLiesAfterTheNewestReading) {
    std::vector<Stray> strays(std::begin(kStraysAhead), std::end(kStraysAhead));
    strays.insert(strays.end(), std::begin(kUndated), std::end(kUndated));
    for (const Stray &s : strays) {
        for (const Byte rain : {Byte{0}, Byte{1}}) {
            SCOPED_TRACE(std::string(s.what) + (rain ? ", wet" : ", dry"));
            m_now = Now();
            loadHourAnd({stray(s, rain)});
            // The head reports rain at every poll; one reading in three is stored.
            ReadingEvaluator evaluator(3);
            TClarityIIData clarity2;
            TClarityData clarity;
            int rainSounds = 0;
            for (int poll = 0; poll < 6; ++poll) {
                TcapteursInfos reading = ShownReading(Now());
                reading.RainStatus = 1;
                const ReadingOutcome outcome =
                    evaluator.evaluate(reading, SetupInfos, ReadHistoryTail(), clarity2, clarity);
                for (const ReadingAction &action : outcome.Actions)
                    rainSounds += action.Name == SetupInfos.Sound_on_Rainning ? 1 : 0;
                if (outcome.StorePoint)
                    MergeIntoHistory(DataStation, {&reading, 1});
            }
            // Until the first rainy reading is stored.
            EXPECT_EQ(rainSounds, 3);
        }
    }
}

TEST_F(PointsAfterTheClock, TableListsEveryPointAndCsvTheReadingsAndThePointsAfterThem) {
    m_now = Now();
    std::vector<TcapteursInfos> strays;
    for (const Stray &s : kStraysAhead)
        strays.push_back(stray(s));
    for (const Stray &s : kUndated)
        strays.push_back(stray(s));
    loadHourAnd(strays);
    // In the history: the two points before year 1, the hour, the four ahead, the one without
    // a number.
    const TDataTableSnapshot table = TakeDataTableSnapshot(DataStation, {});
    EXPECT_EQ(table.InRange, 67u);
    EXPECT_EQ(DataTableCountText(table),
              "Affichage des données des 1 dernier(s) jour(s) : 67 données");
    std::vector<std::string> indexes, dates;
    for (std::size_t row = 1; row <= 68; ++row) {
        indexes.push_back(DataTableCell(table, DataStation, row, 0));
        dates.push_back(DataTableCell(table, DataStation, row, 1));
    }
    // The points of the history's end first, newest first; those before year 1 last.
    std::vector<std::string> expected;
    for (int index = 67; index >= 1; --index)
        expected.push_back(std::to_string(index));
    expected.push_back("");
    EXPECT_EQ(indexes, expected);
    EXPECT_EQ(dates[0], "????");
    EXPECT_EQ(dates[1], "31/12/9999 23:59:59");
    EXPECT_EQ(dates[5], DateTimeToStr(DataStation.Points[61].DateSysteme)); // the newest reading
    EXPECT_EQ(dates[65], "????");
    EXPECT_EQ(dates[66], "????");

    // The CSV: the four points ahead and the hour, newest first.
    const std::string csv = CsvExportText(DataStation.Points);
    EXPECT_EQ(CountOccurrences(csv, "\r\n"), 1 + 4 + 60u);
    EXPECT_EQ(CountOccurrences(csv, "31/12/9999 23:59:59;"), 1u);
    EXPECT_EQ(csv.find("NAN"), std::string::npos);
}

TEST_F(PointsAfterTheClock, TheSevenPicturesArePublished) {
    const struct {
        const char *what;
        void (*damage)(TcapteursInfos &);
    } cases[] = {
        {"a point on 31/12/9999",
         [](TcapteursInfos &p) { p.DateSysteme = EncodeDateTime(9999, 12, 31, 23, 59, 59); }},
        {"a point in 2100", [](TcapteursInfos &p) { p.DateSysteme = EncodeDate(2100, 1, 1); }},
        {"a gust that is no number", [](TcapteursInfos &p) { p.WindSpeedMax_ms = NAN; }},
        {"an infinite gust", [](TcapteursInfos &p) { p.WindSpeedMax_ms = INFINITY; }},
        {"a direction of 1e30", [](TcapteursInfos &p) { p.DirSpeedMax_deg = 1e30f; }},
    };
    QLabel info(QStringLiteral("Infos"));
    info.resize(300, 200);
    const SnapshotSources sources{[](GraphField) -> TimeSeriesGraph * { return nullptr; },
                                  []() -> WindRose * { return nullptr; },
                                  [&](GraphField, TimeSeriesGraph &g) {
                                      g.TypeData = IRData;
                                      g.Tg = {-50, 30, m_now - 1.0 / 24, m_now + 1.0 / 24, 0, 0};
                                  },
                                  [](WindRose &r) {
                                      r.Autoscale = true;
                                      r.DisplayGUST = true;
                                  },
                                  [&]() -> QWidget * { return &info; }};
    TSetupWebPublish web;
    web.Lx_AllGraphs = web.Lx_GrWspeed = web.L_GrWDir = 400;
    web.Ly_AllGraphs = web.Ly_GrWspeed = 300;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_now = Now();
        TcapteursInfos damaged = ShownReading(m_now - 30 * OneSecond);
        c.damage(damaged);
        loadHourAnd({damaged});
        const std::string folder = MakeTestFolder("jpeg") + "/";
        EXPECT_NO_THROW(SaveImagesForFTP(sources, web, 80, folder));
        for (const std::string &file : PublishedFiles(folder))
            EXPECT_FALSE(QImage(QString::fromStdString(file)).isNull()) << file;
    }
}

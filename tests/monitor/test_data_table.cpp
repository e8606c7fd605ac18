// The data table's rows and texts: the points of the display range walked from the newest, each
// column's text read from the history when drawn, the headers and the count line; and the model
// the view draws from.
#include "monitor/DataTableModel.h"
#include "monitor/DataTableRows.h"

#include "model/Conversions.h"
#include "tests/monitor/ReadingFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const TDateTime kNow = EncodeDateTime(2024, 3, 5, 21, 7, 9);

// Raining, as the newest point of each test.
TcapteursInfos Reading(TDateTime t) {
    TcapteursInfos p = ShownReading(t);
    p.RainStatus = 1;
    return p;
}

class DataTable : public ::testing::Test {
protected:
    void SetUp() override {
        ConversionsInit();
        DataDeclaraInit();
    }
    std::vector<std::string> row(const TDataTableSnapshot &table, std::size_t r) {
        std::vector<std::string> cells;
        for (int c = 0; c < kDataTableColumns; ++c)
            cells.push_back(DataTableCell(table, history, r, c));
        return cells;
    }
    TTDataStation history;
};

TEST_F(DataTable, RowsAreThePointsOfTheRangeNewestFirst) {
    for (int i = 0; i < 10; ++i)
        history.Points.push_back(Reading(kNow - 9 + i)); // a point a day
    SetupInfos.RangeDateDisplay = 3;
    const TDataTableSnapshot table = TakeDataTableSnapshot(history, {});
    EXPECT_EQ(table.InRange, 4u);
    EXPECT_EQ(table.Walked, 4u);
    EXPECT_EQ(DataTableCell(table, history, 1, 0), "10");
    EXPECT_EQ(DataTableCell(table, history, 4, 0), "7");
    EXPECT_EQ(DataTableCell(table, history, 4, 1), "02/03/2024 21:07:09");
    EXPECT_EQ(DataTableCell(table, history, 5, 0), "");
    // Rows are read when drawn: a reading stored since shows no row, a shorter history empty ones.
    history.Points.push_back(Reading(kNow + OneMinute));
    EXPECT_EQ(DataTableCell(table, history, 1, 0), "10");
    history.Points.resize(8);
    EXPECT_EQ(DataTableCell(table, history, 1, 0), "");
    EXPECT_EQ(DataTableCell(table, history, 3, 0), "8");
    ASSERT_TRUE(table.Oldest.has_value());
    EXPECT_EQ(*table.Oldest, kNow - 9);
    EXPECT_EQ(DataTableCountText(table),
              "Affichage des données des 3 dernier(s) jour(s) : 4 données");
}

TEST_F(DataTable, WalkStopsAtTheFirstPointOutOfRange) {
    // Out of time order (an older download): the count holds every point in range, the rows
    // stop at the first one out of it and the rest of the rows stay empty.
    history.Points = {Reading(kNow - 0.5), Reading(kNow - 2), Reading(kNow - 0.2), Reading(kNow)};
    const TDataTableSnapshot table = TakeDataTableSnapshot(history, {});
    EXPECT_EQ(table.InRange, 3u);
    EXPECT_EQ(table.Walked, 2u);
    EXPECT_EQ(DataTableCell(table, history, 3, 1), "");

    const TDataTableSnapshot empty = TakeDataTableSnapshot(TTDataStation{}, {});
    EXPECT_EQ(empty.InRange, 0u);
    EXPECT_FALSE(empty.Oldest.has_value());
}

TEST_F(DataTable, CellsAndHeadersFollowTheDisplayChoices) {
    TcapteursInfos unlit = Reading(kNow - OneMinute);
    unlit.ValidLight = false;
    unlit.ValidWindGUST = false;
    unlit.RainStatus = 0;
    history.Points = {unlit, Reading(kNow)};

    TDataTableSnapshot table = TakeDataTableSnapshot(history, {});
    EXPECT_EQ(row(table, 1), (std::vector<std::string>{"2", "05/03/2024 21:07:09", "8.3", "-18.5",
                                                       "OUI", "0.50", "225.0", "9.0", "67.5"}));
    EXPECT_EQ(row(table, 2), (std::vector<std::string>{"1", "05/03/2024 21:06:09", "8.3", "-18.5",
                                                       "NON", "???", "???", "???", "67.5"}));
    const auto lumiere = DataTableHeaders({});
    EXPECT_EQ(lumiere, (std::array<std::string, kDataTableColumns>{
                           "Index", "Date", "Temp °C", "Tp Ciel °C", "Pluie", "Lumière",
                           "Dir. Vent (°)", "Vent (Km/h)", "Humidité (%)"}));

    // A damaged record's date cannot be drawn as a date: the history keeps it after the newest
    // point, the table shows it first.
    TTDataStation damaged;
    damaged.Points = {Reading(kNow), unlit};
    damaged.Points[1].DateSysteme = 1e12;
    EXPECT_EQ(DataTableCell(TakeDataTableSnapshot(damaged, {}), damaged, 1, 1), "????");
    EXPECT_EQ(DataTableCell(TakeDataTableSnapshot(damaged, {}), damaged, 2, 1),
              "05/03/2024 21:07:09");

    const TDataTableOptions choices{true, true};
    table = TakeDataTableSnapshot(history, choices);
    EXPECT_EQ(DataTableCell(table, history, 1, 3), "-26.8");
    EXPECT_EQ(DataTableCell(table, history, 1, 5), "11.15");
    EXPECT_EQ(DataTableHeaders(choices)[5], "Magnitude");
}

TEST_F(DataTable, ValuesThatAreNoNumbersLeaveTheirCellsEmpty) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char *what;
        void (*damage)(TcapteursInfos &, double);
        double value;
        int column;
    } cases[] = {
        {"temperature", [](TcapteursInfos &p, double v) { p.ValueTempDeg = Single(v); }, nan, 2},
        {"sky", [](TcapteursInfos &p, double v) { p.ValueSkyDeg = Single(v); }, inf, 3},
        {"light", [](TcapteursInfos &p, double v) { p.Lumex = v; }, nan, 5},
        {"light", [](TcapteursInfos &p, double v) { p.Lumex = v; }, -inf, 5},
        {"direction", [](TcapteursInfos &p, double v) { p.DirSpeedMax_deg = Single(v); }, nan, 6},
        {"direction", [](TcapteursInfos &p, double v) { p.DirSpeedMax_deg = Single(v); }, 1e30, 6},
        {"gust", [](TcapteursInfos &p, double v) { p.WindSpeedMax_ms = Single(v); }, inf, 7},
        {"humidity", [](TcapteursInfos &p, double v) { p.Humidity = Single(v); }, -inf, 8},
    };
    for (const TDataTableOptions options : {TDataTableOptions{}, TDataTableOptions{true, true}}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.value));
            history.Points = {Reading(kNow)};
            const std::vector<std::string> sound = row(TakeDataTableSnapshot(history, options), 1);
            c.damage(history.Points[0], c.value);
            std::vector<std::string> expected = sound;
            expected[static_cast<std::size_t>(c.column)].clear();
            if (c.what == std::string("temperature") && options.SkyMinusGround)
                expected[3].clear(); // the sky minus it
            EXPECT_EQ(row(TakeDataTableSnapshot(history, options), 1), expected);
        }
    }
}

TEST_F(DataTable, ModelServesTheSnapshotRowByRow) {
    for (int i = 0; i < 1000; ++i)
        history.Points.push_back(Reading(kNow - (999 - i) * OneMinute));
    TDataTableModel model(history);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Index"));
    model.fill({});
    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(model.columnCount(), kDataTableColumns);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("1000"));
    EXPECT_EQ(model.index(999, 0).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(model.headerData(7, Qt::Horizontal).toString(), QStringLiteral("Vent (Km/h)"));
    EXPECT_TRUE(model.index(0, 0).data(Qt::BackgroundRole).isValid()); // the fixed column
    EXPECT_FALSE(model.index(0, 1).data(Qt::BackgroundRole).isValid());
}

} // namespace

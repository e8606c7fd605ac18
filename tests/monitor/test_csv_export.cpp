// The CSV export: header and lines byte for byte whatever the locale, empty fields for values
// that are not numbers, the walk from the newest point, the file name rule, and the file replaced
// whole or the failure reported.
#include "monitor/CsvExport.h"

#include "model/Conversions.h"
#include "model/Errors.h"
#include "model/NumberText.h"
#include "tests/monitor/ReadingFixture.h"
#include "tests/support/LocaleGuard.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>

namespace {

const std::string kHeader = "Date;Date;Temp °C;Tp Ciel °C;Tp Ciel-Temp °C;Pluie;Lumière;"
                            "Lumiere (Mag);Dir. Vent (°);Vent (Km/h);Humidité (%);\r\n";

class CsvExport : public ::testing::Test {
protected:
    void SetUp() override {
        ConversionsInit();
        DataDeclaraInit();
    }
};

TEST_F(CsvExport, HeaderAndLinesByteForByteInEveryLocale) {
    std::vector<TcapteursInfos> points = {ShownReading(EncodeDateTime(2024, 3, 5, 20, 0, 0), true),
                                          ShownReading(EncodeDateTime(2024, 3, 5, 21, 0, 0), false),
                                          ShownReading(EncodeDateTime(2024, 3, 5, 21, 7, 9), true)};
    points[0].RainStatus = 1;
    points[0].ValueTempDeg = -0.004f;
    points[0].ValidWindGUST = false; // written as stored
    points[0].WindSpeedMax_ms = -1;
    points[0].DirSpeedMax_deg = -1;
    points[0].Lumex = -1.2;
    const std::string expected =
        kHeader +
        "05/03/2024 21:07:09;45356.879965;8.25;-18.50;-26.75;0;35.00;11.15;225.0;9.0;67.5;\r\n"
        "05/03/2024 20:00:00;45356.833333;0.00;-18.50;-18.50;1;18.00;15.40;-1.0;-3.6;67.5;\r\n";
    EXPECT_EQ(CsvExportText(points), expected);
    LocaleGuard french("fr_FR.UTF-8");
    if (!french.taken())
        GTEST_SKIP() << "no French locale on this machine";
    EXPECT_EQ(CsvExportText(points), expected);
}

TEST_F(CsvExport, WalkSkipsUnlitPointsAndEndsAtTheFirstLitPointOutOfRange) {
    const TDateTime now = EncodeDate(2024, 6, 1);
    const std::vector<TcapteursInfos> points = {
        ShownReading(now - 0.5, true),  // inside the range again, but after the end of the walk
        ShownReading(now - 2, true),    // ends the walk
        ShownReading(now - 1.5, false), // out of range without light: skipped
        ShownReading(now - 0.2, true),
        ShownReading(now, false), // the newest point sets the range, lit or not
    };
    const std::string text = CsvExportText(points);
    EXPECT_EQ(CountOccurrences(text, "\r\n"), 2u);
    EXPECT_EQ(text.substr(kHeader.size(), 20), "31/05/2024 19:12:00;");

    SetupInfos.RangeDateDisplay = 3;
    EXPECT_EQ(CountOccurrences(CsvExportText(points), "\r\n"), 4u);
    EXPECT_EQ(CsvExportText({}), kHeader);
    EXPECT_EQ(CsvExportText({ShownReading(now, false)}), kHeader);
}

TEST_F(CsvExport, ValuesThatAreNoNumbersAreEmptyFields) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<TcapteursInfos> points = {ShownReading(EncodeDateTime(2024, 3, 5, 20, 0, 0)),
                                          ShownReading(EncodeDateTime(2024, 3, 5, 21, 0, 0)),
                                          ShownReading(EncodeDateTime(2024, 3, 5, 21, 7, 9))};
    points[2].ValueTempDeg = static_cast<Single>(nan); // and the sky minus it
    points[2].Lumex = inf;                             // valid: both light fields
    points[2].DirSpeedMax_deg = static_cast<Single>(-inf);
    points[2].WindSpeedMax_ms = static_cast<Single>(nan);
    points[2].Humidity = static_cast<Single>(inf);
    points[1].ValueSkyDeg = static_cast<Single>(-inf);
    points[1].DirSpeedMax_deg = 1e30f; // no direction a head gives
    points[0].Lumex = nan;
    EXPECT_EQ(CsvExportText(points),
              kHeader + "05/03/2024 21:07:09;45356.879965;;-18.50;;0;;;;;;\r\n"
                        "05/03/2024 21:00:00;45356.875000;8.25;;;0;35.00;11.15;;9.0;67.5;\r\n"
                        "05/03/2024 20:00:00;45356.833333;8.25;-18.50;-26.75;0;;;225.0;9.0;67.5;"
                        "\r\n");
}

TEST_F(CsvExport, LongHistoryMadeInRunsKeepsItsOrder) {
    std::vector<TcapteursInfos> points;
    for (int i = 0; i < 150000; ++i)
        points.push_back(ShownReading(EncodeDate(2024, 1, 1) + i * OneMinute, true));
    SetupInfos.RangeDateDisplay = 366;
    const std::string text = CsvExportText(points);
    ASSERT_EQ(CountOccurrences(text, "\r\n"), points.size() + 1);
    // The day numbers of the second field go down line after line, across the runs.
    double previous = 1e9;
    std::size_t lines = 0;
    for (std::size_t at = text.find("\r\n") + 2; at < text.size(); at = text.find("\r\n", at) + 2) {
        const std::size_t field = text.find(';', at) + 1;
        const double day = StrToFloat(text.substr(field, text.find(';', field) - field));
        ASSERT_LT(day, previous) << lines;
        previous = day;
        ++lines;
    }
    EXPECT_EQ(lines, points.size());

    // A date no calendar holds (only in a history out of time order) ends the walk there, as a
    // point out of the display range does: no line has a date that cannot be written.
    points[20000].DateSysteme = 1e12;
    EXPECT_EQ(CountOccurrences(CsvExportText(points), "\r\n"), points.size() - 20000);
}

TEST_F(CsvExport, FileNameGetsTheCsvExtensionUnlessItHasIt) {
    const std::pair<const char *, const char *> cases[] = {
        {"/data/mesures", "/data/mesures.csv"},
        {"/data/mesures.CSV", "/data/mesures.CSV"},
        {"/data/mesures.Csv", "/data/mesures.Csv"},
        {"/data/mesures.txt", "/data/mesures.txt.csv"},
        {"/data/v1.2/mesures", "/data/v1.2/mesures.csv"},
        {"/data/mesures.csv.bak", "/data/mesures.csv.bak.csv"},
    };
    for (const auto &[chosen, expected] : cases)
        EXPECT_EQ(CsvFileName(chosen), expected) << chosen;
}

TEST_F(CsvExport, FileIsReplacedWholeAndFailuresCarryTheReason) {
    const std::string folder = MakeTestFolder("csv");
    const std::string name = folder + "/export.csv";
    std::ofstream(name) << std::string(10000, 'x');
    TTDataStation history;
    history.Points = {ShownReading(EncodeDateTime(2024, 3, 5, 21, 7, 9), true)};
    ExportHistoryCsv(name, history);
    EXPECT_EQ(ReadFileText(name), CsvExportText(history.Points));

    try {
        ExportHistoryCsv(folder + "/missing/export.csv", history);
        ADD_FAILURE() << "no error";
    } catch (const EInOutError &e) {
        const std::string shown = CsvExportErrorText(e.what());
        EXPECT_EQ(shown.rfind("Erreur lors de l'export CSV : ", 0), 0u);
        EXPECT_NE(shown.find("missing/export.csv"), std::string::npos) << shown;
    }
}

} // namespace

// The Table and Statistiques pages and the CSV export as the user meets them: the pages' boxes,
// grids and buttons, their messages, both pages through a language switch, and the window that
// opens the calendars on the stored period and writes the export chosen in its save dialog.
#include "monitor/DataTablePage.h"
#include "monitor/MainForm_Sky.h"
#include "monitor/StatisticsPage.h"

#include "model/AtomicFile.h"
#include "model/ClearSkyStatistics.h"
#include "model/DataFiles.h"
#include "model/DataRecordCodec.h"
#include "model/RegistryKeys.h"
#include "monitor/CsvExport.h"
#include "monitor/DataMaintenance.h"
#include "monitor/InterfaceLanguage.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowTestKit.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const TDateTime kDay = EncodeDate(2024, 3, 5);

// Looks a child up by object name, with QLabel as the default type. A missing widget is recorded
// as a failure that names it, but the test goes on and gets the null pointer back.
template <typename T = QLabel> T *Find(const QWidget &parent, const char *name) {
    T *widget = parent.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

QString Text(const QWidget &parent, const char *name) {
    return Find(parent, name)->text();
}

// The text of the visible message box of that name; empty when none is shown.
QString ShownBox(const QWidget &parent, const char *name) {
    // Boxes already closed can stay around as hidden children under the same name, so only a
    // visible one counts as shown.
    for (auto *box : parent.findChildren<QMessageBox *>(QString::fromLatin1(name)))
        if (box->isVisible())
            return box->text();
    return {};
}

// Closes every message box, then runs the event loop so the closes take effect before the next
// test step or the teardown.
void CloseBoxes(const QWidget &parent) {
    for (auto *box : parent.findChildren<QMessageBox *>())
        box->close();
    QApplication::processEvents();
}

// Clear night readings a quarter of an hour apart from 20:00 of kDay, with a valid light level.
std::vector<TcapteursInfos> Night(int count, TDateTime from = kDay + 20 * OneHour) {
    // With the default start, the points run every 15 minutes (OneHour / 4) from 20:00 of kDay.
    // Ten points end at 22:15, so all of them fall on the same day.
    std::vector<TcapteursInfos> points;
    for (int i = 0; i < count; ++i) {
        TcapteursInfos p;
        p.DateSysteme = from + i * OneHour / 4;
        p.DeltaTempDeg = -30;
        p.ValueTempDeg = 10;
        p.ValueSkyDeg = -20;
        p.Humidity = 60;
        p.ValidWindGUST = true;
        // The first point carries -1, the value of an invalid gust. Every later one carries 150,
        // which the table shows as 540.0 because 150 × 3.6 = 540.
        p.WindSpeedMax_ms = i == 0 ? -1 : 150;
        p.ValidLight = true;
        p.Lumex = -2;
        points.push_back(p);
    }
    return points;
}

void SetHistory(std::vector<TcapteursInfos> points) {
    // The lock is taken because the pages and the window read DataStation.Points under the same
    // lock. Clearing Months leaves no month record from an earlier test beside the new points.
    std::lock_guard lock(DataStation.Lock);
    DataStation.Points = std::move(points);
    DataStation.Months.clear();
}

std::vector<TcapteursInfos> History() {
    std::lock_guard lock(DataStation.Lock);
    return DataStation.Points;
}

class DataPages : public ::testing::Test {
protected:
    void SetUp() override {
        StartWindowModules("pages");
        UseFreshSettings();
    }
    // Empties the shared history so the next test does not start with these points.
    void TearDown() override { SetHistory({}); }
};

TEST_F(DataPages, StatisticsStoreTheDaysAndNeverShowAnEarlierPeriodsResults) {
    SetHistory(Night(7));
    TStatisticsPage page;
    // Seven points from 20:00 to 21:30 on kDay. The count expected below is 6, not 7, and the span
    // of one day gives "1.00 Jrs".
    page.setPeriodDays(kDay, kDay);
    Find<QPushButton>(page, "ButtonSatCompute")->click();
    EXPECT_EQ(Text(page, "StaticTextDebStat"), QStringLiteral("05/03/2024"));
    EXPECT_EQ(Text(page, "StaticTextFinStat"), QStringLiteral("05/03/2024"));
    EXPECT_EQ(Text(page, "StaticTextNbEch"), QStringLiteral("6"));
    EXPECT_EQ(Text(page, "StaticTextMes"), QStringLiteral("1.00 Jrs"));
    auto *grid = Find<QTableWidget>(page, "StringGridResultsSTAT");
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral(" Température (Moyenne)"));
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("10.00 °C"));
    EXPECT_EQ(grid->item(1, 3)->text(), QStringLiteral("N/D"));
    // Column 0 must be at least 220 wide, while columns 1 and 2 keep fixed widths of 70 and 64.
    EXPECT_GE(grid->columnWidth(0), 220); // wider when a caption needs it
    EXPECT_EQ(grid->item(3, 0)->toolTip(), grid->item(3, 0)->text());
    EXPECT_EQ(grid->columnWidth(1), 70);
    EXPECT_EQ(grid->columnWidth(2), 64);
    // Pressing compute writes the period's start to the registry under DateDeb.
    double stored = 0;
    EXPECT_TRUE(DatabaseRegistry.read(RegSetting::DateDeb, stored));
    EXPECT_EQ(stored, kDay);

    // A period without points: the earlier results go.
    page.setPeriodDays(kDay + 3, kDay + 4);
    Find<QPushButton>(page, "ButtonSatCompute")->click();
    EXPECT_EQ(Text(page, "StaticTextNbEch"), QStringLiteral("0"));
    EXPECT_EQ(Text(page, "StaticTextMes"), QStringLiteral("????"));
    EXPECT_EQ(grid->item(1, 2)->text(), QString());
    EXPECT_TRUE(DatabaseRegistry.read(RegSetting::DateFin, stored));
    EXPECT_EQ(stored, kDay + 4);

    // An end before the start is refused, and still stored.
    page.setPeriodDays(kDay + 1, kDay);
    Find<QPushButton>(page, "ButtonSatCompute")->click();
    EXPECT_EQ(ShownBox(page, "StatisticsRefusal"), QString::fromUtf8(kStatisticsPeriodRefused));
    EXPECT_EQ(Text(page, "StaticTextDebStat"), QStringLiteral("06/03/2024"));
    EXPECT_EQ(Text(page, "StaticTextNbEch"), QStringLiteral("????"));
    EXPECT_TRUE(DatabaseRegistry.read(RegSetting::DateDeb, stored));
    EXPECT_EQ(stored, kDay + 1);
    CloseBoxes(page);
}

TEST_F(DataPages, TableListsTheRangeAndDeletesTheIndexesPicked) {
    // The display range is measured from the newest point. With one day, all ten points, which
    // span 2¼ hours, are listed.
    SetupInfos.RangeDateDisplay = 1;
    SetHistory(Night(10));
    TDataTablePage page([] { return true; });
    page.TabSheetDatasShow();
    EXPECT_EQ(Text(page, "Label7"),
              QStringLiteral("Affichage des données des 1 dernier(s) jour(s) : 10 données"));
    EXPECT_EQ(Text(page, "StaticTextFirst_Data"), QStringLiteral("05/03/2024 20:00:00"));
    // The expected values put the newest point in row 0. With 10 points, row r maps to history
    // index 10 - r.
    auto *view = Find<QTableView>(page, "StringGrid");
    EXPECT_EQ(view->model()->rowCount(), 10);
    EXPECT_GE(view->columnWidth(1), 125); // wider when a header needs it
    EXPECT_GE(view->columnWidth(7), 75);
    EXPECT_EQ(view->model()->index(0, 3).data().toString(), QStringLiteral("-30.0"));

    // Before any selection the index buttons leave the fields as they are.
    auto *first = Find<QLineEdit>(page, "NumberEditIndexDp");
    auto *last = Find<QLineEdit>(page, "NumberEditIndexArr");
    Find<QToolButton>(page, "BitBtnIndexDebut")->click();
    EXPECT_EQ(first->text(), QStringLiteral("1"));
    EXPECT_EQ(last->text(), QStringLiteral("100"));
    // Picking row 2 gives an indexTableSelected of 3 (row + 1). The start button writes 8 (10 -
    // 2), and row 0 then makes the end 10.
    view->setCurrentIndex(view->model()->index(2, 4));
    EXPECT_EQ(page.indexTableSelected(), 3);
    Find<QToolButton>(page, "BitBtnIndexDebut")->click();
    view->setCurrentIndex(view->model()->index(0, 1));
    Find<QToolButton>(page, "BitBtnIndexFin")->click();
    EXPECT_EQ(first->text(), QStringLiteral("8"));
    EXPECT_EQ(last->text(), QStringLiteral("10"));

    // Indexes 8 to 10 are the three newest points, so the first seven stored points must remain.
    const std::vector<TcapteursInfos> before = History();
    Find<QPushButton>(page, "ButtonGoDeleteData")->click();
    EXPECT_EQ(History(), std::vector<TcapteursInfos>(before.begin(), before.begin() + 7));
    EXPECT_EQ(view->model()->rowCount(), 7);
    EXPECT_EQ(page.indexTableSelected(), -1);
    // The deletion is already in the March 2024 file, without any periodic save.
    EXPECT_EQ(ReadDataFile(DataFileName(DataPath, 2024, 3)).size(), 7u);

    // An end before the start is refused with kEndIndexBeforeStart, and the history keeps its
    // seven points.
    first->setText(QStringLiteral("7"));
    last->setText(QStringLiteral("5"));
    Find<QPushButton>(page, "ButtonGoDeleteData")->click();
    EXPECT_EQ(ShownBox(page, "DataPageMessage"), QString::fromUtf8(kEndIndexBeforeStart));
    EXPECT_EQ(History().size(), 7u);
    CloseBoxes(page);
}

TEST_F(DataPages, CleanIsSavedAtOnceAndShown) {
    // Night(3) puts the gust of 150 in row 0, shown as 540.0. The clean-up must zero it both in
    // the March file and in the visible row.
    SetHistory(Night(3));
    TDataTablePage page([] { return false; });
    page.TabSheetDatasShow();
    auto *view = Find<QTableView>(page, "StringGrid");
    EXPECT_EQ(view->model()->index(0, 7).data().toString(), QStringLiteral("540.0"));
    Find<QPushButton>(page, "ButtonCleanData")->click();
    for (const TcapteursInfos &p : ReadDataFile(DataFileName(DataPath, 2024, 3)))
        EXPECT_EQ(p.WindSpeedMax_ms, 0);
    EXPECT_EQ(view->model()->index(0, 7).data().toString(), QStringLiteral("0.0"));
}

TEST_F(DataPages, PagesFollowALanguageSwitchAndKeepWhatTheyShow) {
    SetupInfos.RangeDateDisplay = 1;
    SetHistory(Night(10));
    // Statistics for kDay over Night(10) give a count of 9. The table selects row 2 and the start
    // field is typed by hand, so the loop can check that both survive each switch.
    TStatisticsPage stats;
    stats.setPeriodDays(kDay, kDay);
    Find<QPushButton>(stats, "ButtonSatCompute")->click();
    auto *grid = Find<QTableWidget>(stats, "StringGridResultsSTAT");
    TDataTablePage table([] { return true; });
    table.TabSheetDatasShow();
    auto *rows = Find<QTableView>(table, "StringGrid");
    rows->setCurrentIndex(rows->model()->index(2, 4));
    auto *first = Find<QLineEdit>(table, "NumberEditIndexDp");
    first->setText(QStringLiteral("3"));
    const auto header = [&](int column) {
        return rows->model()->headerData(column, Qt::Horizontal).toString();
    };
    const auto cell = [&](int row, int column) {
        return rows->model()->index(row, column).data().toString();
    };

    // Each language's words, then what both pages show in any language.
    const struct {
        int language;
        QLocale::Language calendar; // the month and day names
        const char *compute, *days, *temperature, *none, *count, *rain, *noRain, *execute;
    } languages[] = {
        {kLanguageEnglish, QLocale::English, "Compute statistics ....", "1.00 days",
         " Temperature (average)", "N/A", "Data of the last 1 day(s): 10 points", "Rain", "NO",
         "Execute"},
        {kLanguageFrench, QLocale::French, "Calculer statistiques ....", "1.00 Jrs",
         " Température (Moyenne)", "N/D",
         "Affichage des données des 1 dernier(s) jour(s) : 10 données", "Pluie", "NON", "Executer"},
    };
    InterfaceLanguage language;
    for (const auto &l : languages) {
        SCOPED_TRACE(l.language);
        // Processing events lets both pages receive the language change before their texts are
        // read.
        ASSERT_TRUE(language.use(l.language));
        QApplication::processEvents();
        EXPECT_EQ(Find<QPushButton>(stats, "ButtonSatCompute")->text(),
                  QString::fromUtf8(l.compute));
        auto *calendar = Find<QCalendarWidget>(stats, "MonthCalendarFin");
        EXPECT_EQ(calendar->locale().language(), l.calendar);
        // Weeks start on Monday in both languages.
        EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Monday);
        EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 5));
        EXPECT_EQ(Text(stats, "StaticTextMes"), QString::fromUtf8(l.days));
        EXPECT_EQ(grid->item(1, 0)->text(), QString::fromUtf8(l.temperature));
        EXPECT_EQ(grid->item(1, 3)->text(), QString::fromUtf8(l.none));
        EXPECT_EQ(Text(table, "Label7"), QString::fromUtf8(l.count));
        EXPECT_EQ(header(4), QString::fromUtf8(l.rain));
        EXPECT_EQ(cell(0, 4), QString::fromUtf8(l.noRain));
        EXPECT_EQ(Find<QPushButton>(table, "ButtonGoDeleteData")->text(),
                  QString::fromUtf8(l.execute));

        EXPECT_EQ(Text(stats, "StaticTextDebStat"), QStringLiteral("05/03/2024"));
        EXPECT_EQ(Text(stats, "StaticTextNbEch"), QStringLiteral("9"));
        EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("10.00 °C"));
        EXPECT_EQ(Text(table, "StaticTextFirst_Data"), QStringLiteral("05/03/2024 20:00:00"));
        EXPECT_EQ(rows->model()->rowCount(), 10);
        EXPECT_EQ(cell(0, 3), QStringLiteral("-30.0"));
        EXPECT_EQ(table.indexTableSelected(), 3);
        EXPECT_EQ(first->text(), QStringLiteral("3"));
        EXPECT_EQ(Find<QLineEdit>(table, "NumberEditIndexArr")->text(), QStringLiteral("100"));
    }
}

class DataPagesInWindow : public DataPages {
protected:
    // Gives the same program arguments that QuietWindow passes to its window.
    static QStringList Sim() { return {QStringLiteral("Brumacast"), QStringLiteral("/Sim=1")}; }
    // Writes the current month's file directly, without a save, so a window started afterwards
    // loads these points.
    void writeToday(const std::vector<TcapteursInfos> &points) {
        const DateParts today = DecodeDate(Now());
        WriteFileAtomically(DataFileName(DataPath, today.year, today.month),
                            EncodeDataFile(points));
    }
};

// A window whose polls are stopped before the first reading, so the history is the files'.
struct QuietWindow {
    // Waits until the window's main timer is running, then stops it and the light timer. No poll
    // adds a reading, so the history holds only what the files gave.
    QuietWindow()
        : window({QStringLiteral("Brumacast"), QStringLiteral("/Sim=1")}) {
        EXPECT_TRUE(WaitFor([&] { return window.TimerMain.isActive(); }));
        window.TimerMain.stop();
        window.TimerLight.stop();
    }
    TMainForm_Sky window;
};

TEST_F(DataPagesInWindow, MaintenanceOutlivesARestart) {
    // Twelve months to load, so the older month written below is still read at start.
    DatabaseRegistry.write(RegSetting::NbMonthtoLoad, Word{12});
    const DateParts today = DecodeDate(Now());
    // The formula gives the month three before today's. For June, (6 + 8) % 12 + 1 = 3, in the
    // same year. For February, 10 % 12 + 1 = 11, and because the month is not above 3, the year is
    // the previous one.
    const TDateTime older =
        EncodeDate(today.month > 3 ? today.year : today.year - 1, (today.month + 8) % 12 + 1, 10);
    const DateParts olderMonth = DecodeDate(older);
    WriteFileAtomically(DataFileName(DataPath, olderMonth.year, olderMonth.month),
                        EncodeDataFile(Night(5, older)));
    // Five points from today's midnight, so both files hold five points each, ten in all.
    writeToday(Night(5, std::floor(Now())));
    {
        QuietWindow quiet;
        ASSERT_EQ(History().size(), 10u);
        // Cleans from the window. Close must succeed before the next window loads the files again.
        Find<QPushButton>(quiet.window, "ButtonCleanData")->click();
        EXPECT_TRUE(quiet.window.close());
    }
    {
        QuietWindow quiet;
        const std::vector<TcapteursInfos> found = History();
        ASSERT_EQ(found.size(), 10u);
        // Gusts are zero in both files, including the month three back.
        for (const TcapteursInfos &p : found)
            EXPECT_EQ(p.WindSpeedMax_ms, 0); // the older month too
        Find<QLineEdit>(quiet.window, "NumberEditIndexDp")->setText(QStringLiteral("1"));
        Find<QLineEdit>(quiet.window, "NumberEditIndexArr")->setText(QStringLiteral("10"));
        // Indexes 1 to 10 cover every point of both months. The third window must then start with
        // an empty history.
        Find<QPushButton>(quiet.window, "ButtonGoDeleteData")->click();
        EXPECT_TRUE(History().empty());
        EXPECT_TRUE(quiet.window.close());
    }
    QuietWindow quiet;
    EXPECT_TRUE(History().empty());
}

TEST_F(DataPagesInWindow, CalendarsOpenOnTheStoredDays) {
    // The stored start has a time part of 0.75 day, yet the calendar opens on 5 March. The end,
    // kDay + 12, opens on 17 March.
    DatabaseRegistry.write(RegSetting::DateDeb, kDay + 0.75);
    DatabaseRegistry.write(RegSetting::DateFin, kDay + 12);
    TMainForm_Sky window(Sim());
    // The page is made when its tab is first shown.
    EXPECT_EQ(window.findChild<QCalendarWidget *>(), nullptr);
    Find<QTabWidget>(window, "PageControl")
        ->setCurrentWidget(Find<QWidget>(window, "TabSheetStats"));
    EXPECT_EQ(Find<QCalendarWidget>(window, "MonthCalendardeb")->selectedDate(), QDate(2024, 3, 5));
    EXPECT_EQ(Find<QCalendarWidget>(window, "MonthCalendarFin")->selectedDate(),
              QDate(2024, 3, 17));
}

TEST_F(DataPagesInWindow, CsvExportWritesTheChosenFileOrSaysWhyNot) {
    // Four points give a header line and four data lines, which is why five "\r\n" are expected
    // below.
    writeToday(Night(4, std::floor(Now())));
    TMainForm_Sky window(Sim());
    window.TimerMain.stop();
    const std::string folder = MakeTestFolder("export");

    Find<QAction>(window, "ExporterCSV1")->trigger();
    auto *dialog = Find<QFileDialog>(window, "SaveDialog");
    ASSERT_NE(dialog, nullptr);
    // The chosen name has no extension, so the export is written to mesures.csv.
    dialog->selectFile(QString::fromStdString(folder + "/mesures"));
    static_cast<QDialog *>(dialog)->accept(); // OK, as the user presses it
    const std::string text = ReadFileText(folder + "/mesures.csv");
    EXPECT_EQ(text.substr(0, CsvHeaderLine().size()), CsvHeaderLine());
    EXPECT_EQ(CountOccurrences(text, "\r\n"), 5u);

    Find<QAction>(window, "ExporterCSV1")->trigger();
    dialog = Find<QFileDialog>(window, "SaveDialog");
    ASSERT_NE(dialog, nullptr);
    // Emitting fileSelected directly skips the dialog's own checks on a folder that does not
    // exist. The failure must reach the error box with its reason and the full file name,
    // extension included.
    emit dialog->fileSelected(QString::fromStdString(folder + "/missing/mesures"));
    const QString shown = ShownBox(window, "ErrorBox");
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Erreur lors de l'export CSV : ")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("missing/mesures.csv"))) << shown.toStdString();
    // The dialog is still open after the emitted selection, so it is rejected before the boxes are
    // closed.
    dialog->reject();
    CloseBoxes(window);
}

} // namespace

TEST_F(DataPagesInWindow, AtTheDefaultSizeNoHeaderOrCaptionIsCut) {
    QuietWindow quiet;
    TMainForm_Sky &window = quiet.window;
    SetupInfos.RangeDateDisplay = 1;
    SetHistory(Night(10));
    // 852 × 596 is the size at which every header and caption is checked. The assertion in the
    // loop keeps the window from growing to make room.
    window.resize(852, 596);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *pages = Find<QTabWidget>(window, "PageControl");
    auto *table = Find<QTableView>(window, "StringGrid");
    QHeaderView *header = table->horizontalHeader();
    // The statistics page is made when its tab is first shown.
    pages->setCurrentWidget(Find<QWidget>(window, "TabSheetStats"));
    auto *stats = window.findChild<TStatisticsPage *>();
    ASSERT_NE(stats, nullptr);
    auto *grid = Find<QTableWidget>(window, "StringGridResultsSTAT");
    // The room a text needs in a grid cell, as the style draws it.
    const int cellMargins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);

    for (const int language : {kLanguageFrench, kLanguageEnglish}) {
        if (language == kLanguageFrench)
            window.SetLanguage_French();
        else
            window.SetLanguage_English();
        ASSERT_EQ(window.language(), language);
        for (const bool magnitude : {false, true}) {
            SCOPED_TRACE(language);
            SCOPED_TRACE(magnitude);
            SetupInfos.MagniDisplay = magnitude;
            // Going to another tab and back shows the data page again, so it redraws with the new
            // MagniDisplay.
            pages->setCurrentWidget(Find<QWidget>(window, "TabSheetInfos"));
            pages->setCurrentWidget(Find<QWidget>(window, "TabSheetDatas"));
            QApplication::processEvents();
            ASSERT_EQ(window.size(), QSize(852, 596));
            // For each section, the style gives the rectangle of the label inside a section of the
            // current size. The header text must fit in that rectangle.
            for (int c = 0; c < header->count(); ++c) {
                // Where the style draws a section's text, and what that text needs.
                QStyleOptionHeader section;
                section.initFrom(header);
                section.rect = QRect(0, 0, header->sectionSize(c), header->height());
                section.section = c;
                section.text = table->model()->headerData(c, Qt::Horizontal).toString();
                const QRect label =
                    header->style()->subElementRect(QStyle::SE_HeaderLabel, &section, header);
                EXPECT_LE(header->fontMetrics().horizontalAdvance(section.text), label.width())
                    << section.text.toStdString();
            }
            // Every column in sight, none behind a scroll bar.
            EXPECT_LE(header->length(), table->viewport()->width());
        }

        pages->setCurrentWidget(Find<QWidget>(window, "TabSheetStats"));
        stats->setPeriodDays(kDay, kDay);
        Find<QPushButton>(*stats, "ButtonSatCompute")->click();
        QApplication::processEvents();
        const QFontMetrics metrics = grid->fontMetrics();
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int column = 0; column < grid->columnCount(); ++column) {
                // Only the captions are checked, meaning row 0 and column 0. A caption that does
                // not fit must carry its full text as a tooltip.
                if (row != 0 && column != 0)
                    continue; // the captions
                const QString text = grid->item(row, column)->text();
                if (metrics.horizontalAdvance(text) + cellMargins > grid->columnWidth(column)) {
                    EXPECT_EQ(grid->item(row, column)->toolTip(), text) << text.toStdString();
                }
            }
        // The grid shows every column it has.
        int width = 0;
        // The column widths together must fit in the viewport, so that no column needs a
        // horizontal scroll bar.
        for (int column = 0; column < grid->columnCount(); ++column)
            width += grid->columnWidth(column);
        EXPECT_LE(width, grid->viewport()->width());
    }
}

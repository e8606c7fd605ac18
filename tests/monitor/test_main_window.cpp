// The main window against the simulated head: start-up, polls shown on the panels, the status
// panel and the thread messages, one error box for repeated failures, a port that cannot open
// (the exception dialog).
#include "monitor/MainForm_Sky.h"

#include "graphs/GraphWidgets.h"
#include "monitor/FormExcept.h"
#include "monitor/GraphPages.h"

#include "tests/support/TestHome.h"

#include "model/AtomicFile.h"
#include "model/AutomationState.h"
#include "model/Conversions.h"
#include "model/DataFiles.h"
#include "model/DataRecordCodec.h"
#include "model/Folders.h"
#include "model/Log.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "monitor/ReadingEffects.h"
#include "sensorlink/ComMessages.h"
#include "sensorlink/ComThread.h"
#include "sensorlink/OrderCodec.h"
#include "sensorlink/PortTable.h"
#include "sensorlink/SensorOrders.h"
#include "tests/support/FakeHeadModel.h"
#include "tests/support/FakeSensorHead.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowTestKit.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// Processes events until the condition holds or the deadline passes.
std::string TodayLog() {
    std::ifstream in(LogPath + LogFileName());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

template <typename T = QLabel> T *Find(const QWidget &window, const char *name) {
    T *widget = window.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

int ErrorBoxes(const QWidget &window) {
    int shown = 0;
    for (auto *box : window.findChildren<QMessageBox *>(QStringLiteral("ErrorBox")))
        shown += box->isVisible() ? 1 : 0;
    return shown;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string folder = StartWindowModules("window");
        setenv("BRUMACAST_POLL_SCALE", "50", 1);
        UseFreshSettings();
    }
    void TearDown() override { unsetenv("BRUMACAST_POLL_SCALE"); }
    static QStringList Sim() { return {QStringLiteral("Brumacast"), QStringLiteral("/Sim=1")}; }
};

TEST_F(MainWindowTest, SimulatedStartUpStartsThePollsAndShowsReadings) {
    TMainForm_Sky window(Sim());
    EXPECT_TRUE(SimulationMode);
    EXPECT_TRUE(FormReady);
    EXPECT_EQ(Find<QTabWidget>(window, "PageControl")->count(), 8); // no debug tabs
    EXPECT_EQ(Find<QTabWidget>(window, "PageControl")->currentWidget(),
              Find<QWidget>(window, "TabSheetInfos"));
    EXPECT_FALSE(Find<QPushButton>(window, "ButtontextE")->isVisibleTo(&window));
    EXPECT_TRUE(window.TimerFTP.isActive());

    ASSERT_TRUE(WaitFor([&] { return window.TimerMain.isActive(); }));
    EXPECT_TRUE(window.TimerLight.isActive());
    EXPECT_TRUE(window.TimerSAVDataPeriodic.isActive());
    EXPECT_EQ(Find(window, "LabelInterValMes")->text(), QStringLiteral("20 sec"));
    EXPECT_EQ(Find(window, "LabelInterValMesLight")->text(), QStringLiteral("1.0 min"));

    ASSERT_TRUE(
        WaitFor([&] { return Find(window, "StaticTextTempSF")->text() != QStringLiteral("???"); }));
    EXPECT_EQ(Find(window, "PanelRS232Stat")->text(), QStringLiteral("Ok"));
    EXPECT_TRUE(window.statusPanel(2)->text().endsWith(QStringLiteral("données totales")));
    EXPECT_NE(ClarityIIData.LastGoodData, 0);
    const std::string log = TodayLog();
    EXPECT_EQ(log.find("Opened COM"), std::string::npos); // no port in simulation
    EXPECT_NE(log.find("Startup complete..."), std::string::npos);
    EXPECT_NE(log.find("Amount of months to load : 1"), std::string::npos);
}

TEST_F(MainWindowTest, StoredPeriodOfZeroLeavesItsTimerOff) {
    DatabaseRegistry.write(RegSetting::IntSAVDATAS_Min, std::int32_t{0});
    DatabaseRegistry.write(RegSetting::intervallSec, Cardinal{0});
    TMainForm_Sky window(Sim());
    ASSERT_TRUE(WaitFor([&] { return window.TimerMain.isActive(); }));
    EXPECT_FALSE(window.TimerSAVDataPeriodic.isActive());
    EXPECT_FALSE(window.TimerFTP.isActive());
}

TEST_F(MainWindowTest, DebugMarkerShowsTheDebugTabsAndButton) {
    std::ofstream(LogPath + "debug.txt") << "";
    TMainForm_Sky window(Sim());
    EXPECT_TRUE(DebugMode);
    auto *pages = Find<QTabWidget>(window, "PageControl");
    ASSERT_EQ(pages->count(), 10);
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Volts (IR det debug)"));
    EXPECT_EQ(pages->tabText(8), QStringLiteral("Chauffage (debug)"));
    EXPECT_TRUE(Find<QPushButton>(window, "ButtontextE")->isVisibleTo(&window));
}

TEST_F(MainWindowTest, EveryMenuEntryAndTabCanBeChosen) {
    TMainForm_Sky window(Sim());
    auto *pages = Find<QTabWidget>(window, "PageControl");
    for (const QAction *action : window.findChildren<QAction *>()) {
        if (!action->objectName().isEmpty()) {
            EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
        }
    }
    for (int i = 0; i < pages->count(); ++i)
        EXPECT_TRUE(pages->isTabEnabled(i)) << pages->tabText(i).toStdString();
}

TEST_F(MainWindowTest, SimulationSwitchOnlyAsTheExactFirstArgument) {
    const QStringList notSim[] = {
        {QStringLiteral("Brumacast"), QStringLiteral("/sim=1")},
        {QStringLiteral("Brumacast"), QStringLiteral("-x"), QStringLiteral("/Sim=1")},
    };
    for (const QStringList &args : notSim) {
        SetupInfos.SetupInfos_HW.PortCOM = 250; // no such device: the open fails
        TMainForm_Sky window(args);
        EXPECT_FALSE(SimulationMode) << args.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(MainWindowTest, PortThatCannotOpenReachesTheExceptionDialogAndTheStartUpWaitsToRunAgain) {
    SetupInfos.SetupInfos_HW.PortCOM = 250; // no such device
    TMainForm_Sky window({QStringLiteral("Brumacast")});
    const QString message = QStringLiteral("Ne peut ouvrir le port COM250 !");
    EXPECT_EQ(window.startupError(), message.toStdString());
    TFormExcept *dialog = window.exceptionDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Find(*dialog, "LabelError")->text(), message);
    // The stack of the place the port refused to open.
    EXPECT_TRUE(dialog->contents().contains(QStringLiteral("TComObjRs232::OpenCom")))
        << dialog->contents().toStdString();
    EXPECT_EQ(ErrorBoxes(window), 0);

    EXPECT_TRUE(FormReady);
    EXPECT_EQ(Find<QTabWidget>(window, "PageControl")->currentWidget(),
              Find<QWidget>(window, "TabSheetInfos"));
    EXPECT_TRUE(window.TimerFTP.isActive());
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.TimerMain.isActive());
    EXPECT_FALSE(window.TimerLight.isActive());
    EXPECT_FALSE(window.TimerSAVDataPeriodic.isActive());
    // Red with the error until the start-up, tried again at the next weather period, runs.
    EXPECT_EQ(Find(window, "PanelRS232Stat")->text(), message);
    const std::string log = TodayLog();
    EXPECT_NE(log.find("Exception : Ne peut ouvrir le port COM250 !"), std::string::npos);
    EXPECT_EQ(CountOccurrences(log, "Startup failed ! -> Ne peut ouvrir le port COM250 !"), 1u);
    EXPECT_EQ(log.find("Opened COM"), std::string::npos); // no start-up order list yet
}

TEST_F(MainWindowTest, HistoryThatCannotLoadIsShownAndTheMonitorStillStarts) {
    const DateParts today = DecodeDate(Now());
    std::ofstream(DataFileName(DataPath, today.year, today.month), std::ios::binary)
        << "not a data file";
    TMainForm_Sky window(Sim());
    // It reaches the exception dialog, as an error nothing at start-up could mend.
    EXPECT_EQ(ErrorBoxes(window), 0);
    TFormExcept *dialog = window.exceptionDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(
        Find(*dialog, "LabelError")->text().contains(QStringLiteral("n'a pas le bon format")));
    EXPECT_NE(TodayLog().find("Exception : "), std::string::npos);
    EXPECT_NE(TodayLog().find("n'a pas le bon format"), std::string::npos);
    ASSERT_TRUE(WaitFor([&] { return window.TimerMain.isActive(); }));
    ASSERT_TRUE(
        WaitFor([&] { return Find(window, "PanelRS232Stat")->text() == QStringLiteral("Ok"); }));
}

// The roof's program lies on a share that is not mounted yet: it cannot start at the first two
// readings of the closing, then it can. Each reading tries it, the user is told once, and every
// reading is stored and published meanwhile.
TEST_F(MainWindowTest, RelayProgramThatCannotStartIsTriedAtEachReadingUntilItStarts) {
    const std::string share = MakeTestFolder("share");
    const std::string program = share + "/close-roof.sh";
    const std::string ran = share + "/ran";
    DatabaseRegistry.write(RegSetting::Soft_OnRelayClose, program);
    DatabaseRegistry.write(RegSetting::UnderSampleDataFactor, Word{1});
    DatabaseRegistry.write(RegSetting::BoltWoodFileName, share + "/weather.txt");
    SetupInfos.SetupInfos_HW.RoofSwitchActive = {true, false, true}; // closed
    TMainForm_Sky window(Sim());
    auto *button = Find<QPushButton>(window, "ButtonDesarmRain");
    auto *relay = Find(window, "PanelAbriDome");
    auto tries = [&] { return CountOccurrences(TodayLog(), "Run program : " + program); };
    auto stored = [] { return ReadHistoryTail().Count; };
    const std::string notFound = "Fichier non trouvé : \"" + program + "\"";

    ASSERT_TRUE(WaitFor([&] { return tries() >= 1; }));
    EXPECT_EQ(stored(), 1u);
    EXPECT_EQ(ErrorBoxes(window), 1);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(relay->text(), QStringLiteral("Actif"));
    EXPECT_EQ(ClarityIIData.RoofCloseRequested, 1);
    for (auto *box : window.findChildren<QMessageBox *>(QStringLiteral("ErrorBox")))
        box->close(); // the user read it

    ASSERT_TRUE(WaitFor([&] { return tries() >= 2; }));
    EXPECT_EQ(stored(), 2u);
    EXPECT_EQ(ErrorBoxes(window), 0); // once per closing
    EXPECT_FALSE(button->isEnabled());
    const std::string weatherLine = ReadFileText(share + "/weather.txt");
    EXPECT_FALSE(weatherLine.empty());

    // The share is there now.
    std::ofstream(program) << "#!/bin/sh\ntouch \"" << ran << "\"\n";
    ::chmod(program.c_str(), 0755);
    ASSERT_TRUE(WaitFor([&] { return tries() >= 3; }));
    EXPECT_EQ(stored(), 3u);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(ran); }));
    EXPECT_NE(ReadFileText(share + "/weather.txt"), weatherLine);

    // Started: the closing is signalled, the next readings run it no more.
    ASSERT_TRUE(WaitFor([&] { return stored() >= 5; }));
    const std::string log = TodayLog();
    EXPECT_EQ(CountOccurrences(log, "Run program : " + program), 3u);
    EXPECT_EQ(CountOccurrences(log, notFound), 2u); // each failed try is logged
    EXPECT_EQ(ErrorBoxes(window), 0);
    EXPECT_EQ(ClarityIIData.RoofCloseRequested, 1);
}

TEST_F(MainWindowTest, StartUpListThatFailsShowsRedAndClosesTheDownloadForm) {
    FakeSensorHead head; // answers nothing
    WritePortMapping(1, head.slavePath());
    TMainForm_Sky window({QStringLiteral("Brumacast")});
    ASSERT_TRUE(window.startupError().empty());
    QApplication::postEvent(&window, new TComMessageEvent(WM_COMPROGRESS, 3, 10, {}));
    auto downloadFormShown = [] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("StatusLoadDatas"))
                return true;
        return false;
    };
    ASSERT_TRUE(WaitFor(downloadFormShown));
    ASSERT_TRUE(
        WaitFor([] { return TodayLog().find("Startup failed ! -> ") != std::string::npos; }));
    EXPECT_FALSE(downloadFormShown());
    EXPECT_EQ(Find(window, "PanelRS232Stat")->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_FALSE(window.TimerMain.isActive());
    EXPECT_FALSE(window.TimerSAVDataPeriodic.isActive());
}

// The window goes while its start-up list is still downloading the head's memory: the list
// stops between records and is freed all the same (LeakSanitizer checks it at exit).
TEST_F(MainWindowTest, AWindowGoneDuringItsStartUpListLeavesNoListBehind) {
    FakeSensorHead head;
    FakeHeadModel model(head);
    std::vector<FakeMemoryPoint> points(200);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i].time = Now() - 1 + static_cast<double>(i) / 1440;
    model.recordPoints(points);
    model.answerLate(OrderCode::ReadRecord, {std::chrono::milliseconds(20)});
    WritePortMapping(1, head.slavePath());
    {
        TMainForm_Sky window({QStringLiteral("Brumacast")});
        ASSERT_TRUE(window.startupError().empty());
        ASSERT_TRUE(head.waitForRequests(4, std::chrono::seconds(10))); // the first record
    }
    EXPECT_EQ(NbThreadComRunning.load(), 0);
    EXPECT_LT(head.transcript().size(), points.size());
}

TEST_F(MainWindowTest, StatusPanelAndThreadMessages) {
    TMainForm_Sky window(Sim());
    ASSERT_TRUE(WaitFor([&] { return window.TimerMain.isActive(); }));
    window.TimerMain.stop();
    window.TimerLight.stop();

    const std::string ninety(90, 'e');
    QApplication::postEvent(&window, new TComMessageEvent(WM_COMERROR, 0, 0, ninety));
    QApplication::processEvents();
    auto *panel = Find(window, "PanelRS232Stat");
    EXPECT_EQ(panel->text().toStdString(), "....Erreur : " + ninety);
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_TRUE(panel->toolTip().startsWith(QStringLiteral("Affiché à ")));

    // A count that is a multiple of 10 gets (total, total) twice: the second makes the form
    // again, frees it at once and writes the same result.
    auto progress = [&](int done, int total) {
        QApplication::postEvent(&window, new TComMessageEvent(WM_COMPROGRESS, done, total, {}));
        QApplication::processEvents();
    };
    progress(3, 10);
    auto *form = window.findChild<QWidget *>(QStringLiteral("StatusLoadDatas"));
    EXPECT_TRUE(form == nullptr); // top-level: not a child of the window
    EXPECT_EQ(window.statusPanel(2)->text(),
              QStringLiteral("Récupère les donnée(s) EEPROM Kestrix : 3/10"));
    progress(10, 10);
    progress(10, 10);
    EXPECT_EQ(window.statusPanel(2)->text(),
              QStringLiteral("A récupéré 10 donnée(s) EEPROM Kestrix"));
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_NE(top->objectName(), QStringLiteral("StatusLoadDatas"));

    SetupInfos.SetupInfos_HW.Version = "v9";
    SetupInfos.SetupInfos_HW.InterVal_Rec_EEPROM.Valid = false;
    QApplication::postEvent(&window, new TComMessageEvent(WM_COMVERSION, 0, 0, {}));
    QApplication::processEvents();
    EXPECT_EQ(window.statusPanel(0)->text(), QStringLiteral("Version -> v9"));
    EXPECT_EQ(window.statusPanel(1)->text(), QString());
    EXPECT_EQ(panel->text(), QStringLiteral("Version -> v9"));
    EXPECT_NE(panel->palette().color(QPalette::Window), QColor(255, 0, 0));
}

TEST_F(MainWindowTest, LongTextsNeverWidenTheWindow) {
    // A window that grows with its texts (the drying text, an age counted in hours while the
    // head is silent, a long error) ends up past the edge of an observatory laptop's screen.
    SetupInfos.SetupInfos_HW.RainCleanEnabled = {true, false, true};
    TMainForm_Sky window(Sim());
    window.show();
    auto minimumWidth = [&] {
        QApplication::processEvents();
        window.layout()->activate();
        return window.minimumSizeHint().width();
    };
    ASSERT_TRUE(WaitFor([&] { return !Find(window, "LabelDefrost")->text().isEmpty(); }));
    window.TimerMain.stop();
    window.TimerLight.stop();
    const int before = minimumWidth();

    const std::string longError(200, 'e');
    QApplication::postEvent(&window, new TComMessageEvent(WM_COMERROR, 0, 0, longError));
    QApplication::postEvent(&window, new TComMessageEvent(WM_COMPROGRESS, 123456, 999999, {}));
    const QString age = QStringLiteral("14/12/2026 07:22:39 -> 123.5 hrs");
    Find(window, "LabelLastDateMeasurments")->setText(age);
    Find(window, "LabelLastDateMeasurmentslight")->setText(age);
    EXPECT_LE(minimumWidth(), before);
    EXPECT_EQ(Find(window, "PanelRS232Stat")->text().toStdString(), "....Erreur : " + longError);
    // The drying text is not cut either.
    auto *defrost = Find(window, "LabelDefrost");
    ASSERT_TRUE(defrost->wordWrap());
    EXPECT_LE(defrost->heightForWidth(defrost->width()), defrost->height());
}

TEST_F(MainWindowTest, TheGraphsShowTheDownloadedRecordsAsSoonAsTheStartUpListEnds) {
    setenv("BRUMACAST_POLL_SCALE", "1", 1); // no poll repaints the graphs meanwhile
    FakeSensorHead head;
    FakeHeadModel model{head};
    WritePortMapping(1, head.slavePath());
    DatabaseRegistry.write(RegSetting::PortCom, Word{1});
    // The humidity graph follows the newest data: its scale fits the points it shows.
    DatabaseRegistry.write(RegSetting::CheckBoxHumidTrans, true);
    // What the head recorded in the last half hour while no PC listened.
    std::vector<FakeMemoryPoint> records(30);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].time = Now() - static_cast<double>(records.size() - i) * OneMinute;
        records[i].humidity = 30 + static_cast<double>(i);
    }
    model.recordPoints(records);
    // The head gives its records once the graphs are on screen.
    std::atomic<bool> graphsShown{false};
    head.setOnRequest([&graphsShown](const FakeSensorHead::Request &request) {
        for (int i = 0; i < 2000 && request.code() == 0x31 && !graphsShown; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });

    TMainForm_Sky window({QStringLiteral("Brumacast")});
    window.resize(1600, 1000); // room for every text: nothing resizes the window meanwhile
    window.show();
    ASSERT_TRUE(
        WaitFor([&] { return window.graphPages().graph(GraphField::ImageHumidity) != nullptr; }));
    // The humidity page is the one shown (a page not shown paints when it is).
    FindNamed<QTabWidget>(window, "PageControl")
        ->setCurrentWidget(FindNamed<QWidget>(window, "TabSheetHumid"));
    graphsShown = true;
    ASSERT_TRUE(WaitFor([] { return TodayLog().find("Startup complete...") != std::string::npos; }))
        << TodayLog();

    double lowest = 100, highest = 0;
    {
        std::lock_guard<std::mutex> lock(DataStation.Lock);
        ASSERT_EQ(DataStation.Points.size(), records.size());
        for (const TcapteursInfos &p : DataStation.Points) {
            lowest = std::min<double>(lowest, p.Humidity);
            highest = std::max<double>(highest, p.Humidity);
        }
    }
    TGraphicSpecial *graph = window.graphPages().graph(GraphField::ImageHumidity);
    ASSERT_NE(graph, nullptr);
    const double margin = 0.1 * (highest - lowest);
    EXPECT_DOUBLE_EQ(graph->graph().Tg.MinY, lowest - margin);
    EXPECT_DOUBLE_EQ(graph->graph().Tg.MaxY, highest + margin);
}

// The month's file holds points without a usable date, as older versions or other tools may
// have written them: the graphs show every other point with no error box, and the readings go on
// to the history, the weather file and the automation records.
TEST_F(MainWindowTest, UndatedPointsOfTheMonthHideNothingAndTheReadingsGoOn) {
    const std::string share = MakeTestFolder("undated");
    DatabaseRegistry.write(RegSetting::UnderSampleDataFactor, Word{1});
    DatabaseRegistry.write(RegSetting::BoltWoodFileName, share + "/weather.txt");
    // The last two hours a minute apart; every tenth point and the last one have no date.
    const TDateTime now = Now();
    std::vector<TcapteursInfos> points(120);
    for (std::size_t i = 0; i < points.size(); ++i) {
        TcapteursInfos &p = points[i];
        const bool undated = i % 10 == 0 || i + 1 == points.size();
        p.DateSysteme = undated ? std::numeric_limits<double>::quiet_NaN()
                                : now - static_cast<double>(points.size() - i) * OneMinute;
        p.ValueSkyDeg = -20;
        p.ValueTempDeg = 10;
        p.DeltaTempDeg = -30;
        p.Humidity = 50;
    }
    const DateParts today = DecodeDate(now);
    WriteFileAtomically(DataFileName(DataPath, today.year, today.month), EncodeDataFile(points));

    TMainForm_Sky window(Sim());
    QStringList boxes; // every box shown, closed at once
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&boxes] {
        if (auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes << shown->text();
            shown->done(0);
        }
    });
    closer.start(10);
    window.resize(1200, 800);
    window.show();
    FindNamed<QTabWidget>(window, "PageControl")
        ->setCurrentWidget(FindNamed<QWidget>(window, "TabSheetSKY"));
    auto stored = [] { return ReadHistoryTail().Count; };
    ASSERT_TRUE(WaitFor([&] { return stored() >= points.size() + 2; }, 60)) << stored();
    ASSERT_TRUE(WaitFor([&] { return !ReadFileText(share + "/weather.txt").empty(); }));
    EXPECT_GE(ClarityIIData.LastGoodData, now);
    {
        // The readings join the history before its undated points.
        std::lock_guard<std::mutex> lock(DataStation.Lock);
        EXPECT_GE(DataStation.Points[DataStation.Points.size() - 14].DateSysteme, now);
    }
    // The sky graph shows the sound points of its hour: more than 50 dots of 5 x 5 pixels.
    TGraphicSpecial *sky = window.graphPages().graph(GraphField::ImageSkyCl);
    ASSERT_NE(sky, nullptr);
    const QImage &picture = sky->currentPicture();
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            red += (picture.pixel(x, y) & 0xFFFFFFu) == 0xFF0000u ? 1 : 0;
    EXPECT_GT(red, 50 * 12);
    QApplication::processEvents();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(MainWindowTest, RepeatedSaveFailuresShowOneBoxAndLogEach) {
    TMainForm_Sky window(Sim());
    ASSERT_TRUE(WaitFor([&] { return window.TimerMain.isActive(); }));
    window.TimerMain.stop();
    window.TimerLight.stop();
    DataPath = "/proc/brumacast-not-writable/";
    {
        std::lock_guard<std::mutex> lock(DataStation.Lock);
        TcapteursInfos point;
        point.DateSysteme = Now();
        DataStation.Points.push_back(point);
    }
    window.TimerSAVDataPeriodic.setInterval(10);
    window.TimerSAVDataPeriodic.start();
    // Shown once, then logged at each tick.
    auto failures = [] {
        const std::string log = TodayLog();
        return CountOccurrences(log, "sauvegarde périodique") +
               CountOccurrences(log, "Periodic datasave -> not saved yet : ");
    };
    ASSERT_TRUE(WaitFor([&] { return failures() >= 3; }));
    EXPECT_EQ(ErrorBoxes(window), 1);
    EXPECT_TRUE(window.TimerSAVDataPeriodic.isActive()); // it tries again at its next tick
    // The same failure is not shown again once the box is closed.
    for (auto *box : window.findChildren<QMessageBox *>(QStringLiteral("ErrorBox")))
        box->close();
    const std::size_t before = failures();
    ASSERT_TRUE(WaitFor([&] { return failures() >= before + 3; }));
    EXPECT_EQ(ErrorBoxes(window), 0);
    EXPECT_EQ(CountOccurrences(TodayLog(), "sauvegarde périodique"), 1u);
}

} // namespace

TEST_F(MainWindowTest, ScalesThatCannotBeWrittenAtCloseAreLoggedAsSuch) {
    TMainForm_Sky window(Sim());
    window.show();
    ASSERT_TRUE(WaitFor([&] { return window.TimerMain.isActive(); }));
    // A folder where the settings file's lock goes: no write succeeds, even as root.
    const std::string file = DatabaseRegistry.FileName();
    ForceDirectories(file.substr(0, file.rfind('/')));
    ::unlink((file + ".lock").c_str());
    ASSERT_EQ(::mkdir((file + ".lock").c_str(), 0700), 0);
    EXPECT_TRUE(window.close());
    ::rmdir((file + ".lock").c_str());

    const std::string log = TodayLog();
    const auto failed = log.find("Settings store: " + file + " not written");
    ASSERT_NE(failed, std::string::npos) << log;
    EXPECT_NE(log.find("Registry not saved -> ", failed), std::string::npos) << log;
    EXPECT_EQ(log.find("Registry saved"), std::string::npos) << log;
    EXPECT_NE(log.find("Registry exit", failed), std::string::npos) << log;
}

// Another user's file at the weather file's name (a shared folder): the line cannot be
// replaced, and observatory software would go on reading the old one. The panel says so, in red
// with the cause, for as long as it lasts, instead of "Ok".
TEST_F(MainWindowTest, AWeatherFileThatCannotBeWrittenIsShownWithItsCause) {
    const std::string weather = MakeTestFolder("shared") + "/recfile.txt";
    const std::string forged = "2010-04-04 06:40:56 forged line\r\n";
    std::ofstream(weather) << forged;
    ASSERT_EQ(::chown(weather.c_str(), 65534, 65534), 0) << "needs root";
    DatabaseRegistry.write(RegSetting::BoltWoodFileName, weather);
    TMainForm_Sky window(Sim());
    auto *panel = Find(window, "PanelRS232Stat");
    auto stored = [] { return ReadHistoryTail().Count; };
    ASSERT_TRUE(WaitFor([&] { return stored() >= 1; }));
    const QString shown = panel->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("fichier météo non écrit"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("owned by another user"))) << shown.toStdString();
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(255, 0, 0));
    const std::size_t seen = stored();
    ASSERT_TRUE(WaitFor([&] { return stored() >= seen + 2; }));
    EXPECT_EQ(panel->text(), shown); // still the failure, never "Ok"
    EXPECT_EQ(ErrorBoxes(window), 0);
    EXPECT_EQ(ReadFileText(weather), forged);

    // Once the file can be written again, the line is fresh and the panel says "Ok".
    ASSERT_EQ(::chown(weather.c_str(), ::geteuid(), ::getegid()), 0);
    ASSERT_TRUE(WaitFor([&] { return panel->text() == QStringLiteral("Ok"); }));
    EXPECT_NE(ReadFileText(weather), forged);
}

// A poll whose thread cannot be made (the system out of threads for a moment, EAGAIN) leaves no
// mark behind: the polls after it start again, the weather ones and the light ones alike.
namespace {
std::atomic<int> g_threadStartsToRefuse{0};

void RefuseSomeThreadStarts() {
    if (g_threadStartsToRefuse.fetch_sub(1) > 0)
        throw std::system_error(EAGAIN, std::generic_category(), "thread not created");
}
} // namespace

TEST_F(MainWindowTest, APollWhoseThreadCannotStartStopsNoLaterPoll) {
    DatabaseRegistry.write(RegSetting::UnderSampleDataFactor, Word{1});
    TMainForm_Sky window(Sim());
    const auto stored = [] { return ReadHistoryTail().Count; };
    ASSERT_TRUE(WaitFor([&] { return stored() >= 2; }));

    g_threadStartsToRefuse = 4;
    BeforeOrderListThreadStartHook = RefuseSomeThreadStarts;
    ASSERT_TRUE(WaitFor([] { return g_threadStartsToRefuse.load() <= 0; }));
    const std::size_t before = stored();
    const bool goesOn = WaitFor([&] { return stored() >= before + 3; }, 20);
    BeforeOrderListThreadStartHook = nullptr;
    EXPECT_TRUE(goesOn) << stored() - before << " readings stored after the refused starts";
    const std::string log = TodayLog();
    EXPECT_GE(CountOccurrences(log, "Poll not started -> thread not created"), 4u);
    EXPECT_EQ(ErrorBoxes(window), 0);
}

// The graph pages of the real main window offscreen: graphs made at the first resize after
// start-up and replaced at every later one, their page controls and menu, and the scales kept
// in the settings store across a restart.
#include "monitor/GraphPages.h"
#include "monitor/GraphScaleStore.h"
#include "monitor/LegendForm.h"
#include "monitor/MainForm_Sky.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/WindowTestKit.h"

#include "graphs/GraphWidgets.h"
#include "model/AutomationState.h"
#include "model/Conversions.h"
#include "model/Folders.h"
#include "model/Locks.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "sensorlink/SensorOrders.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace {

// A TDateTime counts days, so one second is 1/86400 of a day; 60 * kSecond is the one-minute
// tolerance the checks allow around Now().
constexpr double kSecond = 1.0 / 86400;

// Lets the controls retired by a rebuild go.
void DrainDeferredDeletes() {
    // Objects retired with a deferred delete are only destroyed when their DeferredDelete events
    // are dispatched; sending them here makes every QPointer to an old control read null before
    // the checks that follow.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Then handles whatever else the deletions or the rebuild posted, so the window is settled
    // when the test goes on.
    QApplication::processEvents();
}

// findChild searches the whole tree below root by default, so a page or a control on any page is
// found by name alone. A missing object records a non-fatal failure naming it and null is
// returned; T defaults to QWidget for pages.
template <typename T = QWidget> T *Find(const QObject &root, const char *name) {
    T *widget = root.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// The window's form parts the tests use, found by their names.
struct Form {
    // Looks each part up once; no graph control is held here, since a resize replaces those, so
    // the tests reach them through graphPages() at each use.
    explicit Form(const QWidget &w)
        : PageControl(Find<QTabWidget>(w, "PageControl"))
        , TabSheetInfos(Find(w, "TabSheetInfos"))
        , TabSheetSKY(Find(w, "TabSheetSKY"))
        , TabSheetLight(Find(w, "TabSheetLight"))
        , TabSheetWind(Find(w, "TabSheetWind"))
        , TabSheetHumid(Find(w, "TabSheetHumid"))
        , TabSheetTemp(Find(w, "TabSheetTemp"))
        , TabSheetVoltage(Find(w, "TabSheetVoltage"))
        , TabSheetHeater(Find(w, "TabSheetHeater"))
        , TabSheetDatas(Find(w, "TabSheetDatas"))
        , CheckBoxDisplaySkyMinusGround(Find<QCheckBox>(w, "CheckBoxDisplaySkyMinusGround"))
        , Copier1(Find<QAction>(w, "Copier1"))
        , Menu_6heures(Find<QAction>(w, "Menu_6heures")) {}

    // The tab widget whose current page decides which graphs paint and which graph Copier1 copies.
    QTabWidget *PageControl;
    // TabSheetVoltage and TabSheetHeater are pages of PageControl only when the debug marker file
    // exists at start-up.
    QWidget *TabSheetInfos, *TabSheetSKY, *TabSheetLight, *TabSheetWind, *TabSheetHumid,
        *TabSheetTemp, *TabSheetVoltage, *TabSheetHeater, *TabSheetDatas;
    // Switches the sky graph between IRData_Minus_Sol and IRData; visible on the sky page only in
    // debug mode.
    QCheckBox *CheckBoxDisplaySkyMinusGround;
    // Copier1 puts the picture of the active page's graph on the clipboard; Menu_6heures sets
    // every graph to the last six hours and turns following on.
    QAction *Copier1, *Menu_6heures;
};

// All seven graphs, ImageVolts and ImageHeater among them; those two exist only in debug mode, so
// a test looping over this array writes the debug marker before making its window.
constexpr GraphField kAll[] = {GraphField::ImageSkyCl,     GraphField::ImageSkyLight,
                               GraphField::ImageWindSpeed, GraphField::ImageHumidity,
                               GraphField::ImageTemps,     GraphField::ImageVolts,
                               GraphField::ImageHeater};

const char *FieldName(GraphField f) {
    static const char *const names[] = {"ImageSkyCl",    "ImageSkyLight", "ImageWindSpeed",
                                        "ImageHumidity", "ImageTemps",    "ImageVolts",
                                        "ImageHeater"};
    // Indexes by the enumerator's integer value, so the names must be listed in the order of those
    // values; used only to label failures.
    return names[static_cast<int>(f)];
}

// Readings every five minutes over the last `hours` hours, valid for every graph.
void FillHistory(double hours) {
    // One reading of the clock, so every point is placed against the same instant and the last
    // lands exactly on it.
    const double now = Now();
    // The history is shared with the program's other threads, so it is replaced only while its
    // lock is held.
    std::lock_guard<std::mutex> lock(DataStation.Lock);
    DataStation.Points.clear();
    // Twelve five-minute steps an hour, and the loop includes both ends: two hours give count 24
    // and 25 points, the first two hours back and the last at now.
    const int count = static_cast<int>(hours * 12);
    for (int i = 0; i <= count; ++i) {
        TcapteursInfos p;
        // Days: hours / 24 back from now, then five minutes (5 / 1440 of a day) per step.
        p.DateSysteme = now - hours / 24 + i * 5.0 / 1440;
        p.ValueSkyDeg = static_cast<Single>(-30 + 0.5 * i);
        p.ValueTempDeg = static_cast<Single>(5 + 0.1 * i);
        // The sky-minus-ground value the sky graph plots in its default mode; e.g. the first point
        // gives -30 - 5 = -35 and the 25th of a two-hour history -18 - 7.4 = -25.4.
        p.DeltaTempDeg = p.ValueSkyDeg - p.ValueTempDeg;
        p.Humidity = static_cast<Single>(40 + 0.3 * i);
        p.DewPoint = 1;
        p.ValueSkyVolts = static_cast<Single>(1 + 0.01 * i);
        p.ValueTempFceDeg = static_cast<Single>(10 + 0.2 * i);
        p.WindSpeedMax_ms = static_cast<Single>(2 + 0.1 * i);
        p.DirSpeedMax_deg = 90;
        p.ValidWindGUST = true;
        p.Lumex = 1 + 0.02 * i;
        p.ValidLight = true;
        DataStation.Points.push_back(p);
    }
}

class GraphPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder returned is where a test may write files of its own, such as the saved rose
        // picture.
        m_folder = StartWindowModules("pages");
        // Scales written by one window's close persist in the settings store; clearing them makes
        // each test start from the first-run defaults.
        DatabaseRegistry.DeleteKeyTree("\\GraphicScales");
    }
    void TearDown() override {
        // Points a test added must not reach the next test; the lock is taken because the window's
        // threads may still read the history.
        std::lock_guard<std::mutex> lock(DataStation.Lock);
        DataStation.Points.clear();
    }
    // The marker is read when a window starts, so it must be written before ShownWindow for that
    // window to have the voltage and heater pages and graphs.
    static void SetDebugMarker() { std::ofstream(LogPath + "debug.txt") << "\n"; }
    static QStringList Sim() { return {QStringLiteral("Brumacast"), QStringLiteral("/Sim=1")}; }

    // A simulated monitor, shown offscreen, with its graphs built.
    static std::unique_ptr<TMainForm_Sky> ShownWindow() {
        // Constructing is not enough: the graphs are only made by a resize once the window is up.
        auto window = std::make_unique<TMainForm_Sky>(Sim());
        window->resize(1000, 720);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The graphs are built after the first resize, not inside show(), so the sky graph's
        // existence is awaited.
        EXPECT_TRUE(
            WaitFor([&] { return window->graphPages().graph(GraphField::ImageSkyCl) != nullptr; }));
        // Leaves nothing of the build pending, so a test's later QPointer and paint checks see a
        // settled window.
        DrainDeferredDeletes();
        return window;
    }

    std::string m_folder;
};

// ---- the store alone ----

struct StoredScale {
    // Names the case in failure messages.
    const char *what;
    // Values written into the graph's scale section before loading; an empty list is a first run.
    std::vector<std::pair<TRegSetting<double>, double>> values;
    // Null: X1 is written only as a number, if at all.
    const char *unreadableX1; // a text where "X1" should be a number
    // Laid out as MinY, MaxY, MinX, MaxX, DY, DX; only the first four are compared, DY and DX
    // being checked against the values the loader was given.
    TgraphicSetupSky expected;
};

TEST_F(GraphPagesTest, LoadGraphScaleReadsTheStoreOverTheDefaults) {
    using namespace RegSetting;
    // Day counts; now lies two days after the scales were written.
    const double T = 46000.5; // when the scales were written
    const double now = T + 2;
    // Defaults X1 = now - 1 h, X2 = now + 1 h, Y -50 to 30.
    const double dX1 = now - 1.0 / 24, dX2 = now + 1.0 / 24;
    // The stored window is moved by now minus ScaleDate when both X bounds and the date are read:
    // T - 0.25 to T with date T becomes now - 0.25 to now, keeping its six hours.
    const StoredScale cases[] = {
        {"first run", {}, nullptr, {-50, 30, dX1, dX2, 0, 0}},
        {"a six-hour window two days on",
         {{ScaleX1, T - 0.25}, {ScaleX2, T}, {ScaleDate, T}, {ScaleY1, -20}, {ScaleY2, 5}},
         nullptr,
         {-20, 5, now - 0.25, now, 0, 0}},
        {"X1 without X2: unshifted, no shift",
         {{ScaleX1, T - 0.25}},
         nullptr,
         {-50, 30, T - 0.25, dX2, 0, 0}},
        {"no date: unshifted",
         {{ScaleX1, T - 1}, {ScaleX2, T}},
         nullptr,
         {-50, 30, T - 1, T, 0, 0}},
        {"unreadable X1: X2 is not read",
         {{ScaleX2, T}, {ScaleDate, T}},
         "abc",
         {-50, 30, dX1, dX2, 0, 0}},
        {"each bound on its own", {{ScaleY2, 12}}, nullptr, {-50, 12, dX1, dX2, 0, 0}},
    };
    for (const StoredScale &c : cases) {
        // A fresh store file for each case, so no value of one case is seen by the next.
        TDatabaseRegistry store(TRegStoreLocation{MakeTestFolder("scale") + "/s.reg"});
        const std::string section = GraphicScaleSection("ImageSkyCl");
        for (const auto &[setting, value] : c.values)
            store.write(setting.in(section), value);
        if (c.unreadableX1 != nullptr)
            store.write(TRegSetting<std::string>{section, RegName::X1},
                        std::string(c.unreadableX1));
        // DY 7 and DX 9 stand for sizes the painting owns; the loader must leave them as they are.
        TgraphicSetupSky tg{0, 0, 0, 0, 7, 9};
        // The defaults are passed in: X from now - 1 h to now + 1 h, Y from -50 to 30, and now is
        // used for the date shift.
        LoadGraphScale(store, "ImageSkyCl", tg, dX1, dX2, -50, 30, now);
        EXPECT_DOUBLE_EQ(tg.MinX, c.expected.MinX) << c.what;
        EXPECT_DOUBLE_EQ(tg.MaxX, c.expected.MaxX) << c.what;
        EXPECT_DOUBLE_EQ(tg.MinY, c.expected.MinY) << c.what;
        EXPECT_DOUBLE_EQ(tg.MaxY, c.expected.MaxY) << c.what;
        EXPECT_EQ(tg.DY, 7) << c.what; // the painting's own
        EXPECT_EQ(tg.DX, 9) << c.what;
    }
}

TEST_F(GraphPagesTest, SaveGraphScaleWritesTheWindowAndItsDates) {
    TDatabaseRegistry store(TRegStoreLocation{MakeTestFolder("save") + "/s.reg"});
    const TgraphicSetupSky tg{-12.5, 40.25, 46000.25, 46000.75, 200, 500};
    // 46001.0 is the date stored as ScaleDate, the instant the window is taken to have been
    // written at.
    SaveGraphScale(store, "ImageTemps", tg, 46001.0);
    const std::string section = GraphicScaleSection("ImageTemps");
    // The settings are long-lived objects, so the pairs can hold references to them.
    const std::pair<const TRegSetting<double> &, double> numbers[] = {
        {RegSetting::ScaleX1, 46000.25},  {RegSetting::ScaleX2, 46000.75},
        {RegSetting::ScaleY1, -12.5},     {RegSetting::ScaleY2, 40.25},
        {RegSetting::ScaleDate, 46001.0},
    };
    for (const auto &[setting, expected] : numbers) {
        double v = -1;
        EXPECT_TRUE(store.read(setting.in(section), v)) << setting.Name;
        EXPECT_EQ(v, expected) << setting.Name;
    }
    // Besides the numbers, two bounds are also stored as date texts made by DateTimeToStr.
    std::string x1Date, y1Date;
    EXPECT_TRUE(store.read(RegSetting::ScaleX1_date.in(section), x1Date));
    EXPECT_TRUE(store.read(RegSetting::ScaleY1_date.in(section), y1Date));
    EXPECT_EQ(x1Date, DateTimeToStr(46000.25));
    EXPECT_EQ(y1Date, DateTimeToStr(46000.75)); // the right end of the time window
}

// ---- the window ----

TEST_F(GraphPagesTest, GraphsAreMadeAtTheFirstResizeAfterStartUpWithFirstRunDefaults) {
    // No resize has happened yet, so no graph exists.
    TMainForm_Sky window(Sim());
    GraphPages &pages = window.graphPages();
    EXPECT_EQ(pages.graph(GraphField::ImageSkyCl), nullptr);

    // FormReady is a global gate; with it false a resize is handled, but only the size label
    // changes.
    FormReady = false; // a resize during start-up only updates the size label
    window.resize(990, 700);
    window.show();
    // Lets the show and resize events be handled before the checks.
    QApplication::processEvents();
    EXPECT_EQ(pages.graph(GraphField::ImageSkyCl), nullptr);
    EXPECT_EQ(pages.WindDisplay(), nullptr);
    // The label shows the window's size as width x height in pixels.
    EXPECT_EQ(Find<QLabel>(window, "Labelsize")->text(),
              QStringLiteral("%1x%2 pixels").arg(window.width()).arg(window.height()));

    // With the gate open the next resize builds the graphs, asynchronously, hence the wait.
    FormReady = true;
    window.resize(1010, 710);
    ASSERT_TRUE(WaitFor([&] { return pages.graph(GraphField::ImageSkyCl) != nullptr; }));
    // Read after the build; the 60-second tolerance covers the time between the build's own
    // reading of the clock and this one.
    const double now = Now();
    struct Default {
        GraphField field;
        double minY, maxY;
        TTypeDataGraph type;
        const char *unit;
    };
    // First-run Y ranges, data types and units of the five graphs that exist outside debug mode.
    const Default defaults[] = {
        {GraphField::ImageSkyCl, -50, 30, IRData_Minus_Sol, "°"},
        {GraphField::ImageSkyLight, -3, 6, Lighdata, ""},
        {GraphField::ImageWindSpeed, 0, 100, WinData, ""},
        {GraphField::ImageHumidity, 0, 100, MoistureData, "%%"},
        {GraphField::ImageTemps, -10, 40, TempData, "°C"},
    };
    // Every default graph starts one hour either side of now, without following and with its grid.
    for (const Default &d : defaults) {
        TGraphicSpecial *control = pages.graph(d.field);
        ASSERT_NE(control, nullptr) << FieldName(d.field);
        const TimeSeriesGraph &g = control->graph();
        EXPECT_NEAR(g.Tg.MinX, now - 1.0 / 24, 60 * kSecond) << FieldName(d.field);
        EXPECT_NEAR(g.Tg.MaxX, now + 1.0 / 24, 60 * kSecond) << FieldName(d.field);
        EXPECT_EQ(g.Tg.MinY, d.minY) << FieldName(d.field);
        EXPECT_EQ(g.Tg.MaxY, d.maxY) << FieldName(d.field);
        EXPECT_EQ(g.TypeData, d.type) << FieldName(d.field);
        EXPECT_EQ(g.unit_Str, d.unit) << FieldName(d.field);
        EXPECT_FALSE(g.Translate) << FieldName(d.field);
        EXPECT_TRUE(g.BoxGrid) << FieldName(d.field);
    }
    // The wind rose is made with the graphs and starts autoscaled, showing gusts.
    ASSERT_NE(pages.WindDisplay(), nullptr);
    EXPECT_TRUE(pages.WindDisplay()->rose().Autoscale);
    EXPECT_TRUE(pages.WindDisplay()->rose().DisplayGUST);
    // Not in debug mode: no debug graphs, no debug tabs.
    EXPECT_EQ(pages.graph(GraphField::ImageVolts), nullptr);
    EXPECT_EQ(pages.graph(GraphField::ImageHeater), nullptr);
}

TEST_F(GraphPagesTest, ResizingReplacesTheControlsAtTheirPagesSizeAndKeepsTheirState) {
    // Debug mode, so all seven graphs exist and the loop over kAll finds each.
    SetDebugMarker();
    auto window = ShownWindow();
    GraphPages &pages = window->graphPages();
    const Form ui(*window);

    // Give every graph a window and choices of its own (empty history: nothing follows).
    std::map<GraphField, TgraphicSetupSky> scales;
    // QPointer turns null when its control is deleted, which shows the old control went.
    std::map<GraphField, QPointer<TGraphicSpecial>> before;
    double k = 1;
    for (GraphField f : kAll) {
        TimeSeriesGraph &g = pages.graph(f)->graph();
        g.Tg.MinX = 46000 + k;
        g.Tg.MaxX = 46000.5 + k;
        g.Tg.MinY = -k;
        g.Tg.MaxY = 10 * k;
        scales[f] = g.Tg;
        before[f] = pages.graph(f);
        k += 1;
    }
    // Page choices to survive the rebuild: temperature follows, humidity loses its grid, wind
    // keeps its last 31 points (the Special flag), and the rose leaves autoscale with its maximum
    // one step up.
    Find<QCheckBox>(*ui.TabSheetTemp, "CheckBoxTempTranslateAuto")->click();
    Find<QCheckBox>(*ui.TabSheetHumid, "CheckBoxGridHumid")->click();
    Find<QCheckBox>(*ui.TabSheetWind, "CheckBoxWindlast31Points")->click();
    Find<QCheckBox>(*ui.TabSheetWind, "CheckBoxAutoscaleWind")->click();
    Find<QSpinBox>(*ui.TabSheetWind, "SpinEditWindMaxScale")->stepUp();
    QPointer<TWindDisplay> roseBefore = pages.WindDisplay();

    // A later resize replaces every graph; the sky control's change of address shows the rebuild
    // ran.
    window->resize(1200, 800);
    ASSERT_TRUE(WaitFor(
        [&] { return pages.graph(GraphField::ImageSkyCl) != before[GraphField::ImageSkyCl]; }));
    DrainDeferredDeletes();

    // The stacked widget that QTabWidget keeps as a direct child holds the pages, so its contents
    // rectangle is the area each page has.
    const QSize area =
        ui.PageControl->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly)
            ->contentsRect()
            .size();
    for (GraphField f : kAll) {
        SCOPED_TRACE(FieldName(f));
        EXPECT_TRUE(before[f].isNull()); // the old control is gone
        TGraphicSpecial *control = pages.graph(f);
        ASSERT_NE(control, nullptr);
        const TimeSeriesGraph &g = control->graph();
        EXPECT_EQ(g.Tg.MinX, scales[f].MinX);
        EXPECT_EQ(g.Tg.MaxX, scales[f].MaxX);
        EXPECT_EQ(g.Tg.MinY, scales[f].MinY);
        EXPECT_EQ(g.Tg.MaxY, scales[f].MaxY);
        EXPECT_EQ(g.Translate, f == GraphField::ImageTemps);
        EXPECT_EQ(g.BoxGrid, f != GraphField::ImageHumidity);
        EXPECT_EQ(g.Special, f == GraphField::ImageWindSpeed);
        EXPECT_EQ(g.Width(), control->width());
        EXPECT_EQ(g.Height(), control->height());
        EXPECT_EQ(control->pos(), QPoint(0, 0));
        // Hidden pages too: each graph is sized from the page area as it is now.
        if (f == GraphField::ImageWindSpeed) {
            // The wind page shares its area with a square rose of side area height - 86, the graph
            // taking the width left beside it less one pixel: an area of 1180 by 700 would give a
            // 614 square rose and a 565 by 614 graph.
            const int side = area.height() - 86;
            EXPECT_EQ(control->size(), QSize(area.width() - side - 1, side));
        } else {
            // Other graphs take the page's full width and its height less 26 pixels.
            EXPECT_EQ(control->size(), QSize(area.width(), area.height() - 26));
        }
    }
    EXPECT_TRUE(roseBefore.isNull());
    ASSERT_NE(pages.WindDisplay(), nullptr);
    const WindRose &rose = pages.WindDisplay()->rose();
    EXPECT_EQ(pages.WindDisplay()->size(), QSize(area.height() - 86, area.height() - 86));
    EXPECT_FALSE(rose.Autoscale); // rebuilt from the wind page's controls
    // Autoscale off starts the rose at 10 km/h and each spin step adds 10, so the one step up
    // gives 20.
    EXPECT_EQ(rose.Def_MaxSpeed_kmh, 20);
}

TEST_F(GraphPagesTest, AResizeWhileTheHistoryIsAwaitedReplacesTheGraphsSafely) {
    auto window = ShownWindow();
    GraphPages &pages = window->graphPages();
    // Held as a QPointer to see whether the old control is still alive at each point.
    const QPointer<TGraphicSpecial> old = pages.graph(GraphField::ImageSkyCl);
    ASSERT_TRUE(old);

    // Another thread holds the history while the main thread, inside the event loop as in
    // the running program, waits for it processing events; one of those events resizes the
    // window, so the graphs are replaced in there.
    std::atomic<bool> held{false};
    // Holds the history's lock for 300 ms, long enough for the main thread to be waiting on it
    // when the resize arrives.
    std::thread holder([&held] {
        std::lock_guard<std::mutex> lock(DataStation.Lock);
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    // Without this the main thread could take the lock at once and the resize would run after the
    // wait, not inside it.
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bool aliveAfterTheWait = false;
    QEventLoop loop;
    // Runs inside the event loop, as the program's reading handling does.
    QTimer::singleShot(0, window.get(), [&] {
        // Queued before the wait, so it runs among the events PumpingLock processes while the lock
        // is held elsewhere.
        QTimer::singleShot(0, window.get(), [&window] { window->resize(1040, 740); });
        {
            // Waits for the lock while processing events, which is where the queued resize
            // rebuilds the graphs.
            PumpingLock lock(DataStation.Lock);
            aliveAfterTheWait = !old.isNull(); // a frame like this one may still be using it
        }
        loop.quit();
    });
    loop.exec();
    // The holder has released the lock by the time the loop ends; joining before the checks leaves
    // no thread running past the test.
    holder.join();
    EXPECT_TRUE(aliveAfterTheWait);
    EXPECT_NE(pages.graph(GraphField::ImageSkyCl), old.data()); // replaced all the same
    // The old control goes only once back in the event loop, after the frame that waited.
    EXPECT_TRUE(WaitFor([&] { return old.isNull(); }));         // and deleted afterwards
}

TEST_F(GraphPagesTest, ScalesAndFollowChoicesSurviveARestartThroughTheStore) {
    // Read before the first window, so the stored window's end is no later than the stored date.
    const double written = Now();
    {
        auto window = ShownWindow();
        GraphPages &pages = window->graphPages();
        TimeSeriesGraph &sky = pages.graph(GraphField::ImageSkyCl)->graph();
        sky.Tg.MinX = written - 0.25;
        sky.Tg.MaxX = written;
        sky.Tg.MinY = -30;
        sky.Tg.MaxY = 10;
        // The light graph's follow choice is stored too and must come back checked.
        Find<QCheckBox>(*Form(*window).TabSheetLight, "CheckBoxTransLight")->click();
        window->close(); // the close writes the scales
    }
    // Outside debug mode the debug graphs' scales are not written.
    double untouched = -1;
    // ImageVolts has no graph outside debug mode, so its section gets no X1.
    EXPECT_FALSE(DatabaseRegistry.read(RegSetting::ScaleX1.in(GraphicScaleSection("ImageVolts")),
                                       untouched));

    auto window = ShownWindow();
    GraphPages &pages = window->graphPages();
    const double restarted = Now();
    const TimeSeriesGraph &sky = pages.graph(GraphField::ImageSkyCl)->graph();
    // The window keeps its place relative to the present.
    EXPECT_NEAR(sky.Tg.MaxX - sky.Tg.MinX, 0.25, 1e-9);
    EXPECT_GE(sky.Tg.MaxX, written);
    EXPECT_LE(sky.Tg.MaxX, restarted + kSecond);
    EXPECT_EQ(sky.Tg.MinY, -30);
    EXPECT_EQ(sky.Tg.MaxY, 10);
    EXPECT_TRUE(pages.graph(GraphField::ImageSkyLight)->graph().Translate);
    EXPECT_TRUE(Find<QCheckBox>(*Form(*window).TabSheetLight, "CheckBoxTransLight")->isChecked());
    EXPECT_FALSE(pages.graph(GraphField::ImageTemps)->graph().Translate);
}

TEST_F(GraphPagesTest, DebugGraphsKeepTheirFollowChoiceThroughARunWithoutThem) {
    // Set directly in the store, as an earlier debug run would have left it.
    DatabaseRegistry.write(RegSetting::CheckBoxHeater, true);
    {
        auto window = ShownWindow(); // no debug marker
        // Writing the scales without a heater graph must leave the heater's stored follow choice
        // alone.
        window->graphPages().writeScales();
    }
    bool heater = false;
    ASSERT_TRUE(DatabaseRegistry.read(RegSetting::CheckBoxHeater, heater));
    EXPECT_TRUE(heater);
}

TEST_F(GraphPagesTest, FollowBoxMouseZoomAndAutoscale) {
    auto window = ShownWindow();
    // After the window is built, so the graphs are not painted from it until asked.
    FillHistory(2);
    const Form ui(*window);
    // Only the page shown paints its graphs, so the sky page is brought forward.
    ui.PageControl->setCurrentWidget(ui.TabSheetSKY);
    QApplication::processEvents();
    TGraphicSpecial *control = window->graphPages().graph(GraphField::ImageSkyCl);
    TimeSeriesGraph &g = control->graph();
    auto *follow = Find<QCheckBox>(*ui.TabSheetSKY, "CheckBoxtranslateSKY");

    // The box sets the graph's follow mode; the next painting brings the newest point in.
    follow->click();
    EXPECT_TRUE(g.Translate);
    // Moves the window three days into the past; following must bring it back to the newest point
    // at the next painting.
    g.Tg.MinX -= 3;
    g.Tg.MaxX -= 3;
    window->graphPages().repaintAfterReading();
    const double newest = DataStation.Points.back().DateSysteme;
    EXPECT_LT(g.Tg.MinX, newest);
    EXPECT_GE(g.Tg.MaxX, newest);

    // A mouse zoom ends the follow mode and unchecks the box.
    QTest::mousePress(control, Qt::LeftButton, {}, QPoint(100, 60));
    QTest::mouseMove(control, QPoint(200, 150));
    QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_FALSE(follow->isChecked());
    EXPECT_FALSE(g.Translate);

    // The autoscale button fits every point of the display range.
    Find<QToolButton>(*ui.TabSheetSKY, "SpeedButtonAustoscaleSKY")->click();
    for (const TcapteursInfos &p : DataStation.Points) {
        EXPECT_GE(p.DeltaTempDeg, g.Tg.MinY);
        EXPECT_LE(p.DeltaTempDeg, g.Tg.MaxY);
        EXPECT_GE(p.DateSysteme, g.Tg.MinX);
        EXPECT_LE(p.DateSysteme, g.Tg.MaxX);
    }
    EXPECT_LT(g.Tg.MaxY - g.Tg.MinY, 80); // tighter than the default window
}

TEST_F(GraphPagesTest, ZoomButtonsStopAtEachGraphsLimits) {
    SetDebugMarker();
    auto window = ShownWindow();
    const Form ui(*window);
    struct Buttons {
        GraphField field;
        QWidget *page;
        const char *zoomIn, *zoomOut;
        double dyMin, dyMax;
    };
    const Buttons table[] = {
        {GraphField::ImageSkyCl, ui.TabSheetSKY, "SpeedButtonZoomIn_Sky", "SpeedButtonZoomOut_Sky",
         1, 100},
        {GraphField::ImageSkyLight, ui.TabSheetLight, "SButtonLight_ZoomP", "SButtonLight_ZoomM", 1,
         10},
        {GraphField::ImageWindSpeed, ui.TabSheetWind, "SButtonZoomIN_SpeedWind",
         "SButtonZoomOut_SpeedWind", 1, 200},
        {GraphField::ImageHumidity, ui.TabSheetHumid, "SButtonRH_ZoomP", "SButtonRH_ZoomM", 1, 100},
        {GraphField::ImageTemps, ui.TabSheetTemp, "ButtonTempZoom_p", "ButtonTempZoom_m", 1, 100},
        {GraphField::ImageVolts, ui.TabSheetVoltage, "SpeedButtonZoomPlusVolts",
         "SpeedButtonZoomMoinsvolts", 0.001, 5},
        {GraphField::ImageHeater, ui.TabSheetHeater, "SpeedButtonZoom_P_Heater",
         "SpeedButtonZoom_M_Heater", 0.1, 100},
    };
    // One day divided by 8640 is ten seconds, the narrowest time window any graph is allowed.
    const double tenSeconds = 1.0 / 8640;
    for (const Buttons &b : table) {
        SCOPED_TRACE(FieldName(b.field));
        const TgraphicSetupSky &tg = window->graphPages().graph(b.field)->graph().Tg;
        // Forty clicks go past every limit; the span must stop at or just under dyMin and above
        // half of it, so the last step lands within a halving.
        for (int i = 0; i < 40; ++i)
            Find<QToolButton>(*b.page, b.zoomIn)->click();
        EXPECT_LE(tg.MaxY - tg.MinY, b.dyMin * (1 + 1e-9));
        EXPECT_GT(tg.MaxY - tg.MinY, b.dyMin / 2);
        EXPECT_LE(tg.MaxX - tg.MinX, tenSeconds * (1 + 1e-6));
        EXPECT_GT(tg.MaxX - tg.MinX, tenSeconds / 2);
        // Sixty clicks out must stop the Y span between dyMax and twice it, and the time span
        // between one and two years (365 to 730 days).
        for (int i = 0; i < 60; ++i)
            Find<QToolButton>(*b.page, b.zoomOut)->click();
        EXPECT_GE(tg.MaxY - tg.MinY, b.dyMax);
        EXPECT_LT(tg.MaxY - tg.MinY, 2 * b.dyMax);
        EXPECT_GE(tg.MaxX - tg.MinX, 365);
        EXPECT_LT(tg.MaxX - tg.MinX, 730);
    }
}

TEST_F(GraphPagesTest, ShowLastSixHoursOnEveryGraphAndFollow) {
    SetDebugMarker();
    auto window = ShownWindow();
    FillHistory(6);
    // Every graph, debug ones included, gets a six-hour (0.25 day) window ending at now and turns
    // following on.
    Form(*window).Menu_6heures->trigger();
    const double now = Now();
    for (GraphField f : kAll) {
        SCOPED_TRACE(FieldName(f));
        const TimeSeriesGraph &g = window->graphPages().graph(f)->graph();
        EXPECT_NEAR(g.Tg.MaxX - g.Tg.MinX, 0.25, 1e-9);
        EXPECT_NEAR(g.Tg.MaxX, now, 60 * kSecond);
        EXPECT_TRUE(g.Translate);
    }
    // One follow box per graph page, all checked to match.
    for (const char *box :
         {"CheckBoxtranslateSKY", "CheckBoxTransLight", "CheckBoxWindSpeedTranslate",
          "CheckBoxHumidTrans", "CheckBoxTempTranslateAuto", "CheckBoxTranslateVolts",
          "CheckBoxheater"})
        EXPECT_TRUE(Find<QCheckBox>(*Form(*window).PageControl, box)->isChecked()) << box;
}

TEST_F(GraphPagesTest, DebugPagesOnlyWithTheMarkerFile) {
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug" : "normal");
        if (debug)
            SetDebugMarker();
        // The first pass's writeScales fills the store, so the second starts from first-run
        // defaults too.
        DatabaseRegistry.DeleteKeyTree("\\GraphicScales");
        auto window = ShownWindow();
        const Form ui(*window);
        GraphPages &pages = window->graphPages();
        EXPECT_EQ(ui.PageControl->indexOf(ui.TabSheetVoltage) >= 0, debug);
        EXPECT_EQ(ui.PageControl->indexOf(ui.TabSheetHeater) >= 0, debug);
        EXPECT_EQ(pages.graph(GraphField::ImageVolts) != nullptr, debug);
        EXPECT_EQ(pages.graph(GraphField::ImageHeater) != nullptr, debug);
        // isVisibleTo judges against the sky page, so the check holds whether that page is shown
        // or not.
        EXPECT_EQ(ui.CheckBoxDisplaySkyMinusGround->isVisibleTo(ui.TabSheetSKY), debug);
        if (debug) {
            EXPECT_EQ(pages.graph(GraphField::ImageVolts)->graph().TypeData, VoltsData);
            EXPECT_EQ(pages.graph(GraphField::ImageHeater)->graph().TypeData, HeatData);
        }
        // Scales are written only for graphs that exist, so the heater's section gets X1 only in
        // debug mode.
        pages.writeScales();
        double x1 = 0;
        EXPECT_EQ(
            DatabaseRegistry.read(RegSetting::ScaleX1.in(GraphicScaleSection("ImageHeater")), x1),
            debug);
    }
}

TEST_F(GraphPagesTest, PageOptionsSetTheirGraph) {
    SetDebugMarker();
    auto window = ShownWindow();
    const Form ui(*window);
    GraphPages &pages = window->graphPages();

    ui.CheckBoxDisplaySkyMinusGround->click();
    EXPECT_EQ(pages.graph(GraphField::ImageSkyCl)->graph().TypeData, IRData);
    ui.CheckBoxDisplaySkyMinusGround->click();
    EXPECT_EQ(pages.graph(GraphField::ImageSkyCl)->graph().TypeData, IRData_Minus_Sol);

    // The heater page is shown so its graph paints and the grid change can be seen in its picture.
    ui.PageControl->setCurrentWidget(ui.TabSheetHeater);
    TimeSeriesGraph &heater = pages.graph(GraphField::ImageHeater)->graph();
    Find<QCheckBox>(*ui.TabSheetHeater, "CheckBoxheater")->click();
    EXPECT_TRUE(heater.Translate);
    const QImage withGrid = heater.picture();
    Find<QCheckBox>(*ui.TabSheetHeater, "CheckBoxGridheater")->click();
    EXPECT_FALSE(heater.BoxGrid);
    EXPECT_NE(heater.picture(), withGrid); // repainted without the grid

    // The light page's caption follows the magnitude choice.
    for (bool magnitudes : {true, false}) {
        // The caption follows SetupInfos.MagniDisplay when UpdateLightTabCaption is called.
        SetupInfos.MagniDisplay = magnitudes;
        pages.UpdateLightTabCaption();
        EXPECT_EQ(ui.PageControl->tabText(ui.PageControl->indexOf(ui.TabSheetLight)),
                  magnitudes ? QStringLiteral("Fond ciel (Magn/sec²)")
                             : QStringLiteral("Fond ciel (Log A.U)"));
    }
}

TEST_F(GraphPagesTest, WindRoseScaleControls) {
    auto window = ShownWindow();
    QWidget &page = *Form(*window).TabSheetWind;
    GraphPages &pages = window->graphPages();
    auto *autoBox = Find<QCheckBox>(page, "CheckBoxAutoscaleWind");
    auto *fixedBox = Find<QCheckBox>(page, "CheckBoxFixedScale");
    auto *spin = Find<QSpinBox>(page, "SpinEditWindMaxScale");
    auto *unit = Find<QLabel>(page, "LabelWindspeedUnit");
    // Autoscale starts on, so the fixed-scale box and the maximum spin box are disabled.
    EXPECT_FALSE(fixedBox->isEnabled());
    EXPECT_FALSE(spin->isEnabled());

    // Leaving autoscale starts the maximum at 10 km/h; three spin steps of 10 make it 40.
    autoBox->click();
    EXPECT_FALSE(pages.WindDisplay()->rose().Autoscale);
    EXPECT_EQ(pages.WindDisplay()->rose().Def_MaxSpeed_kmh, 10);
    EXPECT_TRUE(fixedBox->isEnabled());
    EXPECT_TRUE(spin->isEnabled());
    EXPECT_TRUE(unit->isEnabled());
    spin->stepBy(3);
    EXPECT_EQ(pages.WindDisplay()->rose().Def_MaxSpeed_kmh, 40);

    // A fixed scale disables the autoscale box; unchecking it enables the box again but keeps the
    // rose's scale.
    fixedBox->click();
    EXPECT_FALSE(autoBox->isEnabled());
    EXPECT_FALSE(pages.WindDisplay()->rose().Autoscale);
    fixedBox->click();
    EXPECT_TRUE(autoBox->isEnabled());
    EXPECT_FALSE(pages.WindDisplay()->rose().Autoscale); // the scale does not change
    EXPECT_EQ(pages.WindDisplay()->rose().Def_MaxSpeed_kmh, 40);

    autoBox->click();
    EXPECT_TRUE(pages.WindDisplay()->rose().Autoscale);
    EXPECT_FALSE(spin->isEnabled());
}

TEST_F(GraphPagesTest, CopyImageTakesTheGraphOfTheActivePage) {
    SetDebugMarker();
    auto window = ShownWindow();
    const Form ui(*window);
    GraphPages &pages = window->graphPages();
    struct Copy {
        QWidget *page;
        // Null: the marker text must stay on the clipboard.
        TGraphicSpecial *expected; // null: nothing copied
    };
    const Copy table[] = {
        {ui.TabSheetSKY, pages.graph(GraphField::ImageSkyCl)},
        {ui.TabSheetWind, pages.graph(GraphField::ImageWindSpeed)}, // not the rose
        {ui.TabSheetVoltage, pages.graph(GraphField::ImageVolts)},
        {ui.TabSheetHeater, nullptr},
        {ui.TabSheetInfos, nullptr},
        {ui.TabSheetDatas, nullptr},
    };
    for (const Copy &c : table) {
        SCOPED_TRACE(c.page->objectName().toStdString());
        // A text put first shows whether the copy touched the clipboard at all.
        QApplication::clipboard()->setText(QStringLiteral("marker"));
        ui.PageControl->setCurrentWidget(c.page);
        ui.Copier1->trigger();
        if (c.expected == nullptr) {
            EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("marker"));
        } else {
            const QImage copied = QApplication::clipboard()->image();
            EXPECT_EQ(copied.size(), c.expected->size());
            // Both converted to one format, so only the pixels are compared, whatever format the
            // clipboard hands back.
            EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32),
                      c.expected->graph().picture().convertToFormat(QImage::Format_RGB32));
        }
    }
}

TEST_F(GraphPagesTest, ANewReadingRepaintsTheGraphsButNotOneBeingDragged) {
    // Set only while the window is made, so this window's polling takes it and later windows do
    // not.
    setenv("BRUMACAST_POLL_SCALE", "50", 1);
    auto window = ShownWindow();
    unsetenv("BRUMACAST_POLL_SCALE");
    const Form ui(*window);
    ui.PageControl->setCurrentWidget(ui.TabSheetTemp);
    GraphPages &pages = window->graphPages();
    // Looked up at each use: a rebuild replaces the controls.
    auto picture = [&](GraphField f) { return pages.graph(f)->graph().picture(); };
    // The polling thread appends readings, so the count is read under the history's lock.
    auto stored = [] {
        std::lock_guard<std::mutex> lock(DataStation.Lock);
        return DataStation.Points.size();
    };

    const QImage tempsBefore = picture(GraphField::ImageTemps);
    const std::size_t count = stored();
    ASSERT_TRUE(WaitFor([&] { return stored() > count; }));
    // The temperature page is shown, so a new reading repaints its graph.
    ASSERT_TRUE(WaitFor([&] { return picture(GraphField::ImageTemps) != tempsBefore; }));

    // A zoom drag under way: the next readings leave that graph alone.
    TGraphicSpecial *temps = pages.graph(GraphField::ImageTemps);
    QTest::mousePress(temps, Qt::LeftButton, {}, QPoint(120, 80));
    // The press alone starts a zoom selection; while it is active, readings must leave this
    // graph's picture as it is.
    ASSERT_TRUE(temps->graph().ActiveSelZoom);
    const QImage tempsDragged = temps->graph().picture();
    const std::size_t more = stored();
    ASSERT_TRUE(WaitFor([&] { return stored() > more; }));
    // Lets any repaint posted for the reading run before the picture is compared.
    QApplication::processEvents();
    // The same control, so no rebuild replaced it during the drag.
    ASSERT_EQ(pages.graph(GraphField::ImageTemps), temps);
    EXPECT_EQ(temps->graph().picture(), tempsDragged);
    // Ends the drag, so the graph is left in no selection.
    QTest::mouseRelease(temps, Qt::LeftButton, {}, QPoint(120, 80));
}

TEST_F(GraphPagesTest, OnlyTheGraphsOfThePageShownPaint) {
    // Before the window, so the history exists when the graphs are first built.
    FillHistory(6);
    auto window = ShownWindow(); // the information page is shown
    const Form ui(*window);
    GraphPages &pages = window->graphPages();
    auto control = [&](GraphField f) { return pages.graph(f); };
    // Built at the first resize, none painted: each waits for its page.
    for (GraphField f :
         {GraphField::ImageSkyCl, GraphField::ImageTemps, GraphField::ImageWindSpeed}) {
        EXPECT_TRUE(control(f)->graph().outOfDate()) << FieldName(f);
        // The colour bits only, alpha masked off: zero means nothing painted there yet.
        EXPECT_EQ(control(f)->graph().picture().pixel(300, 100) & 0xFFFFFFu, 0u) << FieldName(f);
    }
    EXPECT_TRUE(pages.WindDisplay()->rose().outOfDate());

    // Shown, a page paints its graphs once back in the event loop (not from inside Qt's own
    // showing of the page); the others still wait.
    ui.PageControl->setCurrentWidget(ui.TabSheetTemp);
    // Showing a page does not paint at once; the painting is deferred to the event loop.
    EXPECT_TRUE(control(GraphField::ImageTemps)->graph().outOfDate());
    ASSERT_TRUE(WaitFor([&] { return !control(GraphField::ImageTemps)->graph().outOfDate(); }));
    // White at (50, 100) is the painted frame.
    EXPECT_EQ(control(GraphField::ImageTemps)->graph().picture().pixel(50, 100) & 0xFFFFFFu,
              0xFFFFFFu); // the frame
    EXPECT_TRUE(control(GraphField::ImageSkyCl)->graph().outOfDate());

    // After a reading only the page shown paints; a page shown later paints the reading too.
    const QImage temps = control(GraphField::ImageTemps)->graph().picture();
    {
        std::lock_guard<std::mutex> lock(DataStation.Lock);
        TcapteursInfos p = DataStation.Points.back();
        // A point five minutes after the newest, 3 degrees warmer; the sky-minus-ground value
        // drops by the same 3 to stay consistent.
        p.DateSysteme += 5.0 / 1440;
        p.ValueTempDeg += 3;
        p.DeltaTempDeg -= 3;
        DataStation.Points.push_back(p);
    }
    pages.repaintAfterReading();
    EXPECT_NE(control(GraphField::ImageTemps)->graph().picture(), temps);
    EXPECT_TRUE(control(GraphField::ImageSkyCl)->graph().outOfDate());
    // A graph of the same size, window, type and unit painted from the current history: the sky
    // page must show exactly this, so its deferred painting used the new reading.
    TimeSeriesGraph reference(control(GraphField::ImageSkyCl)->width(),
                              control(GraphField::ImageSkyCl)->height());
    const TimeSeriesGraph &sky = control(GraphField::ImageSkyCl)->graph();
    reference.Tg = sky.Tg;
    reference.TypeData = sky.TypeData;
    reference.unit_Str = sky.unit_Str;
    reference.Display();
    ui.PageControl->setCurrentWidget(ui.TabSheetSKY);
    ASSERT_TRUE(WaitFor([&] { return !control(GraphField::ImageSkyCl)->graph().outOfDate(); }));
    EXPECT_EQ(control(GraphField::ImageSkyCl)->graph().picture(), reference.picture());

    // A copy or a saved picture of a page not shown is brought up to date first.
    pages.repaintAfterReading();
    EXPECT_TRUE(control(GraphField::ImageTemps)->graph().outOfDate());
    // Asking for the current picture paints a page that is not shown first.
    control(GraphField::ImageTemps)->currentPicture();
    EXPECT_FALSE(control(GraphField::ImageTemps)->graph().outOfDate());
    const std::string jpeg = m_folder + "/rose.jpg";
    // Saving the rose to a file likewise paints it before writing.
    pages.WindDisplay()->rose().SaveToFile(jpeg, 90);
    EXPECT_FALSE(pages.WindDisplay()->rose().outOfDate());
    EXPECT_EQ(QImage(QString::fromStdString(jpeg)).size(), pages.WindDisplay()->size());

    // A resize with the information page shown paints none of them.
    ui.PageControl->setCurrentWidget(ui.TabSheetInfos);
    const QPointer<TGraphicSpecial> before = control(GraphField::ImageSkyCl);
    window->resize(window->width() + 40, window->height() + 30);
    ASSERT_TRUE(WaitFor([&] { return control(GraphField::ImageSkyCl) != before.data(); }));
    for (GraphField f : {GraphField::ImageSkyCl, GraphField::ImageTemps})
        EXPECT_TRUE(control(f)->graph().outOfDate()) << FieldName(f);
    EXPECT_TRUE(pages.WindDisplay()->rose().outOfDate());
}

TEST_F(GraphPagesTest, LegendFormShowsTheAnnotatedPictureAndCloses) {
    auto window = ShownWindow();
    bool shown = false;
    // Runs in the modal dialog's own event loop, started by the click below; clicking OK closes
    // the dialog and lets the click return.
    QTimer::singleShot(0, [&] {
        auto *legend = qobject_cast<TFormLegend *>(QApplication::activeModalWidget());
        ASSERT_NE(legend, nullptr);
        shown = true;
        EXPECT_EQ(legend->windowTitle(), QStringLiteral("Légende"));
        EXPECT_EQ(legend->size(), QSize(410, 460));
        EXPECT_EQ(legend->Image->geometry(), QRect(16, 5, 383, 413));
        EXPECT_EQ(legend->ButtonOK->geometry(), QRect(165, 427, 75, 25));
        legend->ButtonOK->click();
    });
    Find<QToolButton>(*Form(*window).TabSheetSKY, "ButtonLegende")->click();
    // Reached only after the dialog closed, so shown proves the lambda ran while it was open.
    EXPECT_TRUE(shown);
    const QImage picture = LegendPicture();
    EXPECT_EQ(picture.size(), QSize(383, 414));
}

} // namespace

namespace {

TEST(LegendPicture, BandNotesStandClearOfTheSampleCurve) {
    const QImage picture = LegendPicture().convertToFormat(QImage::Format_RGB32);
    const std::array<QRect, 3> bands = LegendBandRects();
    // Notes in the first two bands are black, in the third white.
    const QRgb noteColours[3] = {qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(255, 255, 255)};
    for (std::size_t b = 0; b < bands.size(); ++b) {
        SCOPED_TRACE(b);
        // In its band, only the note is drawn in (nearly, the text is smoothed) its colour.
        auto isNote = [&](QRgb c) {
            // Smoothed text pixels are near, not equal to, the note colour: against black, (40,
            // 40, 40) sums to 120 and counts, (60, 60, 60) sums to 180 and does not.
            return std::abs(qRed(c) - qRed(noteColours[b])) +
                       std::abs(qGreen(c) - qGreen(noteColours[b])) +
                       std::abs(qBlue(c) - qBlue(noteColours[b])) <
                   150;
        };
        QRect note;
        // The note's bounding box is grown from every matching pixel in the band.
        for (int y = bands[b].top(); y <= bands[b].bottom(); ++y)
            for (int x = bands[b].left(); x <= bands[b].right(); ++x)
                if (isNote(picture.pixel(x, y)))
                    note |= QRect(x, y, 1, 1);
        ASSERT_FALSE(note.isEmpty());
        int curvePixels = 0;
        // One pixel of margin around the note, so a curve touching it is counted too.
        const QRect around = note.adjusted(-1, -1, 1, 1);
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // Strongly red pixels (red over 200, green and blue under 80) are counted as the
                // sample curve's; none may lie in the margin.
                curvePixels += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        EXPECT_EQ(curvePixels, 0);
    }
}

} // namespace

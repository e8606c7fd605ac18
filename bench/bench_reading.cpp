// One reading's handling with a year of one-minute history loaded and a one-year view on every
// graph (its evaluation, its storing and the repaint after it, the sky page showing), beside
// one paint of the visible graph: target at most 1.2 times. Also shows what one step of a
// window resize costs with the information page showing and with the sky page showing.
// Interleaved, median of several rounds, thread CPU time, the real window offscreen.
//   bench_reading [--rounds=N]
#include "bench/Interleaved.h"
#include "monitor/GraphPages.h"
#include "monitor/MainForm_Sky.h"
#include "monitor/ReadingEffects.h"
#include "monitor/ReadingEvaluator.h"
#include "tests/support/TestHome.h"
#include "tests/support/WindowTestKit.h"
#include "tools/synthetic_history/SyntheticHistory.h"

#include "graphs/GraphWidgets.h"
#include "model/AutomationState.h"
#include "model/Locks.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTabWidget>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

constexpr GraphField kGraphs[] = {GraphField::ImageSkyCl, GraphField::ImageSkyLight,
                                  GraphField::ImageWindSpeed, GraphField::ImageHumidity,
                                  GraphField::ImageTemps};

// Resizes the window by one pixel, back and forth, and lets the graph pages follow within the
// step: the layout, the pages' resize and the rebuild it queues each post the next one.
void resizeStep(TMainForm_Sky &window) {
    static int delta = 1;
    window.resize(window.width() + delta, window.height());
    delta = -delta;
    for (int i = 0; i < 4; ++i)
        QApplication::sendPostedEvents();
}

} // namespace

int main(int argc, char **argv) {
    MarkMainThread();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    IsolateTestHome();
    QApplication app(argc, argv);
    const int rounds = IntArgument(argc, argv, "rounds", 15);
    StartWindowModules("reading");
    DatabaseRegistry.write(RegSetting::DateDisplay, 366.0); // a one-year view

    TMainForm_Sky window({QStringLiteral("Brumacast"), QStringLiteral("/Sim=1")});
    {
        std::lock_guard<std::mutex> lock(DataStation.Lock);
        DataStation.Points = MinuteReadings(Now() - 360, kYearOfMinutes);
    }
    window.resize(1100, 760);
    window.show();
    while (window.graphPages().graph(GraphField::ImageSkyCl) == nullptr)
        QApplication::processEvents();
    GraphPages &pages = window.graphPages();
    for (GraphField f : kGraphs)
        pages.graph(f)->graph().DoAutoScale(0); // the whole year, as the "Auto" button fits it
    QApplication::processEvents();

    auto *pageControl = window.findChild<QTabWidget *>(QStringLiteral("PageControl"));
    QWidget *skyPage = window.findChild<QWidget *>(QStringLiteral("TabSheetSKY"));
    QWidget *infoPage = window.findChild<QWidget *>(QStringLiteral("TabSheetInfos"));
    // A page shown paints its graphs once back in the event loop: outside the timings.
    auto show = [&](QWidget *page) {
        pageControl->setCurrentWidget(page);
        for (int i = 0; i < 4; ++i)
            QApplication::sendPostedEvents();
    };
    ReadingEvaluator evaluator(1); // every reading is stored
    TcapteursInfos reading;
    {
        std::lock_guard<std::mutex> lock(DataStation.Lock);
        reading = DataStation.Points.back();
    }
    const std::vector<BenchCase> cases = {
        {"one reading: evaluate, store, repaint",
         [&] {
             reading.DateSysteme = Now();
             const ReadingOutcome outcome = evaluator.evaluate(
                 reading, SetupInfos, ReadHistoryTail(), ClarityIIData, ClarityData);
             CarryOutReading(outcome, reading);
             pages.repaintAfterReading();
         },
         [&] { show(skyPage); }},
        {"one paint of the visible sky graph",
         [&] { pages.graph(GraphField::ImageSkyCl)->Display(); }, [&] { show(skyPage); }},
        {"one resize step, information page showing", [&] { resizeStep(window); },
         [&] { show(infoPage); }},
        {"one resize step, sky page showing", [&] { resizeStep(window); }, [&] { show(skyPage); }},
    };
    std::printf("bench_reading: %zu points, one-year view, window %dx%d, thread CPU time\n",
                static_cast<std::size_t>(kYearOfMinutes), window.width(), window.height());
    const std::vector<double> ms = InterleavedMedians(cases, rounds);
    ReportRatio("one reading / one visible graph paint", ms[0] / ms[1], 1.2);
    std::printf("resize step / one visible graph paint: information page %.2f, sky page %.2f\n",
                ms[2] / ms[1], ms[3] / ms[1]);
    return 0;
}

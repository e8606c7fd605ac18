// Runs the monitor window in simulation mode until it has stored a given number of readings,
// then shows each graph page in turn, fits its graph as the "Auto" button does, and takes a
// screenshot of the whole screen with ImageMagick's import (run it under Xvfb); then the data
// table and the statistics of the stored period.
//   pageshots <output folder> [readings] [--lang fr|en] [--size WIDTHxHEIGHT]
// The window opens at 1100 x 760 unless --size says otherwise (852x596 is its own default).
// Set BRUMACAST_POLL_SCALE to shorten the polling periods, and put "debug.txt" in the logs
// folder for the debug pages.
#include "monitor/GraphPages.h"
#include "monitor/InterfaceLanguage.h"
#include "monitor/MainForm_Sky.h"
#include "monitor/ProgramModules.h"
#include "tools/ScreenShots.h"

#include "model/Locks.h"
#include "model/Records.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::size_t storedReadings() {
    std::lock_guard<std::mutex> lock(DataStation.Lock);
    return DataStation.Points.size();
}

} // namespace

int main(int argc, char *argv[]) {
    MarkMainThread();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brumacast"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: pageshots <output folder> [readings] [--lang fr|en] "
                             "[--size WIDTHxHEIGHT]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    std::size_t wanted = 60;
    QString language;
    QSize size(1100, 760);
    for (int i = 2; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QStringLiteral("--lang") && i + 1 < argc) {
            language = QString::fromLocal8Bit(argv[++i]);
        } else if (argument == QStringLiteral("--size") && i + 1 < argc) {
            const QStringList wh = QString::fromLocal8Bit(argv[++i]).split(QLatin1Char('x'));
            if (wh.size() == 2)
                size = QSize(wh[0].toInt(), wh[1].toInt());
        } else {
            wanted = std::strtoul(argv[i], nullptr, 10);
        }
    }
    ProgramModules modules;
    SetTranslationFolder(QStringLiteral(BRUMACAST_BINARY_DIR));

    TMainForm_Sky window({QStringLiteral("Brumacast"), QStringLiteral("/Sim=1")});
    if (language == QStringLiteral("fr"))
        window.SetLanguage_French();
    else if (language == QStringLiteral("en"))
        window.SetLanguage_English();
    window.resize(size);
    window.move(0, 0);
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (storedReadings() < wanted) {
        if (waited.elapsed() > 30 * 60 * 1000) {
            std::fprintf(stderr, "only %zu readings after 30 minutes\n", storedReadings());
            return 1;
        }
        settle(200);
    }
    std::printf("%zu readings stored\n", storedReadings());

    auto *pages = window.findChild<QTabWidget *>(QStringLiteral("PageControl"));
    struct Shot {
        const char *page;
        const char *autoscale;
        const char *file;
    };
    const Shot shots[] = {
        {"TabSheetSKY", "SpeedButtonAustoscaleSKY", "sky"},
        {"TabSheetLight", "SpeedButtonLigthAutoScale", "light"},
        {"TabSheetWind", "SButtonZoomAuto_SpeedWind", "wind"},
        {"TabSheetHumid", "SButtonRH_autoscale", "humidity"},
        {"TabSheetTemp", "ButtonTempAutoscale", "temperature"},
        {"TabSheetVoltage", "SpeedButtonZoomVolts", "volts"},
        {"TabSheetHeater", "SpeedButtonAutoScaleHeater", "heater"},
    };
    bool ok = true;
    for (const Shot &s : shots) {
        auto *page = window.findChild<QWidget *>(QString::fromLatin1(s.page));
        if (page == nullptr || pages->indexOf(page) < 0)
            continue; // the debug pages need "debug.txt"
        pages->setCurrentWidget(page);
        settle(300);
        // As it opens (the stored or default window), then fitted as "Auto" does.
        ok = shoot(folder + QStringLiteral("/%1_open.png").arg(QString::fromLatin1(s.file)),
                   window.frameGeometry()) &&
             ok;
        if (auto *button = page->findChild<QAbstractButton *>(QString::fromLatin1(s.autoscale)))
            button->click();
        settle(300);
        ok = shoot(folder + QStringLiteral("/%1.png").arg(QString::fromLatin1(s.file)),
                   window.frameGeometry()) &&
             ok;
    }
    // The data table as it opens, and the statistics of the calendars' period.
    if (auto *table = window.findChild<QWidget *>(QStringLiteral("TabSheetDatas"))) {
        pages->setCurrentWidget(table);
        settle(300);
        ok = shoot(folder + QStringLiteral("/table.png"), window.frameGeometry()) && ok;
    }
    if (auto *stats = window.findChild<QWidget *>(QStringLiteral("TabSheetStats"))) {
        pages->setCurrentWidget(stats);
        if (auto *compute = stats->findChild<QAbstractButton *>(QStringLiteral("ButtonSatCompute")))
            compute->click();
        settle(300);
        ok = shoot(folder + QStringLiteral("/statistics.png"), window.frameGeometry()) && ok;
    }
    // The sky graph's legend, as its button shows it.
    if (auto *legend = window.findChild<QAbstractButton *>(QStringLiteral("ButtonLegende"))) {
        pages->setCurrentWidget(window.findChild<QWidget *>(QStringLiteral("TabSheetSKY")));
        QTimer::singleShot(500, [&] {
            ok = shoot(folder + QStringLiteral("/legend.png")) && ok;
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
        legend->click();
    }
    window.close();
    return ok ? 0 : 1;
}

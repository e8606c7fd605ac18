// The information page in the smallest window, 852 x 596: with the desktop's default font
// every value and its caption show whole, side by side and without scrolling; with larger
// text the page scrolls instead of widening the window. The countdowns change their texts
// without laying the window out again.
#include "monitor/MainForm_Sky.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/WindowTestKit.h"

#include "model/Records.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const QSize kSmallestWindow(852, 596);

// Each caption with the value that stands right of it (or below it, in the poll groups).
const std::pair<const char *, const char *> kCaptionsAndValues[] = {
    {"Panel1", "StaticTextTempSF"},
    {"Panel2", "PanelTempWindChill"},
    {"Panel3", "StaticTextRainTempSF"},
    {"Panel4", "StaticTextIRCANTemp"},
    {"Panel5", "StaticTextSkyTempSF"},
    {"Panel6", "Panel_WeatherSF"},
    {"Panel7", "StaticTextHumidSF"},
    {"Panel8", "PanelHumidity"},
    {"Panel9", "StaticTextDewpointSF"},
    {"Panel10", "Panel_RainSF"},
    {"Panel11", "PanelAbriDome"},
    {"Panel12", "StaticTextDirWindSFG"},
    {"Panel13", "StaticTextSpeedWindSFG"},
    {"Panel14", "PanelWIND"},
    {"Panel15", "PanelPower"},
    {"Panel16", "StaticTextPowerVolts"},
    {"Panel17", "StaticTextLightSF"},
    {"Panel18", "StaticTextMag"},
    {"Panel19", "PanelSkyBgd"},
    {"Label10", "LabelInterValMes"},
    {"Label11", "LabelDateRemaining"},
    {"Label12", "LabelLastDateMeasurments"},
    {"Label13", "LabelInterValMesLight"},
    {"Label14", "LabelDateRemainingLight"},
    {"Label15", "LabelLastDateMeasurmentslight"},
    {"Panel21", "PanelRS232Stat"},
};

template <typename T = QWidget> T *Find(const QWidget &root, const char *name) {
    T *widget = root.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// The widget's rectangle in the coordinates of `base`.
QRect RectIn(const QWidget *widget, const QWidget *base) {
    return QRect(widget->mapTo(base, QPoint(0, 0)), widget->size());
}

// True when the label shows its whole text.
bool ShowsWholeText(const QLabel &label) {
    if (label.wordWrap())
        return label.heightForWidth(label.width()) <= label.height();
    const QRect inside = label.contentsRect();
    return label.fontMetrics().horizontalAdvance(label.text()) <= inside.width() &&
           label.fontMetrics().height() <= inside.height();
}

void Settle(QWidget &window) {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        window.layout()->activate();
    }
}

class InfoPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartWindowModules("infopage");
        setenv("BRUMACAST_POLL_SCALE", "50", 1);
        UseFreshSettings();
        // The longest texts the page shows: the drying note and the relay's state.
        SetupInfos.SetupInfos_HW.RainCleanEnabled = {true, false, true};
        SetupInfos.SetupInfos_HW.RoofSwitchActive = {true, false, true};
        LightPrevDate = Now() - 2.0 / 24; // the simulation measures no light
    }
    void TearDown() override {
        LightPrevDate = 0;
        unsetenv("BRUMACAST_POLL_SCALE");
        QApplication::setFont(m_font);
    }
    static QStringList Sim() { return {QStringLiteral("Brumacast"), QStringLiteral("/Sim=1")}; }

    const QFont m_font = QApplication::font();
};

TEST_F(InfoPageTest, FitsTheSmallestWindowWithEveryValueBesideItsCaption) {
    // With the default font, the smallest window shows the whole page; with text at 125 %
    // (a 1366 x 768 or 1280 x 720 laptop screen set so), a window of 1024 x 596 still takes
    // it, scrolled.
    struct Case {
        double textScale;
        QSize windowSize;
        bool fitsWithoutScrolling;
    };
    for (const Case c : {Case{1.0, kSmallestWindow, true}, Case{1.25, QSize(1024, 596), false}}) {
        SCOPED_TRACE(c.textScale);
        QFont font = m_font;
        font.setPointSizeF(m_font.pointSizeF() * c.textScale);
        QApplication::setFont(font);

        TMainForm_Sky window(Sim());
        window.show();
        ASSERT_TRUE(WaitFor([&] {
            return Find<QLabel>(window, "StaticTextTempSF")->text() != QStringLiteral("???") &&
                   Find<QLabel>(window, "LabelLastDateMeasurmentslight")->text() !=
                       QStringLiteral("???") &&
                   !Find<QLabel>(window, "LabelDefrost")->text().isEmpty();
        }));
        window.TimerMain.stop();
        window.TimerLight.stop();

        window.resize(c.windowSize);
        Settle(window);
        EXPECT_EQ(window.size(), c.windowSize);
        EXPECT_LE(window.minimumSizeHint().width(), c.windowSize.width());
        EXPECT_LE(window.minimumSizeHint().height(), c.windowSize.height());

        auto *scroll = Find<QScrollArea>(window, "InfosScroll");
        ASSERT_NE(scroll, nullptr);
        const QWidget *page = scroll->widget();
        const QRect seen(page->mapFrom(scroll->viewport(), QPoint(0, 0)),
                         scroll->viewport()->size());
        for (const auto &[captionName, valueName] : kCaptionsAndValues) {
            SCOPED_TRACE(std::string(captionName) + " / " + valueName);
            // On the page itself: the statistics page has a Label14 and a Label15 of its own.
            auto *caption = Find<QLabel>(*page, captionName);
            auto *value = Find<QLabel>(*page, valueName);
            ASSERT_TRUE(caption->isVisible() && value->isVisible());
            EXPECT_TRUE(ShowsWholeText(*caption)) << caption->text().toStdString();
            EXPECT_TRUE(ShowsWholeText(*value)) << value->text().toStdString();
            EXPECT_FALSE(RectIn(caption, page).intersects(RectIn(value, page)));
            if (c.fitsWithoutScrolling) {
                EXPECT_TRUE(seen.contains(RectIn(caption, page)));
                EXPECT_TRUE(seen.contains(RectIn(value, page)));
            }
        }
        EXPECT_TRUE(ShowsWholeText(*Find<QLabel>(window, "LabelDefrost")));

        // Nothing on the page covers anything else.
        std::vector<QWidget *> shown;
        for (QWidget *w : page->findChildren<QWidget *>())
            if (w->isVisible() && (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)))
                shown.push_back(w);
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(RectIn(shown[i], page).intersects(RectIn(shown[j], page)))
                    << shown[i]->objectName().toStdString() << " and "
                    << shown[j]->objectName().toStdString();
    }
}

// Counts the layout requests of every widget of the window.
class LayoutRequests final : public QObject {
public:
    explicit LayoutRequests(QWidget &window)
        : m_window(window) {
        QApplication::instance()->installEventFilter(this);
    }
    ~LayoutRequests() override { QApplication::instance()->removeEventFilter(this); }
    int count = 0;

private:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::LayoutRequest && watched->isWidgetType() &&
            (watched == &m_window || m_window.isAncestorOf(static_cast<QWidget *>(watched))))
            ++count;
        return false;
    }
    QWidget &m_window;
};

TEST_F(InfoPageTest, CountdownsChangeTheirTextsWithoutLayingTheWindowOut) {
    // The light countdown changes at every tick; no weather poll comes to change the values.
    SetupInfos.InterValQuickPoolSec = 100000;
    SetupInfos.InterValLightPoolSec = 59;
    TMainForm_Sky window(Sim());
    window.show();
    ASSERT_TRUE(WaitFor([&] { return window.TimerMain.isActive(); }));
    CapteursInfos.DateSysteme = Now() - 30.0 / 86400; // the weather age counts each second
    auto *remaining = Find<QLabel>(window, "LabelDateRemainingLight");
    auto *age = Find<QLabel>(window, "LabelLastDateMeasurments");
    ASSERT_TRUE(WaitFor([&] { return age->text() != QStringLiteral("???"); }));
    Settle(window);

    LayoutRequests requests(window);
    for (QLabel *label : {remaining, age, remaining, age}) {
        const QString before = label->text();
        ASSERT_TRUE(WaitFor([&] { return label->text() != before; }));
    }
    QApplication::processEvents();
    EXPECT_EQ(requests.count, 0);
    EXPECT_TRUE(ShowsWholeText(*age)) << age->text().toStdString();
}

// Every page's tab shows its whole caption in the smallest window, in French as in English: none
// is cut short behind the tab bar's scroll arrows.
TEST_F(InfoPageTest, EveryPageCaptionShowsWholeInTheSmallestWindow) {
    for (const std::int32_t language : {1036, 1033}) {
        SCOPED_TRACE(language);
        DatabaseRegistry.write(RegSetting::CurrentLang, language);
        TMainForm_Sky window(Sim());
        window.TimerMain.stop();
        window.TimerLight.stop();
        window.resize(kSmallestWindow);
        window.show();
        Settle(window);
        ASSERT_EQ(window.size(), kSmallestWindow);
        const QTabBar *bar = Find<QTabWidget>(window, "PageControl")->tabBar();
        ASSERT_GE(bar->count(), 8);
        for (int i = 0; i < bar->count(); ++i)
            EXPECT_LT(bar->tabRect(i).right(), bar->width()) << bar->tabText(i).toStdString();
    }
}

} // namespace

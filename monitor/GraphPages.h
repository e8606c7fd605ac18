// The graph pages of the main window: the graphs and the wind rose built at the size of their
// pages at every resize once start-up is done, their page controls, the "Graphiques" menu, and
// the scales and follow choices kept in the settings store.
#pragma once

#include <QObject>
#include <QPointer>

#include "model/Records.h"

#include <array>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QLayout;
class QMainWindow;
class QSpinBox;
class QStackedWidget;
class QWidget;
class TGraphicSpecial;
class TimeSeriesGraph;
class TWindDisplay;
class WindRose;
namespace Ui {
class TMainForm_Sky;
}

// The window's time-series graph fields, in the order the close writes their scales.
enum class GraphField {
    ImageSkyCl,
    ImageSkyLight,
    ImageWindSpeed,
    ImageHumidity,
    ImageTemps,
    ImageVolts,
    ImageHeater
};

class GraphPages final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GraphPages)

public:
    // Puts the page controls on the window's graph pages and wires them and the "Graphiques"
    // menu; the graphs themselves are made at the first resize once FormReady is set. The
    // window keeps this object and destroys it before its form.
    GraphPages(Ui::TMainForm_Sky &form, QMainWindow &window);
    ~GraphPages() override;

    // The size label, then (once start-up is done) every graph and the rose made anew at the
    // size of its page, each graph keeping its window and choices.
    void FormResize();
    // Repaints after a stored reading: the graphs and the rose (a graph being dragged skips
    // it). Any error comes back as "Plot Error -> " + its message.
    void repaintAfterReading();
    // Repaints the time-series graphs (after a change of settings).
    void repaintGraphs();
    // Writes the scales of the graphs that exist (the debug ones in debug mode only) and the
    // seven follow choices in one update of the settings file; empty when written, else why not.
    std::string writeScales();
    // The light page's caption for the magnitude choice of SetupInfos.
    void UpdateLightTabCaption();
    // The controls built here and the light page's caption in the interface's language.
    void retranslate();
    // Shows the last Days days on every graph and makes them follow new data.
    void ShowLastDays(double Days);

    // The fields as they stand (null before the first build, and for the debug graphs
    // outside debug mode).
    TGraphicSpecial *graph(GraphField field) const;
    TWindDisplay *WindDisplay() const;
    // The wind page's scale choices (the published rose uses them too).
    bool windAutoscale() const;
    int windMaxScale() const;
    bool skyMinusGround() const;

    // Sets up a graph painted elsewhere (a published image) as the field's graph stands at
    // this moment: its quantity, unit, window, grid, follow and median choices; before the
    // first build, as the first build will set it up.
    void setUpCopy(GraphField field, TimeSeriesGraph &copy) const;
    // The same for the wind rose: the page's scale choices, the gusts shown.
    void setUpRose(WindRose &rose) const;

private:
    struct Slot;

    bool eventFilter(QObject *watched, QEvent *event) override;
    // Runs FormResize once back in the event loop, however many resizes came meanwhile.
    void scheduleResize();
    void buildPages();
    QFrame *addBottomPanel(QWidget *page, const char *name, int height);
    void addSeriesControls(Slot &slot, QWidget *panel, QLayout *layout);
    void rebuildSeries(Slot &slot, QWidget *parent, int width, int height);
    void rebuildRose(QWidget *page);
    // The window and follow choice stored for the graph (its first build reads them).
    void readStoredView(const Slot &slot, TgraphicSetupSky &tg, bool &follow) const;
    // Every graph and the rose made anew at the size of their pages.
    void rebuildAll();
    // Hides a control replaced by a rebuild and deletes it once nothing can be using it.
    void retire(QWidget *control);
    void deleteRetired();
    Slot &slot(GraphField field) const;
    void copyActivePage();
    void showLegend();
    void applyRoseScale();
    void windAutoscaleClicked();
    void windFixedScaleClicked();
    // Sets a text property of a control built here, in the interface's language, and keeps it
    // for retranslate().
    void keepText(QWidget *control, const char *property, const char *french);

    Ui::TMainForm_Sky &ui;
    QMainWindow &m_window;
    QStackedWidget *m_stack = nullptr;
    std::array<Slot *, 7> m_slots{};
    QPointer<TWindDisplay> m_rose;
    QWidget *PanelWnd = nullptr;
    QWidget *PanelWindTime = nullptr;
    QFrame *PanelBottomWind = nullptr;
    QCheckBox *CheckBoxAutoscaleWind = nullptr;
    QCheckBox *CheckBoxFixedScale = nullptr;
    QSpinBox *SpinEditWindMaxScale = nullptr;
    QLabel *LabelWindspeedUnit = nullptr;
    QCheckBox *CheckBoxWindlast31Points = nullptr;
    bool m_followsLoaded = false;
    std::vector<QPointer<QWidget>> m_retired;
    bool m_deleteQueued = false;
    // A rebuild is running; a resize seen meanwhile (from events processed while a graph
    // waits for the history) asks for another one after it instead of nesting.
    bool m_rebuilding = false;
    bool m_resizeQueued = false;
    bool m_rebuildAgain = false;
    struct KeptText {
        QPointer<QWidget> control;
        const char *property;
        const char *french;
    };
    std::vector<KeptText> m_texts;
};

/*
 * Builds and drives the main form's graph pages: seven time-series graphs described by kSeries,
 * plus the wind rose. The constructor adds each page's bottom panel of controls and watches the
 * window and the tab widget's page stack for resizes. A stack resize queues FormResize, which
 * rebuilds every graph control at its new size. A rebuilt control takes its view from the control
 * it replaces or, on the first build, from the stored scale. Replaced controls are hidden and
 * deleted later, once no painting is waiting. The globals FormReady and DebugMode decide whether a
 * rebuild happens and whether the volts and heater pages take part. Texts are kept so they can be
 * retranslated.
 */
#include "monitor/GraphPages.h"

#include "monitor/GraphScaleStore.h"
#include "monitor/LegendForm.h"
#include "ui_MainForm_Sky.h"

#include "graphs/GraphWidgets.h"
#include "model/Errors.h"
#include "model/Locks.h"
#include "model/NumberText.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <string>

namespace {

// Height of each plain page's bottom panel of controls. The wind page's panel is taller, because
// it holds two group boxes.
constexpr int kPanelHeight = 26;
constexpr int kWindPanelHeight = 86;
// TDateTime counts in days, so 1/8640 of a day is 10 seconds. It is the smallest horizontal span
// Zoom + gives.
constexpr double kTenSeconds = 1.0 / 8640;

// One time-series graph: its field, page controls, zoom limits, quantity and default range.
struct SeriesSpec {
    GraphField field;
    std::string_view key;
    const TRegSetting<bool> *followSetting;
    const char *followBox;
    const char *gridBox; // none on the wind page
    const char *zoomOut;
    // The largest spans Zoom - may reach: 365 days across, and a vertical span that depends on the
    // graph.
    double dxMax, dyMax;
    const char *zoomIn;
    // The smallest spans Zoom + may reach.
    double dxMin, dyMin;
    const char *autoscale;
    TTypeDataGraph type;
    const char *unit;
    // The vertical range passed to LoadGraphScale with a graph's stored key.
    double minY, maxY;
    // Graphs that are built, painted and saved only in debug mode.
    bool debugOnly;
};

// Entry i must describe the GraphField whose value is i. The constructor pairs m_slots[i] with
// kSeries[i], and slot() indexes m_slots by the enum value.
const SeriesSpec kSeries[7] = {
    {GraphField::ImageSkyCl, RegGraphKey::ImageSkyCl, &RegSetting::CheckBoxtranslateSKY,
     "CheckBoxtranslateSKY", "CheckBoxGridSKY", "SpeedButtonZoomOut_Sky", 365, 100,
     "SpeedButtonZoomIn_Sky", kTenSeconds, 1, "SpeedButtonAustoscaleSKY", IRData_Minus_Sol, "°",
     -50, 30, false},
    {GraphField::ImageSkyLight, RegGraphKey::ImageSkyLight, &RegSetting::CheckBoxTransLight,
     "CheckBoxTransLight", "CheckBoxGridLight", "SButtonLight_ZoomM", 365, 10, "SButtonLight_ZoomP",
     kTenSeconds, 1, "SpeedButtonLigthAutoScale", Lighdata, "", -3, 6, false},
    {GraphField::ImageWindSpeed, RegGraphKey::ImageWindSpeed,
     &RegSetting::CheckBoxWindSpeedTranslate, "CheckBoxWindSpeedTranslate", nullptr,
     "SButtonZoomOut_SpeedWind", 365, 200, "SButtonZoomIN_SpeedWind", kTenSeconds, 1,
     "SButtonZoomAuto_SpeedWind", WinData, "", 0, 100, false},
    {GraphField::ImageHumidity, RegGraphKey::ImageHumidity, &RegSetting::CheckBoxHumidTrans,
     "CheckBoxHumidTrans", "CheckBoxGridHumid", "SButtonRH_ZoomM", 365, 100, "SButtonRH_ZoomP",
     kTenSeconds, 1, "SButtonRH_autoscale", MoistureData, "%%", 0, 100, false},
    {GraphField::ImageTemps, RegGraphKey::ImageTemps, &RegSetting::CheckBoxTempTranslateAuto,
     "CheckBoxTempTranslateAuto", "CheckBoxTempGrid", "ButtonTempZoom_m", 365, 100,
     "ButtonTempZoom_p", kTenSeconds, 1, "ButtonTempAutoscale", TempData, "°C", -10, 40, false},
    {GraphField::ImageVolts, RegGraphKey::ImageVolts, &RegSetting::CheckBoxTranslateVolts,
     "CheckBoxTranslateVolts", "CheckBoxgrid_Volts", "SpeedButtonZoomMoinsvolts", 365, 5,
     "SpeedButtonZoomPlusVolts", kTenSeconds, 0.001, "SpeedButtonZoomVolts", VoltsData, "V", 0, 5,
     true},
    {GraphField::ImageHeater, RegGraphKey::ImageHeater, &RegSetting::CheckBoxHeater,
     "CheckBoxheater", "CheckBoxGridheater", "SpeedButtonZoom_M_Heater", 365, 100,
     "SpeedButtonZoom_P_Heater", kTenSeconds, 0.1, "SpeedButtonAutoScaleHeater", HeatData, "", 0, 5,
     true},
};

// The quantity a graph plots: the sky graph with or without the ground.
TTypeDataGraph PlottedType(const SeriesSpec &spec, bool skyMinusGround) {
    // The sky graph plots raw sky readings unless sky minus ground is chosen. Every other graph
    // plots its spec's type.
    return spec.field == GraphField::ImageSkyCl && !skyMinusGround ? IRData : spec.type;
}

QString qs(const char *text) {
    return QString::fromUtf8(text);
}

// The wind page's spin edit takes its value from its arrows only.
class TSpinEditNoTyping final : public QSpinBox {
public:
    explicit TSpinEditNoTyping(QWidget *parent)
        : QSpinBox(parent) {
        // With the line edit read-only, the value can change only through the arrows, in steps of
        // the spin box's single step.
        lineEdit()->setReadOnly(true);
    }
};

QToolButton *speedButton(QWidget *parent, QLayout *layout, const char *name, const char *text,
                         const char *hint) {
    auto *button = new QToolButton(parent);
    button->setObjectName(qs(name));
    button->setText(qs(text));
    button->setToolTip(qs(hint));
    button->setAutoRaise(false);
    layout->addWidget(button);
    return button;
}

QCheckBox *checkBox(QWidget *parent, QLayout *layout, const char *name, const char *text,
                    bool checked) {
    auto *box = new QCheckBox(qs(text), parent);
    box->setObjectName(qs(name));
    box->setChecked(checked);
    layout->addWidget(box);
    return box;
}

// A row layout with the same tight margins the sky panel gets, for the plain pages' panels.
QHBoxLayout *tightRow(QWidget *panel) {
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(3, 1, 3, 1);
    row->setSpacing(6);
    return row;
}

} // namespace

// The run-time state of one graph. The page and panel are fixed when the pages are built. control
// is a QPointer, so it reads as null once the widget is deleted.
struct GraphPages::Slot {
    explicit Slot(const SeriesSpec &s)
        : spec(s) {}

    const SeriesSpec &spec;
    QWidget *page = nullptr;
    QWidget *panel = nullptr; // the bottom panel whose height the graph leaves free
    QCheckBox *follow = nullptr;
    QCheckBox *grid = nullptr;
    QPointer<TGraphicSpecial> control;
};

GraphPages::GraphPages(Ui::TMainForm_Sky &form, QMainWindow &window)
    : ui(form)
    , m_window(window) {
    // The slots are owned here and deleted in the destructor.
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        m_slots[i] = new Slot(kSeries[i]);
    buildPages();
    // The tab widget's internal stacked widget, found as a direct child. When none is found, there
    // are no stack-driven rebuilds, and rebuildAll sizes nothing from it.
    m_stack = ui.PageControl->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // The pages are sized by the tab widget's stack, after the window's layout has run: the
    // graphs follow the stack's resizes (the first one comes when the window is shown).
    if (m_stack != nullptr)
        m_stack->installEventFilter(this);
    // Resizes of the window only update the size label.
    m_window.installEventFilter(this);

    // The day fractions: 1/24 of a day is one hour and 0.25 is six hours.
    connect(ui.Menu_heure, &QAction::triggered, this, [this] { ShowLastDays(1.0 / 24); });
    connect(ui.Menu_6heures, &QAction::triggered, this, [this] { ShowLastDays(0.25); });
    connect(ui.Menu_24heures, &QAction::triggered, this, [this] { ShowLastDays(1); });
    connect(ui.N3jours, &QAction::triggered, this, [this] { ShowLastDays(3); });
    connect(ui.Menu_semaine, &QAction::triggered, this, [this] { ShowLastDays(7); });
    connect(ui.mois1, &QAction::triggered, this, [this] { ShowLastDays(31); });
    connect(ui.Copier1, &QAction::triggered, this, &GraphPages::copyActivePage);
}

// The event filters are removed before the slots they use are deleted.
GraphPages::~GraphPages() {
    if (m_stack != nullptr)
        m_stack->removeEventFilter(this);
    m_window.removeEventFilter(this);
    for (Slot *s : m_slots)
        delete s;
}

GraphPages::Slot &GraphPages::slot(GraphField field) const {
    return *m_slots[static_cast<std::size_t>(field)];
}

TGraphicSpecial *GraphPages::graph(GraphField field) const {
    return slot(field).control.data();
}

TWindDisplay *GraphPages::WindDisplay() const {
    return m_rose.data();
}

QFrame *GraphPages::addBottomPanel(QWidget *page, const char *name, int height) {
    // A stretch above keeps the fixed-height panel at the page's bottom. The graph is not in this
    // layout: rebuildSeries places it with setGeometry over the space above the panel.
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    auto *panel = new QFrame(page);
    panel->setObjectName(qs(name));
    panel->setFrameShape(QFrame::Panel);
    panel->setFixedHeight(height);
    column->addWidget(panel);
    return panel;
}

void GraphPages::addSeriesControls(Slot &s, QWidget *panel, QLayout *layout) {
    const SeriesSpec &spec = s.spec;
    QToolButton *out = speedButton(panel, layout, spec.zoomOut, "Zoom -", "");
    QToolButton *in = speedButton(panel, layout, spec.zoomIn, "Zoom +", "");
    QToolButton *fit = speedButton(panel, layout, spec.autoscale, "", "");
    // keepText sets each text now and records it so that retranslate can set it again.
    keepText(out, "toolTip", QT_TRANSLATE_NOOP("GraphPages", "Zoom arrière"));
    keepText(in, "toolTip", QT_TRANSLATE_NOOP("GraphPages", "Zoom avant"));
    keepText(fit, "text", QT_TRANSLATE_NOOP("GraphPages", "Auto"));
    keepText(fit, "toolTip", QT_TRANSLATE_NOOP("GraphPages", "Echelle auto"));
    s.follow = checkBox(panel, layout, spec.followBox, "", false);
    keepText(s.follow, "text", QT_TRANSLATE_NOOP("GraphPages", "Translater automatiquement"));
    if (spec.gridBox != nullptr) {
        s.grid = checkBox(panel, layout, spec.gridBox, "", true);
        keepText(s.grid, "text", QT_TRANSLATE_NOOP("GraphPages", "Grille"));
    }

    const GraphField field = spec.field;
    // The lambdas capture the field, not the control, because every rebuild replaces the control.
    // Each click looks the graph up again, and a click before the first build does nothing.
    connect(out, &QToolButton::clicked, this, [this, field] {
        if (TGraphicSpecial *g = graph(field))
            g->graph().Zoom_Moins(slot(field).spec.dxMax, slot(field).spec.dyMax);
    });
    connect(in, &QToolButton::clicked, this, [this, field] {
        if (TGraphicSpecial *g = graph(field))
            g->graph().Zoom_Plus(slot(field).spec.dxMin, slot(field).spec.dyMin);
    });
    connect(fit, &QToolButton::clicked, this, [this, field] {
        if (TGraphicSpecial *g = graph(field))
            g->graph().DoAutoScale(0);
    });
    // Programmatic changes count too: the end of a mouse zoom unchecks the box, which stops
    // the graph following, as a click would.
    connect(s.follow, &QCheckBox::toggled, this, [this, field](bool checked) {
        if (TGraphicSpecial *g = graph(field))
            g->graph().Translate = checked;
    });
    if (s.grid != nullptr)
        connect(s.grid, &QCheckBox::toggled, this, [this, field](bool checked) {
            if (TGraphicSpecial *g = graph(field)) {
                g->graph().BoxGrid = checked;
                g->Display();
            }
        });
}

void GraphPages::buildPages() {
    // Sky page: its bottom panel comes with the form; the graph covers the rest of the page.
    QWidget *sky = ui.TabSheetSKY;
    if (QLayout *layout = sky->layout()) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    ui.PanelCLOUDs->setFixedHeight(kPanelHeight);
    auto *clouds = qobject_cast<QBoxLayout *>(ui.PanelCLOUDs->layout());
    clouds->setContentsMargins(3, 1, 3, 1);
    clouds->setSpacing(6);
    {
        Slot &s = slot(GraphField::ImageSkyCl);
        s.page = sky;
        s.panel = ui.PanelCLOUDs;
        // The controls go before the sky-minus-ground box of the form.
        auto *row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        addSeriesControls(s, ui.PanelCLOUDs, row);
        // Inserting at position 0 puts the zoom and follow controls before the widgets the form
        // already had in the panel.
        clouds->insertLayout(0, row);
        auto *legend = new QToolButton(ui.PanelCLOUDs);
        legend->setObjectName(QStringLiteral("ButtonLegende"));
        keepText(legend, "text", QT_TRANSLATE_NOOP("GraphPages", "Légende"));
        clouds->addWidget(legend);
        clouds->addStretch(1);
        connect(legend, &QToolButton::clicked, this, &GraphPages::showLegend);
        // The live control switches at once. A rebuild reads the same box through
        // skyMinusGround(), so the choice survives it.
        connect(ui.CheckBoxDisplaySkyMinusGround, &QCheckBox::toggled, this, [this](bool on) {
            if (TGraphicSpecial *g = graph(GraphField::ImageSkyCl)) {
                g->graph().TypeData = on ? IRData_Minus_Sol : IRData;
                g->Display();
            }
        });
    }

    struct Plain {
        GraphField field;
        QWidget *page;
        const char *panel;
    };
    // The five pages built the same way: each gets its own bottom panel with the series controls
    // and a stretch.
    const Plain plain[] = {
        {GraphField::ImageSkyLight, ui.TabSheetLight, "Panel3"},
        {GraphField::ImageHumidity, ui.TabSheetHumid, "Panel2"},
        {GraphField::ImageTemps, ui.TabSheetTemp, "PanelControlTemp"},
        {GraphField::ImageVolts, ui.TabSheetVoltage, "PanelVolts"},
        {GraphField::ImageHeater, ui.TabSheetHeater, "PanelHeater"},
    };
    for (const Plain &p : plain) {
        Slot &s = slot(p.field);
        s.page = p.page;
        s.panel = addBottomPanel(p.page, p.panel, kPanelHeight);
        QHBoxLayout *row = tightRow(s.panel);
        addSeriesControls(s, s.panel, row);
        row->addStretch(1);
    }

    // Wind page: the rose in a square panel at the top left, the speed graph right of it, and
    // the controls of both below.
    QWidget *wind = ui.TabSheetWind;
    // The wind page's bottom panel is also what its rose size and its speed graph's height are
    // measured from.
    PanelBottomWind = addBottomPanel(wind, "PanelBottomWind", kWindPanelHeight);
    PanelWnd = new QWidget(wind);
    PanelWnd->setObjectName(QStringLiteral("PanelWnd"));
    PanelWindTime = new QWidget(wind);
    PanelWindTime->setObjectName(QStringLiteral("PanelWindTime"));
    auto *bottom = new QHBoxLayout(PanelBottomWind);
    bottom->setContentsMargins(3, 1, 3, 3);
    bottom->setSpacing(6);

    auto *roseGroup = new QGroupBox(PanelBottomWind);
    keepText(roseGroup, "title", QT_TRANSLATE_NOOP("GraphPages", "Rose des vents"));
    roseGroup->setObjectName(QStringLiteral("GroupBoxRose"));
    auto *roseGrid = new QGridLayout(roseGroup);
    roseGrid->setContentsMargins(6, 2, 6, 2);
    roseGrid->setVerticalSpacing(0);
    CheckBoxAutoscaleWind = new QCheckBox(roseGroup);
    keepText(CheckBoxAutoscaleWind, "text", QT_TRANSLATE_NOOP("GraphPages", "Echelle Auto"));
    CheckBoxAutoscaleWind->setObjectName(QStringLiteral("CheckBoxAutoscaleWind"));
    CheckBoxAutoscaleWind->setChecked(true);
    CheckBoxFixedScale = new QCheckBox(roseGroup);
    keepText(CheckBoxFixedScale, "text", QT_TRANSLATE_NOOP("GraphPages", "Echelle Fixe"));
    CheckBoxFixedScale->setObjectName(QStringLiteral("CheckBoxFixedScale"));
    // The fixed-scale controls start disabled because autoscale starts checked.
    // windAutoscaleClicked enables them.
    CheckBoxFixedScale->setEnabled(false);
    SpinEditWindMaxScale = new TSpinEditNoTyping(roseGroup);
    SpinEditWindMaxScale->setObjectName(QStringLiteral("SpinEditWindMaxScale"));
    // From 10 to 300 km/h in steps of 10. It starts at the lowest value.
    SpinEditWindMaxScale->setRange(10, 300);
    SpinEditWindMaxScale->setSingleStep(10);
    SpinEditWindMaxScale->setValue(10);
    SpinEditWindMaxScale->setEnabled(false);
    LabelWindspeedUnit = new QLabel(QStringLiteral("km / h"), roseGroup);
    LabelWindspeedUnit->setObjectName(QStringLiteral("LabelWindspeedUnit"));
    LabelWindspeedUnit->setEnabled(false);
    // The note wraps in the room the page leaves it: on one line it would keep the window
    // wider than small screens.
    auto *note = new QLabel(roseGroup);
    keepText(note, "text",
             QT_TRANSLATE_NOOP("GraphPages", "NB : les points sombres datent de plus de 2 hrs et "
                                             "ont 24 heures d'age maximum."));
    note->setObjectName(QStringLiteral("LabelWindNote"));
    note->setWordWrap(true);
    // About 24 average characters, so the wrapped note never becomes too narrow to read.
    note->setMinimumWidth(note->fontMetrics().averageCharWidth() * 24);
    roseGrid->addWidget(CheckBoxAutoscaleWind, 0, 0);
    roseGrid->addWidget(CheckBoxFixedScale, 1, 0);
    roseGrid->addWidget(SpinEditWindMaxScale, 1, 1);
    roseGrid->addWidget(LabelWindspeedUnit, 1, 2);
    // The note spans both rows in the only stretching column, so it takes the width the group has
    // left.
    roseGrid->addWidget(note, 0, 3, 2, 1);
    roseGrid->setColumnStretch(3, 1);
    bottom->addWidget(roseGroup, 1);
    connect(CheckBoxAutoscaleWind, &QCheckBox::clicked, this, &GraphPages::windAutoscaleClicked);
    connect(CheckBoxFixedScale, &QCheckBox::clicked, this, &GraphPages::windFixedScaleClicked);
    // Every change of value is written to the rose as its maximum and repaints it.
    connect(SpinEditWindMaxScale, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_rose) {
            m_rose->rose().Def_MaxSpeed_kmh = value;
            m_rose->Display();
        }
    });

    auto *timeGroup = new QGroupBox(PanelBottomWind);
    keepText(timeGroup, "title", QT_TRANSLATE_NOOP("GraphPages", "Graphe temporel"));
    timeGroup->setObjectName(QStringLiteral("GroupBoxWindTime"));
    auto *timeColumn = new QVBoxLayout(timeGroup);
    timeColumn->setContentsMargins(6, 2, 6, 2);
    timeColumn->setSpacing(0);
    auto *timeRow = new QHBoxLayout();
    timeRow->setSpacing(6);
    Slot &speed = slot(GraphField::ImageWindSpeed);
    speed.page = wind;
    speed.panel = PanelBottomWind;
    // The speed graph's controls sit in the time group, while its slot's panel is the whole bottom
    // panel.
    addSeriesControls(speed, timeGroup, timeRow);
    timeRow->addStretch(1);
    timeColumn->addLayout(timeRow);
    auto *medianRow = new QHBoxLayout();
    CheckBoxWindlast31Points =
        checkBox(timeGroup, medianRow, "CheckBoxWindlast31Points", "", false);
    keepText(CheckBoxWindlast31Points, "text",
             QT_TRANSLATE_NOOP("GraphPages",
                               "Ne voir que la médiane des 31 derniers points (10 minutes)"));
    medianRow->addStretch(1);
    timeColumn->addLayout(medianRow);
    bottom->addWidget(timeGroup, 1);
    connect(CheckBoxWindlast31Points, &QCheckBox::toggled, this, [this](bool on) {
        if (TGraphicSpecial *g = graph(GraphField::ImageWindSpeed)) {
            // Special switches the graph to the median of the last 31 points.
            g->graph().Special = on;
            g->Display();
        }
    });
}

void GraphPages::applyRoseScale() {
    if (!m_rose)
        return;
    WindRose &rose = m_rose->rose();
    rose.Autoscale = CheckBoxAutoscaleWind->isChecked();
    // The spin box's value applies only when autoscale is off. Otherwise the rose keeps the
    // maximum it had.
    if (!rose.Autoscale)
        rose.Def_MaxSpeed_kmh = SpinEditWindMaxScale->value();
    m_rose->Display();
}

void GraphPages::windAutoscaleClicked() {
    applyRoseScale();
    // The fixed-scale box, the spin box and the unit label are usable only while autoscale is
    // unchecked.
    const bool fixed = !CheckBoxAutoscaleWind->isChecked();
    CheckBoxFixedScale->setEnabled(fixed);
    SpinEditWindMaxScale->setEnabled(fixed);
    LabelWindspeedUnit->setEnabled(fixed);
}

void GraphPages::windFixedScaleClicked() {
    // While the fixed scale is checked, autoscale cannot be checked again; the fixed box must be
    // unchecked first.
    CheckBoxAutoscaleWind->setEnabled(!CheckBoxFixedScale->isChecked());
    applyRoseScale();
}

bool GraphPages::windAutoscale() const {
    return CheckBoxAutoscaleWind->isChecked();
}

int GraphPages::windMaxScale() const {
    return SpinEditWindMaxScale->value();
}

bool GraphPages::skyMinusGround() const {
    return ui.CheckBoxDisplaySkyMinusGround->isChecked();
}

// Stack resizes rebuild the graphs only once FormReady is set. Returning the base filter's answer
// lets every event go on to its target.
bool GraphPages::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize) {
        if (watched == &m_window)
            ui.Labelsize->setText(QString::fromStdString(
                Format("%dx%d pixels", m_window.width(), m_window.height())));
        else if (watched == m_stack && FormReady)
            scheduleResize();
    }
    return QObject::eventFilter(watched, event);
}

void GraphPages::scheduleResize() {
    // Not from inside the resize itself: Qt is half-way through laying the window out (and
    // may be starting a geometry animation), and building the graphs waits for the history
    // processing events, which could delete what that layout is still using.
    if (m_resizeQueued)
        return;
    // m_resizeQueued merges a burst of resizes into one queued rebuild. It is cleared just before
    // the rebuild runs, so a resize during the rebuild queues another.
    m_resizeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_resizeQueued = false;
            FormResize();
        },
        Qt::QueuedConnection);
}

void GraphPages::FormResize() {
    ui.Labelsize->setText(
        QString::fromStdString(Format("%dx%d pixels", m_window.width(), m_window.height())));
    if (!FormReady)
        return;
    // A FormResize reached while rebuildAll processes events is not nested. It asks the running
    // loop to rebuild once more with the newest sizes.
    if (m_rebuilding) {
        m_rebuildAgain = true;
        return;
    }
    // The rollback clears m_rebuilding even when rebuildAll throws.
    const QScopedValueRollback<bool> rebuilding(m_rebuilding, true);
    do {
        m_rebuildAgain = false;
        rebuildAll();
    } while (m_rebuildAgain);
}

void GraphPages::rebuildAll() {
    // Hidden pages keep the size they had when last shown: every graph page takes the size
    // the stack gives its current page before its graph is sized from it.
    if (m_stack != nullptr) {
        // Every graph page is given the current page's area, so graphs on hidden pages are sized
        // as if they were shown.
        const QRect area = m_stack->contentsRect();
        for (Slot *s : m_slots)
            if (s->page->size() != area.size())
                s->page->setGeometry(area);
    }
    // The graph gets the page's height minus the panel's, floored at 0. For example, a 600-pixel
    // page with a 26-pixel panel leaves 574.
    auto below = [](const Slot &s) { return std::max(0, s.page->height() - s.panel->height()); };
    for (GraphField f : {GraphField::ImageSkyCl, GraphField::ImageSkyLight}) {
        Slot &s = slot(f);
        rebuildSeries(s, s.page, s.page->width(), below(s));
    }
    // The rose comes before the wind speed graph: rebuildRose sets PanelWindTime's geometry, which
    // the next rebuild reads.
    rebuildRose(ui.TabSheetWind);
    {
        Slot &s = slot(GraphField::ImageWindSpeed);
        rebuildSeries(s, PanelWindTime, PanelWindTime->width(), PanelWindTime->height());
    }
    for (GraphField f : {GraphField::ImageHumidity, GraphField::ImageTemps}) {
        Slot &s = slot(f);
        rebuildSeries(s, s.page, s.page->width(), below(s));
    }
    // Outside debug mode, the volts and heater graphs are never built, and their follow boxes are
    // loaded from storage only once.
    if (DebugMode) {
        for (GraphField f : {GraphField::ImageVolts, GraphField::ImageHeater}) {
            Slot &s = slot(f);
            rebuildSeries(s, s.page, s.page->width(), below(s));
        }
    } else if (!m_followsLoaded) {
        // The close writes all seven follow choices: the debug pages' boxes hold their stored
        // values so that a run without the debug pages keeps them.
        for (GraphField f : {GraphField::ImageVolts, GraphField::ImageHeater})
            slot(f).follow->setChecked(
                ReadFollowChoice(DatabaseRegistry, *slot(f).spec.followSetting));
    }
    m_followsLoaded = true;
}

void GraphPages::retire(QWidget *control) {
    // Hidden at once, so the old control no longer shows; it is deleted only later.
    control->hide();
    m_retired.emplace_back(control);
    deleteRetired();
}

void GraphPages::deleteRetired() {
    // A painting that processes events while it waits for the history may still be running on
    // a replaced control further up the stack: then the controls go once no painting waits.
    if (MainThreadLockWaits() > 0) {
        if (!m_deleteQueued) {
            m_deleteQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_deleteQueued = false;
                deleteRetired();
            });
        }
        return;
    }
    for (const QPointer<QWidget> &control : m_retired)
        if (control)
            control->deleteLater();
    m_retired.clear();
}

void GraphPages::rebuildSeries(Slot &s, QWidget *parent, int width, int height) {
    TgraphicSetupSky tg;
    bool grid = true;
    bool follow = false;
    bool special = false;
    // A rebuild copies the view, grid, follow and special state from the control it replaces. Only
    // the first build reads the stored view.
    if (TGraphicSpecial *old = s.control.data()) {
        const TimeSeriesGraph &g = old->graph();
        tg = g.Tg;
        grid = g.BoxGrid;
        follow = g.Translate;
        special = g.Special;
        // The slot is cleared before the old control is retired, so lookups by field no longer
        // find it.
        s.control = nullptr;
        retire(old);
    } else {
        readStoredView(s, tg, follow);
        // On a first build, s.control is still null, so the box's toggled handler finds no graph.
        // Translate is set on the new control further down.
        s.follow->setChecked(follow);
    }
    auto *control = new TGraphicSpecial(parent);
    control->setObjectName(QString::fromLatin1(s.spec.key.data(), qsizetype(s.spec.key.size())));
    control->setGeometry(0, 0, std::max(0, width), std::max(0, height));
    TimeSeriesGraph &g = control->graph();
    g.TypeData = PlottedType(s.spec, skyMinusGround());
    g.unit_Str = s.spec.unit;
    QCheckBox *box = s.follow;
    // The end of a mouse zoom or pan unchecks the follow box. Through its toggled handler, that
    // also clears Translate.
    g.OnEndZoomPan = [box] { box->setChecked(false); };
    g.Tg = tg;
    g.BoxGrid = grid;
    g.Translate = follow;
    g.Special = special;
    s.control = control;
    control->show();
    // raise() puts the graph above its sibling widgets on the page.
    control->raise();
    control->Display();
}

void GraphPages::rebuildRose(QWidget *page) {
    if (TWindDisplay *old = m_rose.data()) {
        m_rose = nullptr;
        retire(old);
    }
    // The rose is a square as high as the page above the bottom panel. For example, a 500-pixel
    // page with the 86-pixel panel gives a side of 414.
    const int side = std::max(0, page->height() - PanelBottomWind->height());
    PanelWnd->setGeometry(0, 0, side, side);
    auto *rose = new TWindDisplay(PanelWnd);
    rose->setObjectName(QStringLiteral("WindDisplay"));
    rose->setGeometry(0, 0, PanelWnd->width(), PanelWnd->width());
    setUpRose(rose->rose());
    m_rose = rose;
    rose->show();
    rose->Display();
    // The speed graph takes the rest of the width (the page ends one pixel sooner than the
    // panel's own width would reach).
    const int left = side + 1;
    // Continuing the example, on a 1000-pixel page the speed graph starts at x 415 and is 585
    // pixels wide.
    PanelWindTime->setGeometry(left, 0, std::max(0, page->width() - left), side);
    PanelWnd->show();
    PanelWindTime->show();
}

void GraphPages::readStoredView(const Slot &s, TgraphicSetupSky &tg, bool &follow) const {
    const TDateTime now = Now();
    // The call passes a window of one hour either side of now and the spec's vertical range, with
    // the store's key for this graph.
    LoadGraphScale(DatabaseRegistry, s.spec.key, tg, now - 1.0 / 24, now + 1.0 / 24, s.spec.minY,
                   s.spec.maxY, now);
    follow = ReadFollowChoice(DatabaseRegistry, *s.spec.followSetting);
}

// Sets up a separate graph with the same view as the live control. When no control was built yet,
// it uses the stored view and the boxes. OnEndZoomPan is cleared so that the copy never unchecks
// the page's follow box.
void GraphPages::setUpCopy(GraphField field, TimeSeriesGraph &copy) const {
    const Slot &s = slot(field);
    copy.TypeData = PlottedType(s.spec, skyMinusGround());
    copy.unit_Str = s.spec.unit;
    copy.OnEndZoomPan = nullptr;
    if (TGraphicSpecial *control = s.control.data()) {
        const TimeSeriesGraph &g = control->graph();
        copy.Tg = g.Tg;
        copy.BoxGrid = g.BoxGrid;
        copy.Translate = g.Translate;
        copy.Special = g.Special;
        return;
    }
    readStoredView(s, copy.Tg, copy.Translate);
    // A graph without a grid box, the wind speed graph, is drawn with its grid.
    copy.BoxGrid = s.grid == nullptr || s.grid->isChecked();
    copy.Special = field == GraphField::ImageWindSpeed && CheckBoxWindlast31Points->isChecked();
}

void GraphPages::setUpRose(WindRose &rose) const {
    rose.Autoscale = CheckBoxAutoscaleWind->isChecked();
    if (!rose.Autoscale)
        rose.Def_MaxSpeed_kmh = SpinEditWindMaxScale->value();
    rose.DisplayGUST = true;
    rose.DisplayMean = false;
}

void GraphPages::ShowLastDays(double Days) {
    static constexpr GraphField order[] = {GraphField::ImageSkyCl,     GraphField::ImageSkyLight,
                                           GraphField::ImageHumidity,  GraphField::ImageTemps,
                                           GraphField::ImageWindSpeed, GraphField::ImageVolts,
                                           GraphField::ImageHeater};
    // Outside debug mode, the volts and heater graphs are left alone.
    const auto applies = [](GraphField f) {
        return DebugMode || (f != GraphField::ImageVolts && f != GraphField::ImageHeater);
    };
    // All graphs are rescaled to the last Days days before any is set to follow.
    for (GraphField f : order)
        if (applies(f))
            if (TGraphicSpecial *g = graph(f))
                g->graph().DoAutoScale(Days);
    for (GraphField f : order)
        if (applies(f)) {
            // Translate is set directly as well, because setChecked on a box that is already
            // checked emits no toggled signal.
            if (TGraphicSpecial *g = graph(f))
                g->graph().Translate = true;
            slot(f).follow->setChecked(true);
        }
}

void GraphPages::repaintAfterReading() {
    try {
        // The graphs are painted in this order: sky, light, rose, humidity, temperature, wind
        // speed, then the debug graphs.
        static constexpr GraphField first[] = {GraphField::ImageSkyCl, GraphField::ImageSkyLight};
        static constexpr GraphField then[] = {GraphField::ImageHumidity, GraphField::ImageTemps,
                                              GraphField::ImageWindSpeed};
        // Each field is looked up again before it paints: a painting that waits for the
        // history processes events, and a resize meanwhile replaces the controls.
        for (GraphField f : first)
            if (TGraphicSpecial *g = graph(f))
                g->Display();
        if (m_rose)
            m_rose->Display();
        for (GraphField f : then)
            if (TGraphicSpecial *g = graph(f))
                g->Display();
        if (DebugMode)
            for (GraphField f : {GraphField::ImageVolts, GraphField::ImageHeater})
                if (TGraphicSpecial *g = graph(f))
                    g->Display();
    } catch (const Exception &e) {
        throw Exception("Plot Error -> " + e.Message());
    } catch (const std::exception &e) {
        throw Exception(std::string("Plot Error -> ") + e.what());
    }
}

void GraphPages::repaintGraphs() {
    // The slots are walked in enum order. This relies on kSeries being in GraphField order.
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const auto f = static_cast<GraphField>(i);
        if (!DebugMode && (f == GraphField::ImageVolts || f == GraphField::ImageHeater))
            continue;
        if (TGraphicSpecial *g = graph(f))
            g->Display();
    }
}

std::string GraphPages::writeScales() {
    // All writes go into one batch. An empty result means the commit succeeded; otherwise the
    // store's last write error is returned.
    TDatabaseRegistry::Batch batch(DatabaseRegistry);
    const TDateTime now = Now();
    for (Slot *s : m_slots) {
        if (s->spec.debugOnly && !DebugMode)
            continue;
        // A graph never built (the window was never shown) leaves its stored scale as it was.
        if (TGraphicSpecial *g = s->control.data()) {
            // One following the newest data on a page not shown has its window moved with the
            // painting it has put off.
            if (g->graph().Translate)
                g->graph().paintIfOutOfDate();
            SaveGraphScale(DatabaseRegistry, s->spec.key, g->graph().Tg, now);
        }
    }
    // The follow choices of all seven graphs are written. Outside debug mode, the volts and heater
    // boxes hold the stored values that rebuildAll loaded.
    for (Slot *s : m_slots)
        DatabaseRegistry.write(*s->spec.followSetting, s->follow->isChecked());
    return batch.commit() ? std::string() : DatabaseRegistry.LastWriteError();
}

void GraphPages::UpdateLightTabCaption() {
    // indexOf gives -1 when the light page is not in the tab widget, and then the caption is not
    // changed.
    const int index = ui.PageControl->indexOf(ui.TabSheetLight);
    if (index >= 0)
        ui.PageControl->setTabText(index, SetupInfos.MagniDisplay ? tr("Fond ciel (Magn/sec²)")
                                                                  : tr("Fond ciel (Log A.U)"));
}

void GraphPages::copyActivePage() {
    QWidget *page = ui.PageControl->currentWidget();
    TGraphicSpecial *target = nullptr;
    // On the wind page, the speed graph is copied, not the rose. The heater page, and the volts
    // page outside debug mode, copy nothing.
    if (page == ui.TabSheetSKY)
        target = graph(GraphField::ImageSkyCl);
    else if (page == ui.TabSheetTemp)
        target = graph(GraphField::ImageTemps);
    else if (page == ui.TabSheetLight)
        target = graph(GraphField::ImageSkyLight);
    else if (page == ui.TabSheetHumid)
        target = graph(GraphField::ImageHumidity);
    else if (page == ui.TabSheetWind)
        target = graph(GraphField::ImageWindSpeed);
    else if (page == ui.TabSheetVoltage && DebugMode)
        target = graph(GraphField::ImageVolts);
    if (target != nullptr)
        target->CopyToClipBoard();
}

void GraphPages::showLegend() {
    // The legend dialog is modal over the main window, and exec() returns when it closes.
    TFormLegend legend(&m_window);
    legend.exec();
}

void GraphPages::keepText(QWidget *control, const char *property, const char *french) {
    // The French text is the translation source: retranslate looks it up again in the current
    // language.
    m_texts.push_back({control, property, french});
    control->setProperty(property, QCoreApplication::translate("GraphPages", french));
}

void GraphPages::retranslate() {
    for (const KeptText &kept : m_texts)
        if (kept.control)
            kept.control->setProperty(kept.property,
                                      QCoreApplication::translate("GraphPages", kept.french));
    UpdateLightTabCaption();
}

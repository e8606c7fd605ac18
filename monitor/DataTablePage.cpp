/*
 * Shows the station's history in a grid backed by a TDataTableModel and offers two maintenance
 * actions on it. Each time the page becomes the current tab, TabSheetDatasShow builds fill options
 * from the settings and the sky-minus-ground callback, fills the model, writes the count and
 * first-date labels, fits the columns and enables the buttons. The selected grid row is kept as a
 * 1-based number; the two arrow buttons copy that row's index text into the start and end edits.
 * The delete action checks those edits, deletes the range and fills the table again. A language
 * change rewrites the texts without a new fill.
 */
#include "monitor/DataTablePage.h"

#include "dialogs/NumberEdit.h"
#include "model/Folders.h"
#include "model/Log.h"
#include "monitor/DataMaintenance.h"
#include "monitor/DataTableModel.h"
#include "sensorlink/SensorOrders.h"
#include "ui_DataTablePage.h"

#include <QEvent>
#include <QHeaderView>
#include <QMessageBox>
#include <QShowEvent>

#include <algorithm>

TDataTablePage::TDataTablePage(std::function<bool()> skyMinusGround, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TDataTablePage>())
    , m_skyMinusGround(std::move(skyMinusGround)) {
    ui->setupUi(this);
    // The model gets the page as its Qt parent, so it is destroyed with the page; m_model is never
    // null after this point.
    m_model = new TDataTableModel(DataStation, this);
    ui->StringGrid->setModel(m_model);
    // Rows of one height, made when drawn: a year of points costs the view nothing more.
    ui->StringGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Only the current index is tracked, not the whole selection: the last row the cursor moved to
    // is the row the arrow buttons use.
    connect(ui->StringGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // Row 0, the newest point, is stored as 1. An invalid index, such as after a model
                // reset, is stored as -1, the value selectedIndexText treats as no selection.
                IndexTableSelected = current.isValid() ? current.row() + 1 : -1;
            });
    connect(ui->BitBtnIndexDebut, &QToolButton::clicked, this,
            &TDataTablePage::BitBtnIndexDebutClick);
    connect(ui->BitBtnIndexFin, &QToolButton::clicked, this, &TDataTablePage::BitBtnIndexFinClick);
    connect(ui->ButtonGoDeleteData, &QPushButton::clicked, this,
            &TDataTablePage::ButtonGoDeleteDataClick);
    connect(ui->ButtonCleanData, &QPushButton::clicked, this,
            &TDataTablePage::ButtonCleanDataClick);
}

TDataTablePage::~TDataTablePage() = default;

void TDataTablePage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Shown as the current tab, not when the window comes back from the task bar.
    if (!event->spontaneous())
        TabSheetDatasShow();
}

void TDataTablePage::TabSheetDatasShow() {
    TDataTableOptions options;
    options.MagniDisplay = SetupInfos.MagniDisplay;
    // The callback may be empty. An empty std::function is not called here and counts as false.
    options.SkyMinusGround = m_skyMinusGround && m_skyMinusGround();
    m_model->fill(options);
    // From here on, a language change may rewrite the count labels, because the model now holds a
    // snapshot.
    m_filled = true;
    showTableTexts();
    fitColumnsToHeaders();
    // The rows are numbered again by the new fill, so an earlier row number could name another
    // point.
    IndexTableSelected = -1;
    refreshMaintenance();
}

void TDataTablePage::showTableTexts() {
    const TDataTableSnapshot &table = m_model->table();
    ui->Label7->setText(QString::fromStdString(DataTableCountText(table)));
    // An empty history has no Oldest, so the first-date label keeps whatever text it had before.
    if (table.Oldest)
        ui->StaticTextFirst_Data->setText(QString::fromStdString(DataTableDateText(*table.Oldest)));
}

void TDataTablePage::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // The rows, the selection and the typed indexes stay; only their words change.
        if (m_filled)
            showTableTexts();
        // The model's headers are retranslated before fitColumnsToHeaders, which measures those
        // header texts.
        m_model->retranslate();
        fitColumnsToHeaders();
    }
    QWidget::changeEvent(event);
}

void TDataTablePage::fitColumnsToHeaders() {
    // The date's 125 pixels, the wind's 75 and the grid's default for the others (it holds any
    // cell: a 7-digit index, -100.0), widened where a header needs more: a cut header
    // ("Dir. Vent (°") names no column. The header draws its text between two margins.
    QHeaderView *header = ui->StringGrid->horizontalHeader();
    // The margin is counted on both sides of the text. For example, with a 4-pixel margin, a
    // header text of 110 pixels needs 118.
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QFontMetrics metrics = header->fontMetrics();
    for (int column = 0; column < header->count(); ++column) {
        // Column 1 holds the date and column 7 the wind speed. Every other column starts from the
        // header's default section size.
        const int width = column == 1 ? 125 : column == 7 ? 75 : header->defaultSectionSize();
        const QString text = m_model->headerData(column, Qt::Horizontal).toString();
        ui->StringGrid->setColumnWidth(column,
                                       std::max(width, metrics.horizontalAdvance(text) + margins));
    }
}

void TDataTablePage::refreshMaintenance() {
    // Both actions change the history files, so they are disabled together while a memory download
    // is running.
    const bool free = !MemoryDownloadRunning();
    ui->ButtonCleanData->setEnabled(free);
    ui->ButtonGoDeleteData->setEnabled(free);
}

QString TDataTablePage::selectedIndexText() const {
    if (IndexTableSelected == -1)
        return {};
    // Converts back to the model's 0-based row and reads column 0, which holds the point's 1-based
    // history index as text.
    return m_model->index(IndexTableSelected - 1, 0).data().toString();
}

void TDataTablePage::BitBtnIndexDebutClick() {
    if (const QString index = selectedIndexText(); !index.isEmpty())
        ui->NumberEditIndexDp->setText(index);
}

void TDataTablePage::BitBtnIndexFinClick() {
    if (const QString index = selectedIndexText(); !index.isEmpty())
        ui->NumberEditIndexArr->setText(index);
}

void TDataTablePage::ButtonGoDeleteDataClick() {
    // The edits' own check first, as a dialog's OK does (its message, not a second one).
    if (!ValidateNumberEdits(ui->BitBtngetIndexFin))
        return;
    try {
        const MaintenanceOutcome outcome =
            DeleteHistoryPoints(DataPath, DataStation, ui->NumberEditIndexDp->text().toStdString(),
                                ui->NumberEditIndexArr->text().toStdString());
        // A refusal, such as a range the history does not hold, is shown as a warning and not
        // logged. The table keeps its current fill.
        if (!outcome.Done) {
            showMessage(outcome.Message, false);
            return;
        }
    } catch (const std::exception &e) {
        showMessage(std::string("ButtonGoDeleteDataClick -> ") + e.what(), true);
    }
    TabSheetDatasShow();
}

void TDataTablePage::ButtonCleanDataClick() {
    try {
        // Unlike the deletion, the clean-up does not refill the table. Its result shows at the
        // next fill.
        const MaintenanceOutcome outcome = CleanHistoryGusts(DataPath, DataStation);
        if (!outcome.Done)
            showMessage(outcome.Message, false);
    } catch (const std::exception &e) {
        showMessage(std::string("ButtonCleanDataClick -> ") + e.what(), true);
    }
}

// Only errors are written to the log. Warnings are only shown.
void TDataTablePage::showMessage(const std::string &text, bool error) {
    if (error)
        LogMessage(text);
    auto *box = new QMessageBox(error ? QMessageBox::Critical : QMessageBox::Warning,
                                QStringLiteral("Brumacast"), QString::fromStdString(text),
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("DataPageMessage"));
    // open() returns at once with the box window-modal, so the caller goes on (for example, to
    // refill the table) while the message is up. WA_DeleteOnClose frees the box when it closes.
    box->open();
}

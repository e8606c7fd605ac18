#include "monitor/StatisticsPage.h"

#include "model/RegistryKeys.h"
#include "monitor/InterfaceLanguage.h"
#include "ui_StatisticsPage.h"

#include <QEvent>
#include <QMessageBox>
#include <QTableWidgetItem>

#include <algorithm>

namespace {

QDate qdateOf(const DateParts &day) {
    return QDate(day.year, day.month, day.day);
}

TDateTime dayNumberOf(const QDate &date) {
    return EncodeDate(date.year(), date.month(), date.day());
}

void setCalendar(QCalendarWidget *calendar, TDateTime value) {
    DateParts day;
    if (CalendarDayOf(value, day))
        calendar->setSelectedDate(qdateOf(day));
}

} // namespace

TStatisticsPage::TStatisticsPage(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TStatisticsPage>()) {
    ui->setupUi(this);
    useInterfaceLocale();
    QTableWidget *grid = ui->StringGridResultsSTAT;
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int column = 0; column < grid->columnCount(); ++column) {
            auto *cell = new QTableWidgetItem();
            // The first row and column are fixed: drawn as headers, not selectable.
            if (row == 0 || column == 0) {
                cell->setFlags(Qt::ItemIsEnabled);
                cell->setBackground(palette().button());
            }
            grid->setItem(row, column, cell);
        }
    connect(ui->ButtonSatCompute, &QPushButton::clicked, this,
            &TStatisticsPage::ButtonSatComputeClick);
}

TStatisticsPage::~TStatisticsPage() = default;

void TStatisticsPage::useInterfaceLocale() {
    // The calendars name the months and days in the interface's language.
    for (QCalendarWidget *calendar : {ui->MonthCalendardeb, ui->MonthCalendarFin})
        calendar->setLocale(InterfaceLocale());
}

void TStatisticsPage::setPeriodDays(TDateTime first, TDateTime last) {
    setCalendar(ui->MonthCalendardeb, first);
    setCalendar(ui->MonthCalendarFin, last);
}

void TStatisticsPage::ButtonSatComputeClick() {
    const TDateTime first = dayNumberOf(ui->MonthCalendardeb->selectedDate());
    const TDateTime last = dayNumberOf(ui->MonthCalendarFin->selectedDate());
    {
        // Stored even when the statistics cannot be shown.
        TDatabaseRegistry::Batch batch(DatabaseRegistry);
        DatabaseRegistry.write(RegSetting::DateDeb, first);
        DatabaseRegistry.write(RegSetting::DateFin, last);
    }
    m_shown = ComputeStatisticsResult(DataStation, PeriodOfDays(first, last));
    const TStatisticsView view = StatisticsViewOf(*m_shown);
    showView(view);
    if (!view.Refusal.empty()) {
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Brumacast"),
                                    QString::fromStdString(view.Refusal), QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName(QStringLiteral("StatisticsRefusal"));
        box->open();
    }
}

void TStatisticsPage::showView(const TStatisticsView &view) {
    const auto text = [](const std::string &value) { return QString::fromStdString(value); };
    ui->StaticTextDebStat->setText(text(view.DebStat));
    ui->StaticTextFinStat->setText(text(view.FinStat));
    ui->StaticTextNbEch->setText(text(view.NbEch));
    ui->StaticTextMes->setText(text(view.Mes));
    ui->StaticTextMesNight->setText(text(view.MesNight));
    ui->StaticTextMesDay->setText(text(view.MesDay));
    QTableWidget *grid = ui->StringGridResultsSTAT;
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int column = 0; column < grid->columnCount(); ++column) {
            QTableWidgetItem *cell = grid->item(row, column);
            cell->setText(
                text(view.Grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]));
            // A caption the grid cannot hold whole (a larger font) still reads whole here.
            if (row == 0 || column == 0)
                cell->setToolTip(cell->text());
        }
    if (view.GridShown) {
        // The captions' 220 pixels, wider when one needs more ("Blocs continus de ciel sans
        // nuages >2h"): the grid has room for it beside the three value columns.
        grid->resizeColumnToContents(0);
        grid->setColumnWidth(0, std::max(220, grid->columnWidth(0)));
        grid->setColumnWidth(1, 70);
    }
}

void TStatisticsPage::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        useInterfaceLocale();
        // The form's texts reset the boxes to "????": the results are shown again, their words
        // in the new language.
        if (m_shown)
            showView(StatisticsViewOf(*m_shown));
    }
    QWidget::changeEvent(event);
}

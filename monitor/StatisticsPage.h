// The "Statistiques" page: two calendars, the computation of the clear-sky statistics of the
// history between them, and their boxes and grid. Its rules are in StatisticsView.
#pragma once

#include "model/DateTime.h"
#include "monitor/StatisticsView.h"

#include <QWidget>

#include <memory>
#include <optional>

class QDate;
namespace Ui {
class TStatisticsPage;
}

class TStatisticsPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TStatisticsPage)

public:
    explicit TStatisticsPage(QWidget *parent = nullptr);
    ~TStatisticsPage() override;

    // The calendars' days, from the stored statistics dates; a value no calendar can show
    // leaves that calendar on its day.
    void setPeriodDays(TDateTime first, TDateTime last);

    Ui::TStatisticsPage &form() { return *ui; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void ButtonSatComputeClick();
    void useInterfaceLocale();
    void showView(const TStatisticsView &view);

    std::unique_ptr<Ui::TStatisticsPage> ui;
    // The results on show, made into texts again when the language changes.
    std::optional<TStatisticsResult> m_shown;
};

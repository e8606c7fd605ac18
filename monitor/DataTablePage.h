// The "Table" page: the points of the display range, newest first, and the two maintenance
// actions on the history (clean-up of impossible gusts, deletion of a range of indexes). The
// texts are made by DataTableRows, the actions by DataMaintenance.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class TDataTableModel;
namespace Ui {
class TDataTablePage;
}

class TDataTablePage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDataTablePage)

public:
    // skyMinusGround: whether the sky page shows sky minus ambient (the sky column follows it).
    explicit TDataTablePage(std::function<bool()> skyMinusGround, QWidget *parent = nullptr);
    ~TDataTablePage() override;

    // Fills the table from the history (each time the page is shown, and after a deletion).
    void TabSheetDatasShow();
    // The maintenance buttons wait while the head's memory is being downloaded.
    void refreshMaintenance();

    // The grid row last selected (1 = the newest point shown), -1 for none since the fill.
    int indexTableSelected() const { return IndexTableSelected; }
    Ui::TDataTablePage &form() { return *ui; }
    TDataTableModel &model() { return *m_model; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void BitBtnIndexDebutClick();
    void BitBtnIndexFinClick();
    void ButtonGoDeleteDataClick();
    void ButtonCleanDataClick();
    // The count and the first point's date of the last fill.
    void showTableTexts();
    // Every column at least as wide as its header, in the language shown.
    void fitColumnsToHeaders();
    // The selected point's index, as the table shows it; empty without a selection.
    QString selectedIndexText() const;
    void showMessage(const std::string &text, bool error);

    std::unique_ptr<Ui::TDataTablePage> ui;
    TDataTableModel *m_model = nullptr;
    std::function<bool()> m_skyMinusGround;
    int IndexTableSelected = -1;
    bool m_filled = false;
};

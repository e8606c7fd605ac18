// The configuration dialog: wires its form to the controls' values (ConfigForm); the rules
// live in ConfigPlan and the steps around it in ConfigurationSequence.
#pragma once

#include "dialogs/ConfigPlan.h"

#include <QDialog>
#include <QDir>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QLineEdit;
class TComObjRs232;
namespace Ui {
class TFormConfigBrumac;
}

class TFormConfigBrumac final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormConfigBrumac)

public:
    explicit TFormConfigBrumac(QWidget *parent = nullptr);
    ~TFormConfigBrumac() override;

    // Fills the controls; the gain given is the head's, confirmed as it stands.
    void setForm(const ConfigForm &form);
    ConfigForm form() const;

    // Runs on "Ok" once every enabled numeric edit passed its check; a refusal is shown, its
    // control brought forward, and the dialog stays open.
    using AcceptCheck = std::function<std::optional<ConfigRefusal>(const ConfigForm &)>;
    void setAcceptCheck(AcceptCheck check) { m_check = std::move(check); }

    Ui::TFormConfigBrumac &controls() { return *ui; }

    // What the dark-count measurement reads the head through: the window's port object, and
    // its count-down's second in ms (shorter in tests).
    void setDarkCountLink(std::shared_ptr<TComObjRs232> port, int tickMs);

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showForm(const ConfigForm &form);
    void FormCreate();
    void ComboBoxIntervalChange();
    void CheckBoxActiveAlarmClick(bool checked);
    void ButtonSetFileClick();
    void BitBtnComputeDKClick();
    enum class ChooserListing { AllFiles, Programs };
    // Puts the file the user picks into `edit`; a refused chooser changes nothing.
    void chooseFileInto(QLineEdit *edit, const QString &filter, QDir::Filters filters,
                        ChooserListing listing = ChooserListing::AllFiles);
    void showRefusal(const ConfigRefusal &refusal);

    std::unique_ptr<Ui::TFormConfigBrumac> ui;
    QButtonGroup *m_boltwood = nullptr;
    AcceptCheck m_check;
    std::shared_ptr<TComObjRs232> m_darkCountPort;
    int m_darkCountTickMs = 1000;
    bool m_sized = false;
};

/*
 * Drives the configuration dialog's form. The constructor wires the buttons, the radio group, the
 * file choosers and the dark-count measurement. showForm and form copy a ConfigForm into the
 * controls and back. accept lets the dialog close only once every number edit validates and the
 * check in m_check, when set, returns no refusal. setForm is the way in from outside: it shows the
 * values and confirms the head's gain, while a language change reshows the current controls
 * through showForm alone. The dark-count measurement dialog gets the port and tick period stored
 * by setDarkCountLink.
 */
#include "dialogs/FormConfigBrumac.h"

#include "dialogs/ConfigMapping.h"
#include "dialogs/DarkCountCalibration.h"
#include "dialogs/FileChooser.h"
#include "dialogs/FormDlgDarkCompute.h"
#include "dialogs/NumberEdit.h"
#include "ui_FormConfigBrumac.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>

#include <algorithm>

namespace {

// Converters between the ConfigForm's std::string fields and Qt's texts.
QString qs(const std::string &text) {
    return QString::fromStdString(text);
}

std::string str(const QString &text) {
    return text.toStdString();
}

// Clicking the text beside a check box toggles the box (the text is a label of its own so
// that it can wrap).
class ToggleOnClick final : public QObject {
public:
    // Watches the label it is installed on; it points to the box but does not own it.
    ToggleOnClick(QAbstractButton *box, QObject *parent)
        : QObject(parent)
        , m_box(box) {}
    // A release on the label toggles the box only while the box is enabled. Returning false still
    // lets the label receive the event.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonRelease && m_box->isEnabled())
            m_box->toggle();
        return false;
    }

private:
    QAbstractButton *m_box;
};

} // namespace

TFormConfigBrumac::TFormConfigBrumac(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormConfigBrumac>()) {
    ui->setupUi(this);
    // Inside the button box: moving the focus onto them checks no edit (OK checks them all).
    ui->ButtonBox->addButton(ui->ButtonOk, QDialogButtonBox::AcceptRole);
    ui->ButtonBox->addButton(ui->ButtonAnnuler, QDialogButtonBox::RejectRole);
    // accepted goes to the overridden accept() below, so "Ok" runs the edit and form checks.
    connect(ui->ButtonBox, &QDialogButtonBox::accepted, this, &TFormConfigBrumac::accept);
    connect(ui->ButtonBox, &QDialogButtonBox::rejected, this, &TFormConfigBrumac::reject);

    // Ids 0 to 2 are the values showForm selects and form reads back as RadioGroupBoltwood.
    m_boltwood = new QButtonGroup(this);
    m_boltwood->addButton(ui->RadioGroupBoltwood0, 0);
    m_boltwood->addButton(ui->RadioGroupBoltwood1, 1);
    m_boltwood->addButton(ui->RadioGroupBoltwood2, 2);
    // The filter's parent is the dialog, so it lives as long as the form.
    ui->LabelDisplayMagn->installEventFilter(new ToggleOnClick(ui->CheckBoxDisplayMagn, this));

    // Both combos refresh the same duration text, which is worked out from the interval combo's
    // index only.
    connect(ui->ComboBoxInterval, &QComboBox::currentIndexChanged, this,
            &TFormConfigBrumac::ComboBoxIntervalChange);
    connect(ui->ComboBoxDataREC, &QComboBox::currentIndexChanged, this,
            &TFormConfigBrumac::ComboBoxIntervalChange);
    // toggled, not clicked: setting the box from the settings must enable the criteria too.
    connect(ui->CheckBoxActiveAlarm, &QCheckBox::toggled, this,
            &TFormConfigBrumac::CheckBoxActiveAlarmClick);
    connect(ui->ButtonSetFile, &QPushButton::clicked, this, &TFormConfigBrumac::ButtonSetFileClick);
    connect(ui->BitBtnComputeDK, &QPushButton::clicked, this,
            &TFormConfigBrumac::BitBtnComputeDKClick);
    // The filters are read when a chooser opens: in the language shown at that moment.
    const auto sounds = [] { return tr("Fichiers sons (*.wav)"); };
    // Folders to walk through and files, without the "." and ".." entries.
    const QDir::Filters anyFile = QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot;
    connect(ui->ButtonSoundOnGoodCond, &QPushButton::clicked, this,
            [=, this] { chooseFileInto(ui->EditSoundFile_GoodCond, sounds(), anyFile); });
    connect(ui->ButtonSoundOnbadCond, &QPushButton::clicked, this,
            [=, this] { chooseFileInto(ui->EditSoundFile_BadCond, sounds(), anyFile); });
    connect(ui->ButtonSoundSelecFileRelay, &QPushButton::clicked, this,
            [=, this] { chooseFileInto(ui->EditPlaySoundRelay, sounds(), anyFile); });
    // Any file the user may run: programs and scripts on Linux carry no extension.
    connect(ui->ButtonExecOnrelay, &QPushButton::clicked, this, [=, this] {
        // Programs lists only the folders and the files the user can run, and makes the chooser
        // refuse a typed file that cannot run.
        chooseFileInto(ui->EditSoftStartOnrelayClose, tr("Executables (*)"), anyFile,
                       ChooserListing::Programs);
    });
    // Each delete button only empties its edit.
    connect(ui->ButtonGoodDelete, &QPushButton::clicked, ui->EditSoundFile_GoodCond,
            &QLineEdit::clear);
    connect(ui->ButtonBadDelete, &QPushButton::clicked, ui->EditSoundFile_BadCond,
            &QLineEdit::clear);
    connect(ui->ButtonRelaySoundDelete, &QPushButton::clicked, ui->EditPlaySoundRelay,
            &QLineEdit::clear);
    connect(ui->ButtonRemoveExec, &QPushButton::clicked, ui->EditSoftStartOnrelayClose,
            &QLineEdit::clear);
    FormCreate();
}

TFormConfigBrumac::~TFormConfigBrumac() = default;

void TFormConfigBrumac::FormCreate() {
    // The alarm edits start disabled, matching the box unchecked: toggled fires only on a change,
    // so a setting that leaves the box unchecked sends no signal.
    ui->EditSeuilTCclose->setEnabled(false);
    ui->EditRHClose->setEnabled(false);
    ui->NumberEditWindClose->setEnabled(false);
    ui->CheckBoxAlarm_dayNight->setEnabled(false);
    // The bounds the measurement accepts: a measured value is never refused here.
    ui->NumberEditDCphoto->setMinValue(kDarkCountMin);
    ui->NumberEditDCphoto->setMaxValue(kDarkCountMax);
    // What the user types keeps these bounds; the gain the head holds is confirmed as it stands
    // (setForm).
    ui->NumberEditGain_IR->setMinValue(kTypedInfraredGain.Min);
    ui->NumberEditGain_IR->setMaxValue(kTypedInfraredGain.Max);
}

// Only stored here; each measurement dialog receives them when it opens.
void TFormConfigBrumac::setDarkCountLink(std::shared_ptr<TComObjRs232> port, int tickMs) {
    m_darkCountPort = std::move(port);
    m_darkCountTickMs = tickMs;
}

void TFormConfigBrumac::BitBtnComputeDKClick() {
    // Both the question and the measurement dialog are created on the heap and opened with open(),
    // so this click returns at once and the rest runs in the finished handlers.
    auto *question =
        new QMessageBox(QMessageBox::Question, QApplication::applicationName(),
                        tr("Ceci va durer deux minutes, SVP réalisez cette calibration la nuit "
                           "avec un cache qui empêche la moindre lumière d'atteindre la "
                           "photodiode ! Continuer ?"),
                        QMessageBox::Yes | QMessageBox::No, this);
    question->setObjectName(QStringLiteral("DarkCountQuestion"));
    // Nothing else keeps the box: it is deleted once it closes.
    question->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal to the event loop: the polls go on while the observer reads it.
    connect(question, &QMessageBox::finished, this, [this](int answer) {
        // Any answer but Yes ends here with nothing measured.
        if (answer != QMessageBox::Yes)
            return;
        // A child of this form, deleted on close like the question box.
        auto *dialog = new TFormDlgDarkCompute(m_darkCountPort, m_darkCountTickMs, this);
        dialog->setObjectName(QStringLiteral("FormDlgDarkCompute"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Closed by its button or its close box: an accepted value is handed over either way.
        connect(dialog, &QDialog::finished, this, [this, dialog] {
            // Only a completed measurement writes the edit. It goes through DarkCountText, so the
            // edit gets the same five-decimal text the measurement compared with its bounds.
            if (dialog->Completed())
                ui->NumberEditDCphoto->setText(
                    QString::fromStdString(DarkCountText(dialog->ValueFinale())));
        });
        dialog->open();
    });
    question->open();
}

void TFormConfigBrumac::showEvent(QShowEvent *event) {
    // The duration text is rewritten on every show, whether or not the combo's index changed since
    // it was set.
    ComboBoxIntervalChange();
    if (!m_sized) {
        // A fixed size that fits every page, whichever is shown first.
        m_sized = true;
        // Not adjustSize(): it caps a window at two thirds of the screen, which clips the
        // pages on a small screen (the English texts wrap onto more lines than the French).
        QSize fit = sizeHint();
        // With wrapping labels, sizeHint's height can fall short of what the layout needs at that
        // width; the larger of the two is kept.
        if (layout()->hasHeightForWidth())
            fit.setHeight(std::max(fit.height(), layout()->totalHeightForWidth(fit.width())));
        // A fixed size also stops the user resizing the dialog.
        setFixedSize(fit);
    }
    QDialog::showEvent(event);
}

void TFormConfigBrumac::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // The form's texts come back in the new language; what the controls hold stays.
        const ConfigForm shown = form();
        ui->retranslateUi(this);
        showForm(shown); // a gain typed meanwhile is not the head's
        // Rewrites the duration text in the new language.
        ComboBoxIntervalChange();
    }
    QDialog::changeEvent(event);
}

void TFormConfigBrumac::ComboBoxIntervalChange() {
    // The text follows from the interval index alone.
    ui->StaticTextDATAreg->setText(qs(RecordDurationText(ui->ComboBoxInterval->currentIndex())));
}

// Receives the alarm box's new state. All eleven labels and edits listed below are enabled or
// disabled with it.
void TFormConfigBrumac::CheckBoxActiveAlarmClick(bool checked) {
    for (QWidget *control :
         {static_cast<QWidget *>(ui->StaticText5), static_cast<QWidget *>(ui->StaticText8),
          static_cast<QWidget *>(ui->StaticText10), static_cast<QWidget *>(ui->StaticText11),
          static_cast<QWidget *>(ui->EditSeuilTCclose), static_cast<QWidget *>(ui->EditRHClose),
          static_cast<QWidget *>(ui->NumberEditWindClose),
          static_cast<QWidget *>(ui->CheckBoxAlarm_dayNight),
          static_cast<QWidget *>(ui->StaticText17), static_cast<QWidget *>(ui->StaticText19),
          static_cast<QWidget *>(ui->StaticText18)})
        control->setEnabled(checked);
}

void TFormConfigBrumac::ButtonSetFileClick() {
    // Opens in the folder of the current file name, listing every file.
    QFileDialog dialog(this, QString(), QFileInfo(ui->EditFileNameCS_sav->text()).absolutePath(),
                       tr("Tout fichiers (*)"));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The proxy writes sizes, types and dates as in the other choosers.
    dialog.setProxyModel(new ChooserEntries(ChooserEntries::Listing::AllFiles, &dialog));
    // The weather file is rewritten at every reading: replacing it is the point.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A save chooser may return a name that does not exist yet; the edit takes it as it is.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        ui->EditFileNameCS_sav->setText(dialog.selectedFiles().constFirst());
}

void TFormConfigBrumac::chooseFileInto(QLineEdit *edit, const QString &filter,
                                       QDir::Filters filters, ChooserListing listing) {
    // An empty edit opens the chooser with no folder given; otherwise it opens in the current
    // file's folder.
    const QString current = edit->text();
    FileChooser dialog(this, current.isEmpty() ? QString() : QFileInfo(current).absolutePath(),
                       filter,
                       listing == ChooserListing::Programs ? ChooserEntries::Listing::Programs
                                                           : ChooserEntries::Listing::AllFiles);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    // This QDir filter works with the name filter; anyFile keeps the folders to browse through.
    dialog.setFilter(filters);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        edit->setText(dialog.selectedFiles().constFirst());
}

void TFormConfigBrumac::setForm(const ConfigForm &f) {
    showForm(f);
    // The gain the dialog is filled with is the head's: "Ok" takes it untouched.
    ui->NumberEditGain_IR->setConfirmedText(qs(f.NumberEditGain_IR));
}

// Writes each control and tooltip from f without confirming the gain; setForm adds that step.
void TFormConfigBrumac::showForm(const ConfigForm &f) {
    ui->SpinEditCOM->setValue(f.SpinEditCOM);
    ui->CheckBoxBlueTooth->setChecked(f.CheckBoxBlueTooth);
    ui->ComboBoxInterval->setCurrentIndex(f.ComboBoxInterval);
    ui->CheckBoxForbideHeater->setChecked(f.CheckBoxForbideHeater);
    ui->NumberEditIntPhotoDiode->setText(qs(f.NumberEditIntPhotoDiode));
    ui->NumberEditDCphoto->setText(qs(f.NumberEditDCphoto));
    ui->NumberEditGain_IR->setText(qs(f.NumberEditGain_IR));
    ui->NumberEditRHcor->setText(qs(f.NumberEditRHcor));
    ui->StaticTextIntDate->setText(qs(f.StaticTextIntDate));
    ui->StaticTextSecElapsed->setText(qs(f.StaticTextSecElapsed));
    ui->StaticTextDataStored->setText(qs(f.StaticTextDataStored));
    ui->StaticTextDataStored->setToolTip(qs(f.StaticTextDataStoredHint));
    ui->NumberEditAutoSav->setText(qs(f.NumberEditAutoSav));
    ui->ComboBoxDataREC->setCurrentIndex(f.ComboBoxDataREC);
    ui->SpinEditNbMonthData->setValue(f.SpinEditNbMonthData);
    // An id with no button, such as -1, leaves the radio group as it is.
    if (QAbstractButton *radio = m_boltwood->button(f.RadioGroupBoltwood))
        radio->setChecked(true);
    ui->EditFileNameCS_sav->setText(qs(f.EditFileNameCS_sav));
    ui->LabelPath->setText(qs(f.LabelPath));
    ui->LabelPath->setToolTip(qs(f.LabelPathHint));
    ui->ComboBoxAffData->setCurrentIndex(f.ComboBoxAffData);
    ui->CheckBoxDisplayMagn->setChecked(f.CheckBoxDisplayMagn);
    ui->ComboBoxmessageLevel->setCurrentIndex(f.ComboBoxmessageLevel);
    ui->CheckBoxActiveAlarm->setChecked(f.CheckBoxActiveAlarm);
    ui->EditSeuilTCclose->setText(qs(f.EditSeuilTCclose));
    ui->EditRHClose->setText(qs(f.EditRHClose));
    ui->NumberEditWindClose->setText(qs(f.NumberEditWindClose));
    ui->CheckBoxAlarm_dayNight->setChecked(f.CheckBoxAlarm_dayNight);
    ui->EditPlaySoundRelay->setText(qs(f.EditPlaySoundRelay));
    ui->EditSoftStartOnrelayClose->setText(qs(f.EditSoftStartOnrelayClose));
    ui->NumberEditSeuilVeryCloudy->setText(qs(f.NumberEditSeuilVeryCloudy));
    ui->NumberEditSeuilCloudy->setText(qs(f.NumberEditSeuilCloudy));
    ui->NumberEditVeryWindy->setText(qs(f.NumberEditVeryWindy));
    ui->NumberEditWindy->setText(qs(f.NumberEditWindy));
    ui->EditSoundFile_GoodCond->setText(qs(f.EditSoundFile_GoodCond));
    ui->EditSoundFile_BadCond->setText(qs(f.EditSoundFile_BadCond));
}

// Reads back the same fields showForm writes, labels and tooltips included, so showForm(form())
// keeps the controls' content.
ConfigForm TFormConfigBrumac::form() const {
    ConfigForm f;
    f.SpinEditCOM = ui->SpinEditCOM->value();
    f.CheckBoxBlueTooth = ui->CheckBoxBlueTooth->isChecked();
    f.ComboBoxInterval = ui->ComboBoxInterval->currentIndex();
    f.CheckBoxForbideHeater = ui->CheckBoxForbideHeater->isChecked();
    f.NumberEditIntPhotoDiode = str(ui->NumberEditIntPhotoDiode->text());
    f.NumberEditDCphoto = str(ui->NumberEditDCphoto->text());
    f.NumberEditGain_IR = str(ui->NumberEditGain_IR->text());
    f.NumberEditRHcor = str(ui->NumberEditRHcor->text());
    f.StaticTextIntDate = str(ui->StaticTextIntDate->text());
    f.StaticTextSecElapsed = str(ui->StaticTextSecElapsed->text());
    f.StaticTextDataStored = str(ui->StaticTextDataStored->text());
    f.StaticTextDataStoredHint = str(ui->StaticTextDataStored->toolTip());
    f.NumberEditAutoSav = str(ui->NumberEditAutoSav->text());
    f.ComboBoxDataREC = ui->ComboBoxDataREC->currentIndex();
    f.SpinEditNbMonthData = ui->SpinEditNbMonthData->value();
    // -1 when no radio button is checked.
    f.RadioGroupBoltwood = m_boltwood->checkedId();
    f.EditFileNameCS_sav = str(ui->EditFileNameCS_sav->text());
    f.LabelPath = str(ui->LabelPath->text());
    f.LabelPathHint = str(ui->LabelPath->toolTip());
    f.ComboBoxAffData = ui->ComboBoxAffData->currentIndex();
    f.CheckBoxDisplayMagn = ui->CheckBoxDisplayMagn->isChecked();
    f.ComboBoxmessageLevel = ui->ComboBoxmessageLevel->currentIndex();
    f.CheckBoxActiveAlarm = ui->CheckBoxActiveAlarm->isChecked();
    f.EditSeuilTCclose = str(ui->EditSeuilTCclose->text());
    f.EditRHClose = str(ui->EditRHClose->text());
    f.NumberEditWindClose = str(ui->NumberEditWindClose->text());
    f.CheckBoxAlarm_dayNight = ui->CheckBoxAlarm_dayNight->isChecked();
    f.EditPlaySoundRelay = str(ui->EditPlaySoundRelay->text());
    f.EditSoftStartOnrelayClose = str(ui->EditSoftStartOnrelayClose->text());
    f.NumberEditSeuilVeryCloudy = str(ui->NumberEditSeuilVeryCloudy->text());
    f.NumberEditSeuilCloudy = str(ui->NumberEditSeuilCloudy->text());
    f.NumberEditVeryWindy = str(ui->NumberEditVeryWindy->text());
    f.NumberEditWindy = str(ui->NumberEditWindy->text());
    f.EditSoundFile_GoodCond = str(ui->EditSoundFile_GoodCond->text());
    f.EditSoundFile_BadCond = str(ui->EditSoundFile_BadCond->text());
    return f;
}

// The order matters. Every number edit is validated first, then the form goes to m_check. Either
// failure returns without closing, so the user can correct the form. With no check set, valid
// edits are enough to close.
void TFormConfigBrumac::accept() {
    if (!ValidateNumberEdits(this))
        return;
    if (m_check) {
        if (const std::optional<ConfigRefusal> refusal = m_check(form())) {
            showRefusal(*refusal);
            return;
        }
    }
    QDialog::accept();
}

// Turns the refusal's message and control name into Qt text for ShowRefusal.
void TFormConfigBrumac::showRefusal(const ConfigRefusal &refusal) {
    ShowRefusal(this, QStringLiteral("ConfigRefusal"), qs(refusal.Message), qs(refusal.Control));
}

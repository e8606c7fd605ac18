/*
 * Maps a WebSetupForm onto the web-publishing dialog's controls and back, and checks it on "Ok".
 * setForm and form() are the two directions; accept() runs ValidateNumberEdits over the numeric
 * edits, then ReadWebSetup over the whole form, and closes only if both pass. The size buttons
 * copy the public graph sizes, which must be set before they are clicked, into the matching edits.
 * A language change takes the form out through form() and puts it back with setForm, so the
 * retranslated dialog keeps what the user typed.
 */
#include "dialogs/FormWebSetup.h"

#include "dialogs/NumberEdit.h"
#include "model/NumberText.h"
#include "ui_FormWebSetup.h"

#include <QEvent>

namespace {

QString qs(const std::string &text) {
    return QString::fromStdString(text);
}

std::string str(const QString &text) {
    return text.toStdString();
}

QString decimal(std::int32_t value) {
    return QString::number(value);
}

} // namespace

TFormWebSetup::TFormWebSetup(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormWebSetup>()) {
    ui->setupUi(this);
    // Inside the button box: moving the focus onto them checks no edit (OK checks them all).
    ui->ButtonBox->addButton(ui->ButtonOk, QDialogButtonBox::AcceptRole);
    ui->ButtonBox->addButton(ui->ButtonCancel, QDialogButtonBox::RejectRole);
    connect(ui->ButtonBox, &QDialogButtonBox::accepted, this, &TFormWebSetup::accept);
    connect(ui->ButtonBox, &QDialogButtonBox::rejected, this, &TFormWebSetup::reject);
    connect(ui->ButtonCurrentSizeGraph, &QPushButton::clicked, this,
            &TFormWebSetup::ButtonCurrentSizeGraphClick);
    connect(ui->ButtonCurrentWindDirSize, &QPushButton::clicked, this,
            &TFormWebSetup::ButtonCurrentWindDirSizeClick);
    connect(ui->ButtonWindSpeedSize, &QPushButton::clicked, this,
            &TFormWebSetup::ButtonWindSpeedSizeClick);
    connect(ui->TrackBarJpegCompress, &QSlider::valueChanged, this,
            &TFormWebSetup::TrackBarJpegCompressChange);
    // Shows the text for the slider's starting position, since valueChanged has not fired yet.
    TrackBarJpegCompressChange();
}

TFormWebSetup::~TFormWebSetup() = default;

void TFormWebSetup::ButtonCurrentSizeGraphClick() {
    // The sizes go in as decimal text and are checked only when "Ok" runs ValidateNumberEdits.
    ui->NumberEditX_Gr->setText(decimal(LX_AllGraphs));
    ui->NumberEditY_Gr->setText(decimal(LY_AllGraphs));
}

void TFormWebSetup::ButtonCurrentWindDirSizeClick() {
    ui->NumberEditL_windDir->setText(decimal(L_GraphWindDir));
}

void TFormWebSetup::ButtonWindSpeedSizeClick() {
    ui->NumberEditX_SpeedWind->setText(decimal(LX_GraphWindSpeed));
    ui->NumberEditY_SpeedWind->setText(decimal(LY_GraphWindSpeed));
}

void TFormWebSetup::TrackBarJpegCompressChange() {
    ui->StaticTextJpeg->setText(qs(JpegQualityText(ui->TrackBarJpegCompress->value())));
}

void TFormWebSetup::setForm(const WebSetupForm &f) {
    ui->CheckBoxEnabled->setChecked(f.CheckBoxEnabled);
    ui->EditIP->setText(qs(f.EditIP));
    ui->Editlogin->setText(qs(f.Editlogin));
    ui->Editpass->setText(qs(f.Editpass));
    ui->Editrepremote->setText(qs(f.Editrepremote));
    // Numeric fields travel as text, so a formula or an out-of-range value reaches form() as typed
    // and is judged only in accept().
    ui->NumberEditIntervallsec->setText(qs(f.NumberEditIntervallsec));
    ui->CheckBoxFTp_Passive->setChecked(f.CheckBoxFTp_Passive);
    ui->NumberEditX_Gr->setText(qs(f.NumberEditX_Gr));
    ui->NumberEditY_Gr->setText(qs(f.NumberEditY_Gr));
    ui->NumberEditX_SpeedWind->setText(qs(f.NumberEditX_SpeedWind));
    ui->NumberEditY_SpeedWind->setText(qs(f.NumberEditY_SpeedWind));
    ui->NumberEditL_windDir->setText(qs(f.NumberEditL_windDir));
    ui->TrackBarJpegCompress->setValue(f.TrackBarJpegCompress);
    // Shown even when the position did not change.
    TrackBarJpegCompressChange();
}

WebSetupForm TFormWebSetup::form() const {
    WebSetupForm f;
    f.CheckBoxEnabled = ui->CheckBoxEnabled->isChecked();
    f.EditIP = str(ui->EditIP->text());
    f.Editlogin = str(ui->Editlogin->text());
    f.Editpass = str(ui->Editpass->text());
    f.Editrepremote = str(ui->Editrepremote->text());
    f.NumberEditIntervallsec = str(ui->NumberEditIntervallsec->text());
    f.CheckBoxFTp_Passive = ui->CheckBoxFTp_Passive->isChecked();
    f.NumberEditX_Gr = str(ui->NumberEditX_Gr->text());
    f.NumberEditY_Gr = str(ui->NumberEditY_Gr->text());
    f.NumberEditX_SpeedWind = str(ui->NumberEditX_SpeedWind->text());
    f.NumberEditY_SpeedWind = str(ui->NumberEditY_SpeedWind->text());
    f.NumberEditL_windDir = str(ui->NumberEditL_windDir->text());
    f.TrackBarJpegCompress = ui->TrackBarJpegCompress->value();
    return f;
}

void TFormWebSetup::accept() {
    // Numeric edits come first: a refused edit shows its own message and takes the focus, and
    // ReadWebSetup never sees that form.
    if (!ValidateNumberEdits(this))
        return;
    const auto read = ReadWebSetup(form());
    // ReadWebSetup returns a variant; holding a WebSetupRefusal means the form is refused, and its
    // Control names the widget ShowRefusal brings forward.
    if (const auto *refusal = std::get_if<WebSetupRefusal>(&read)) {
        ShowRefusal(this, QStringLiteral("WebSetupRefusal"), qs(refusal->Message),
                    qs(refusal->Control));
        return;
    }
    QDialog::accept();
}

void TFormWebSetup::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // Taken before retranslateUi, which can reset texts the form file sets, and written back
        // after it; setForm also redraws the quality text in the new language.
        const WebSetupForm shown = form();
        ui->retranslateUi(this);
        setForm(shown);
    }
    QDialog::changeEvent(event);
}

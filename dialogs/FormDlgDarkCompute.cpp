/*
 * Runs a dark-count measurement as two light-counter readings taken through TThread_Communicate on
 * the given port, separated by a countdown of kDarkCountPauseSec timer ticks, and judges them with
 * EvaluateDarkCount. Control goes from the action button to startReading, whose callback reaches
 * readingEnded, which then calls the Step it was handed: FirstCountDone starts the timer,
 * TimerTimer starts the second reading, and LastCountDone shows the result. Every reading carries
 * a token, and only the one equal to m_awaited is acted on, so stopping or closing the dialog just
 * clears m_awaited. m_calibrationPending and m_readingsRunning together decide, through
 * updateButton, what the one action button offers.
 */
#include "dialogs/FormDlgDarkCompute.h"

#include "dialogs/DarkCountCalibration.h"
#include "model/Log.h"
#include "sensorlink/ComThread.h"
#include "ui_FormDlgDarkCompute.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>

namespace {
QString qs(const std::string &text) {
    return QString::fromStdString(text);
}
} // namespace

TFormDlgDarkCompute::TFormDlgDarkCompute(std::shared_ptr<TComObjRs232> port, int tickMs,
                                         QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormDlgDarkCompute>())
    , m_port(std::move(port)) {
    ui->setupUi(this);
    Timer.setInterval(tickMs);
    connect(&Timer, &QTimer::timeout, this, &TFormDlgDarkCompute::TimerTimer);
    connect(ui->ButtonActions, &QPushButton::clicked, this,
            &TFormDlgDarkCompute::ButtonActionsClick);
    connect(ui->ButtonOkTerminate, &QPushButton::clicked, this,
            &TFormDlgDarkCompute::ButtonOkTerminateClick);
}

TFormDlgDarkCompute::~TFormDlgDarkCompute() = default;

void TFormDlgDarkCompute::ButtonActionsClick() {
    // The four result labels are cleared on both start and stop, so values from an earlier
    // measurement never stand beside a new one.
    for (QLabel *value : {ui->StaticTextcptdeb, ui->StaticTextEndCpt, ui->StaticTextDiff,
                          ui->StaticTextValueFinale})
        value->setText(QStringLiteral("-"));
    if (m_calibrationPending) {
        // "Stopper": a reading already under way runs to its end, and its result is dropped.
        m_calibrationPending = false;
        // Setting m_awaited to 0 is what drops the running reading: tokens start at 1, so no
        // reading's token ever equals 0. m_readingsRunning is left as it is, so "Démarrer" stays
        // disabled until that reading has ended.
        m_completed = false;
        m_awaited = 0;
        Timer.stop();
        ui->StaticTime->setText(QStringLiteral("-"));
        updateButton();
        return;
    }
    m_completed = false;
    // Hidden until LastCountDone accepts a value.
    ui->ButtonOkTerminate->hide();
    startReading(&TFormDlgDarkCompute::FirstCountDone);
}

void TFormDlgDarkCompute::startReading(Step done) {
    // Each reading gets a fresh token, and only the latest one started is awaited.
    const std::uint64_t token = m_nextToken++;
    m_awaited = token;
    // Counted until readingEnded takes it off, whether its result is used or dropped.
    ++m_readingsRunning;
    updateButton();
    // The QPointer turns null once the dialog is destroyed, so a reading that ends later touches
    // nothing.
    QPointer<TFormDlgDarkCompute> self(this);
    // The messages go to the application, which outlives every dialog; the end is handed to
    // this dialog only while it exists.
    TThread_Communicate::StartList({TCom_CalibratePD}, QCoreApplication::instance(), m_port,
                                   [self, token, done](TThread_Communicate &list) {
                                       if (self)
                                           self->readingEnded(token, done, list.Outcome(),
                                                              list.CalibrationPD());
                                   });
}

void TFormDlgDarkCompute::readingEnded(std::uint64_t token, Step done, const TComOutcome &outcome,
                                       const TCalibrationPD &reading) {
    // Taken off before the token check, so a dropped reading is counted off too.
    --m_readingsRunning;
    if (token != m_awaited) {
        LogMessage("Dark count: a reading ended after its measurement was stopped, dropped");
        updateButton();
        return;
    }
    m_awaited = 0;
    // The measurement ends with its second reading whether that succeeded or failed, so the button
    // goes back to "Démarrer".
    if (done == &TFormDlgDarkCompute::LastCountDone)
        m_calibrationPending = false;
    updateButton();
    if (!outcome.Succeeded()) {
        // Judged on this reading's own list: a list that took the port since has emptied the
        // shared error text. A list stopped by the monitor's close read nothing either.
        showMessage(outcome.Failed ? qs(outcome.Error) : tr("La mesure a été interrompue."));
        return;
    }
    (this->*done)(reading);
}

void TFormDlgDarkCompute::FirstCountDone(const TCalibrationPD &reading) {
    CalibrationPD_deb = reading;
    ui->StaticTextcptdeb->setText(QString::number(reading.Counter));
    // Pending from here until the second reading ends or the user stops, so during the pause the
    // button offers "Stopper".
    m_calibrationPending = true;
    CptPose = kDarkCountPauseSec;
    Timer.start();
    updateButton();
}

void TFormDlgDarkCompute::TimerTimer() {
    // Example with CptPose at 3: the first two ticks show 2 and then 1, and the third reaches 0,
    // stops the timer and starts the second reading.
    --CptPose;
    if (CptPose > 0) {
        ui->StaticTime->setText(QString::number(CptPose));
        return;
    }
    Timer.stop();
    ui->StaticTime->setText(QStringLiteral("-"));
    startReading(&TFormDlgDarkCompute::LastCountDone);
}

void TFormDlgDarkCompute::LastCountDone(const TCalibrationPD &reading) {
    CalibrationPD_end = reading;
    ui->StaticTextEndCpt->setText(QString::number(reading.Counter));
    const DarkCountResult result = EvaluateDarkCount(CalibrationPD_deb, CalibrationPD_end);
    // Difference and Value are shown whenever EvaluateDarkCount gives them, even when it refuses
    // the measurement.
    if (result.Difference)
        ui->StaticTextDiff->setText(QString::number(*result.Difference));
    if (result.Value) {
        // A refused measurement can still set m_valueFinale; only Completed() tells whether it was
        // accepted.
        m_valueFinale = *result.Value;
        ui->StaticTextValueFinale->setText(qs(DarkCountText(*result.Value)));
    }
    if (!result.Accepted) {
        showMessage(qs(result.Refusal));
        return;
    }
    m_completed = true;
    ui->ButtonOkTerminate->show();
}

void TFormDlgDarkCompute::ButtonOkTerminateClick() {
    accept();
}

void TFormDlgDarkCompute::done(int result) {
    // Whatever still runs ends unheard: the caller reads Completed() and frees the dialog.
    Timer.stop();
    // With m_awaited at 0, any reading still running is dropped in readingEnded; the QPointer
    // guards only against destruction, not against a closed dialog that still exists.
    m_calibrationPending = false;
    m_awaited = 0;
    QDialog::done(result);
}

void TFormDlgDarkCompute::updateButton() {
    ui->ButtonActions->setText(m_calibrationPending ? tr("Stopper") : tr("Démarrer"));
    // Disabled only while a first reading runs, or after a stop until the stopped reading ends, so
    // a new reading never starts while one of ours is still running.
    ui->ButtonActions->setEnabled(m_calibrationPending || m_readingsRunning == 0);
}

void TFormDlgDarkCompute::showMessage(const QString &text) {
    // Not modal to the event loop: the readings' ends and the window's polls go on meanwhile.
    auto *box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("DarkCountMessage"));
    // WA_DeleteOnClose frees the box once it is closed; open() returns at once, so a second
    // message can come over the first.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TFormDlgDarkCompute::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // The form's texts come back in the new language; the readings shown stay.
        QList<QPair<QLabel *, QString>> shown;
        for (QLabel *value : {ui->StaticTime, ui->StaticTextcptdeb, ui->StaticTextEndCpt,
                              ui->StaticTextDiff, ui->StaticTextValueFinale})
            shown.append({value, value->text()});
        // retranslateUi rewrites the form's texts, which would replace the readings shown, hence
        // the save before and the restore after; updateButton then sets the button's label in the
        // new language.
        ui->retranslateUi(this);
        for (const auto &[label, text] : shown)
            label->setText(text);
        updateButton();
    }
    QDialog::changeEvent(event);
}

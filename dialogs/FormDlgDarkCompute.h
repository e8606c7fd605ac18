// The dark-count dialog: two readings of the head's light counter, 120 s apart, with the
// photodiode covered; the rules live in DarkCountCalibration.
#pragma once

#include "model/Records.h"

#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <memory>

class TComObjRs232;
struct TComOutcome;
namespace Ui {
class TFormDlgDarkCompute;
}

class TFormDlgDarkCompute final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormDlgDarkCompute)

public:
    // `port`: the window's port object; `tickMs`: the count-down's second (shorter in tests).
    TFormDlgDarkCompute(std::shared_ptr<TComObjRs232> port, int tickMs, QWidget *parent = nullptr);
    ~TFormDlgDarkCompute() override;

    // An accepted value is in ValueFinale(): the configuration takes it.
    bool Completed() const { return m_completed; }
    double ValueFinale() const { return m_valueFinale; }
    bool CalibrationPending() const { return m_calibrationPending; }
    // The two readings of the last measurement.
    const TCalibrationPD &firstReading() const { return CalibrationPD_deb; }
    const TCalibrationPD &lastReading() const { return CalibrationPD_end; }

    // Once closed the dialog takes no reading's result any more.
    void done(int result) override;

protected:
    void changeEvent(QEvent *event) override;

private:
    using Step = void (TFormDlgDarkCompute::*)(const TCalibrationPD &);
    void ButtonActionsClick();
    void TimerTimer();
    void ButtonOkTerminateClick();
    void FirstCountDone(const TCalibrationPD &reading);
    void LastCountDone(const TCalibrationPD &reading);
    void startReading(Step done);
    void readingEnded(std::uint64_t token, Step done, const TComOutcome &outcome,
                      const TCalibrationPD &reading);
    // "Démarrer" waits while a reading of ours is still running; "Stopper" is always allowed.
    void updateButton();
    void showMessage(const QString &text);

    std::unique_ptr<Ui::TFormDlgDarkCompute> ui;
    std::shared_ptr<TComObjRs232> m_port;
    QTimer Timer;
    int CptPose = 0;
    bool m_calibrationPending = false;
    bool m_completed = false;
    double m_valueFinale = 0;
    TCalibrationPD CalibrationPD_deb;
    TCalibrationPD CalibrationPD_end;
    // The reading whose result is awaited; any other result (a stopped measurement, a closed
    // dialog) is dropped.
    std::uint64_t m_awaited = 0;
    std::uint64_t m_nextToken = 1;
    int m_readingsRunning = 0;
};

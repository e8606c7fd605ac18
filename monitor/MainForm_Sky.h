// The monitor's main window: it assembles the form and wires the timers, the order lists and
// the evaluation classes; the logic lives in those classes.
#pragma once

#include "monitor/FormExcept.h"
#include "monitor/InterfaceLanguage.h"
#include "monitor/PanelState.h"
#include "monitor/PollingScheduler.h"
#include "monitor/ReadingEvaluator.h"
#include "monitor/SaveFailureNotices.h"
#include "monitor/ShutdownCoordinator.h"
#include "monitor/StartupSequence.h"
#include "monitor/StatusTexts.h"
#include "sensorlink/Commands.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ConfigurationSequence;
class GraphPages;
class TDataTablePage;
class TStatisticsPage;
class WebPublishing;
class QLabel;
class QMenu;
class QScrollArea;
class QSystemTrayIcon;
class TComMessageEvent;
class TComObjRs232;
class TStatusLoadDatas;
class TThread_Communicate;
namespace Ui {
class TMainForm_Sky;
}

class TMainForm_Sky final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMainForm_Sky)

public:
    // Runs the window's creation (FormCreate); arguments: the command line after Qt took its
    // own options, the program name first.
    explicit TMainForm_Sky(const QStringList &arguments, QWidget *parent = nullptr);
    ~TMainForm_Sky() override;

    // The serial-link status panel: the latest message of the link, red for errors.
    void ShowComStatus(const std::string &text, bool error);

    // The port could not be opened at creation: its message (empty when it opened).
    const std::string &startupError() const { return m_startupError; }

    Ui::TMainForm_Sky &form() { return *ui; }
    QLabel *statusPanel(int index) const { return m_statusPanels[index]; }
    // The graph pages: their graphs, controls and stored scales.
    GraphPages &graphPages() { return *m_graphPages; }
    TDataTablePage &dataPage() { return *m_dataPage; }
    // Made the first time its tab is shown (or asked for here): its calendars are the dearest
    // part of the window to make, and most runs never open the page.
    TStatisticsPage &statisticsPage();
    // The publishing of the images: timer tick, menu saves, FTP password.
    WebPublishing &publishing() { return *m_publishing; }

    QTimer TimerMain;
    QTimer TimerLight;
    QTimer TimerSAVDataPeriodic;
    QTimer TimerFTP;

    // The close, log-off, suspend and resume steps of this window.
    ShutdownCoordinator &shutdown() { return *m_shutdown; }

    // The interface's language (1036 French, 1033 English); a switch to a language without
    // translation changes nothing.
    int language() const { return Langue_courante; }
    void SetLanguage_English();
    void SetLanguage_French();

    // Every form hidden, only the tray icon left (when the desktop has a tray), and back.
    void MinimizeToTray();
    void RestoreFromTray();

    // An exception no handler caught: shown in the exception dialog, or added to the one open.
    void ApplicationEventsException(const std::string &message,
                                    const std::vector<std::string> &stack);
    TFormExcept *exceptionDialog() const { return m_exceptionDialog; }

protected:
    bool event(QEvent *event) override;
    // A language switch: the form's texts, then what the window shows at run time.
    void changeEvent(QEvent *event) override;
    // Every close (close box, "Quitter", "Fermer") runs the shutdown steps first.
    void closeEvent(QCloseEvent *event) override;
    // Centres the window the first time it is shown, then shows the tray icon.
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate(const QStringList &arguments);
    void makeShutdown();
    void makePublishing();
    // The publishing timer at IntervallSec; off at 0 (a Qt timer of 0 ms never pauses).
    void applyPublishingInterval();
    void makeConfiguration();
    void buildStatusBar();
    void buildTray();
    void showTray();
    void buildPages();
    void wire();
    std::optional<HistoryLoadError> ReloadDatas();
    std::string caption() const;
    void setLanguage(int languageId);
    void AnglaisMenuClick();
    void FrancaisMenuClick();
    void reapplyRuntimeTexts();
    void ButtontextEClick();

    void TimerMainTimer();
    void TimerLightTimer();
    void TimerSAVDataPeriodicTimer();
    void UpdateCloudLegendHint();

    // The weather, light and save timers from zero at the test scale, unless the monitor is
    // closing or asleep; false when they stay off.
    bool startMeasuringTimers();
    void stopMeasuringTimers();
    // Opens the port if it is not open (outside simulation), then runs the start-up list
    // (raises the open error).
    void startStartupList();
    // Shows and logs why the start-up failed, and tries it again a weather period later.
    void startupFailed(const std::string &error);
    void retryStartup();
    void OnAfterStartUp_threadOver(TThread_Communicate &list);
    // A list that downloaded the head's memory has ended, whichever way.
    void downloadListEnded();
    void AffData_threadOver(TThread_Communicate &list);
    // A weather poll that downloaded the head's memory before setting its clock.
    void AffDataAfterDownload_threadOver(TThread_Communicate &list);
    void evaluateReading();
    void ButtonDesarmRainClick();
    void ExporterlesdonnesenCSVClick();
    void exportCsv(const std::string &chosen);
    void OnterminateRearm(TThread_Communicate &list);

    void WMComError(const TComMessageEvent &message);
    void WMComVersion(const TComMessageEvent &message);
    void WMComProgress(const TComMessageEvent &message);

    void applyView(const ReadingView &view);
    void setPanel(QLabel *panel, const PanelState &state);
    // A status-bar panel's text, made again in the new language after a switch.
    void setStatusPanel(int index, std::function<std::string()> text);
    // Logs the text and shows it in a message box unless one is already up: repeated failures
    // must not stack boxes on an unattended screen.
    void showError(const std::string &text);
    // The same for a notice that is no failure.
    void showNotice(const std::string &text);
    void showBox(const std::string &text, bool error);
    // ended, when given, runs first when the list has ended, or at once when its thread could
    // not start (what kept it from starting is raised then).
    void startList(std::vector<Tcommand> orders,
                   void (TMainForm_Sky::*handler)(TThread_Communicate &),
                   void (PollingScheduler::*ended)() = nullptr);
    // The same for a poll, whose failure to start is logged and shown: the next one tries again.
    void startPoll(std::vector<Tcommand> orders,
                   void (TMainForm_Sky::*handler)(TThread_Communicate &),
                   void (PollingScheduler::*ended)());
    // What the keeper of the head's memory asks of the weather poll starting now.
    HeadMemoryPlan headMemoryPlan() const;

    std::unique_ptr<Ui::TMainForm_Sky> ui;
    std::unique_ptr<GraphPages> m_graphPages; // goes before the form it works on
    std::unique_ptr<WebPublishing> m_publishing;
    QLabel *m_statusPanels[3] = {};
    TDataTablePage *m_dataPage = nullptr;
    TStatisticsPage *m_statisticsPage = nullptr;
    QScrollArea *m_statisticsArea = nullptr;
    TDateTime m_statisticsFrom = 0; // the stored period, for the page once it is made
    TDateTime m_statisticsTo = 0;
    QSystemTrayIcon *TrayIcon = nullptr;
    QMenu *PopupMenuTray = nullptr;

    ReadingEvaluator m_evaluator{3}; // holds MedianSky, Toggle_GoodCond, FUnderSampleDataFactor
    SaveFailureNotices m_saveFailures;
    PollingScheduler m_scheduler; // TimerSec, TimerSecLight
    std::shared_ptr<TComObjRs232> ComObjRs232;
    std::unique_ptr<ShutdownCoordinator> m_shutdown;
    ConfigurationSequence *m_configuration = nullptr; // child of the window
    TStatusLoadDatas *StatusLoadDatas = nullptr;
    double m_pollScale = 1;
    // Runs the start-up again while it has not run clean (off once it has, whatever started
    // the polls meanwhile).
    QTimer m_startupRetry;
    QPointer<QMessageBox> m_errorBox; // the one box shown, while it is open
    InterfaceLanguage m_language;
    // What the window shows at run time, kept to show it again after a language switch.
    std::optional<ReadingView> m_lastView;
    ComStatusView m_comStatus;
    std::function<std::string()> m_statusTexts[3];
    QPointer<TFormExcept> m_exceptionDialog;
    std::vector<QPointer<QWidget>> m_hiddenInTray;
    bool m_shownOnce = false;
    std::string m_startupError;
    int Langue_courante = 0;
};

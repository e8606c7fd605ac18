#include "monitor/MainForm_Sky.h"

#include "dialogs/ConfigurationSequence.h"
#include "dialogs/FileChooser.h"
#include "dialogs/FormConfigBrumac.h"
#include "monitor/ApplicationEvents.h"
#include "monitor/CsvExport.h"
#include "monitor/DataTablePage.h"
#include "monitor/FormExcept.h"
#include "monitor/GraphPages.h"
#include "monitor/LiveSnapshot.h"
#include "monitor/ReadingEffects.h"
#include "monitor/RelayRearm.h"
#include "monitor/StartupSequence.h"
#include "monitor/StatisticsPage.h"
#include "monitor/StatusLoadDatas.h"
#include "monitor/StatusTexts.h"
#include "monitor/ThreadsAtExit.h"
#include "monitor/WebPublishing.h"
#include "ui_MainForm_Sky.h"

#include "graphs/GraphWidgets.h"
#include "model/AutomationState.h"
#include "model/DataFiles.h"
#include "model/Errors.h"
#include "model/Folders.h"
#include "model/InterfaceText.h"
#include "model/Locks.h"
#include "model/Log.h"
#include "model/ModelUtilities.h"
#include "model/NumberText.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "model/ShellServices.h"
#include "sensorlink/ComMessages.h"
#include "sensorlink/ComObjRs232.h"
#include "sensorlink/ComThread.h"
#include "sensorlink/HeadClock.h"
#include "sensorlink/SensorOrders.h"
#include "webpublish/FtpLoaderThread.h"
#include "webpublish/WebPassword.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

QString qs(const std::string &text) {
    return QString::fromStdString(text);
}

// A text the evaluation keeps in French, in the interface's language.
QString viewText(const std::string &text) {
    return QCoreApplication::translate("ReadingView", text.c_str());
}

// Gives the label the size of the widest of its possible texts: a new text then repaints the
// label alone, where a label sized by its text would lay the window out again at each change.
void FixSizeForTexts(QLabel *label, const std::vector<std::string> &samples) {
    const QString text = label->text();
    QSize size;
    for (const std::string &sample : samples) {
        label->setText(qs(sample));
        size = size.expandedTo(label->sizeHint());
    }
    label->setText(text);
    label->setFixedSize(size);
}

// The countdown labels of the information page change every second.
void FixCountdownSizes(Ui::TMainForm_Sky &form) {
    const std::vector<std::string> periods = {SecondsToText(59), SecondsToText(3599),
                                              SecondsToText(359999)};
    for (QLabel *label : {form.LabelInterValMes, form.LabelDateRemaining,
                          form.LabelInterValMesLight, form.LabelDateRemainingLight})
        FixSizeForTexts(label, periods);
    const TDateTime sample = EncodeDateTime(2088, 12, 28, 20, 58, 58, 0);
    const std::vector<std::string> ages = {ReadingAgeText(sample, sample + 9999.9 / 24)};
    for (QLabel *label : {form.LabelLastDateMeasurments, form.LabelLastDateMeasurmentslight})
        FixSizeForTexts(label, ages);
}

} // namespace

TMainForm_Sky::TMainForm_Sky(const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TMainForm_Sky>()) {
    ui->setupUi(this);
    FixCountdownSizes(*ui);
    m_graphPages = std::make_unique<GraphPages>(*ui, *this);
    buildPages();
    buildStatusBar();
    buildTray();
    TimerMain.setInterval(1000);
    TimerLight.setInterval(1000);
    TimerSAVDataPeriodic.setInterval(1800000);
    TimerFTP.setInterval(60000);
    makePublishing();
    wire();
    makeShutdown();
    makeConfiguration();
    TApplication::setExceptionHandler(
        [this](const std::string &message, const std::vector<std::string> &stack) {
            ApplicationEventsException(message, stack);
        });
    FormCreate(arguments);
}

void TMainForm_Sky::makePublishing() {
    WebPublishing::Hooks hooks;
    GraphPages &pages = *m_graphPages;
    hooks.Sources.shownGraph = [&pages](GraphField field) -> TimeSeriesGraph * {
        TGraphicSpecial *control = pages.graph(field);
        return control != nullptr ? &control->graph() : nullptr;
    };
    hooks.Sources.shownRose = [&pages]() -> WindRose * {
        TWindDisplay *rose = pages.WindDisplay();
        return rose != nullptr ? &rose->rose() : nullptr;
    };
    hooks.Sources.setUpGraph = [&pages](GraphField field, TimeSeriesGraph &copy) {
        pages.setUpCopy(field, copy);
    };
    hooks.Sources.setUpRose = [&pages](WindRose &rose) { pages.setUpRose(rose); };
    hooks.Sources.infoPage = [this]() -> QWidget * { return ui->TabSheetInfos; };
    hooks.ShowError = [this](const std::string &text) { showError(text); };
    hooks.ShowNotice = [this](const std::string &text) { showNotice(text); };
    hooks.MayStartUpload = [this] { return m_shutdown->measuringAllowed(); };
    hooks.IntervalChanged = [this] { applyPublishingInterval(); };
    m_publishing = std::make_unique<WebPublishing>(std::move(hooks));
    // An upload still running when the message loop ends is waited for (and told to stop).
    static std::once_flag exitWait;
    std::call_once(exitWait,
                   [] { AddExitWait("the FTP upload", [] { return FtpInProgress.load(); }); });
}

void TMainForm_Sky::applyPublishingInterval() {
    const int interval = SecondsTimerIntervalMs(SetupInfos.SetupWebPublish.IntervallSec, 1);
    if (interval > 0) {
        TimerFTP.setInterval(interval);
        TimerFTP.start();
    } else {
        TimerFTP.stop();
    }
}

void TMainForm_Sky::makeShutdown() {
    ShutdownHooks hooks;
    hooks.Receiver = this;
    hooks.StopMeasuringTimers = [this] {
        stopMeasuringTimers();
        m_startupRetry.stop();
    };
    hooks.ResumeListEnded = [this](TThread_Communicate &list) { OnAfterStartUp_threadOver(list); };
    hooks.ShowError = [this](const std::string &text) {
        QMessageBox::critical(this, QStringLiteral("Brumacast"), qs(text));
    };
    hooks.StopPublishing = [this] {
        TimerFTP.stop();
        m_publishing->stop();
    };
    hooks.WriteGraphScales = [this] { return m_graphPages->writeScales(); };
    hooks.Finished = [](int exitStatus) { QCoreApplication::exit(exitStatus); };
    m_shutdown = std::make_unique<ShutdownCoordinator>(ComObjRs232, std::move(hooks));
}

void TMainForm_Sky::makeConfiguration() {
    ConfigurationHooks hooks;
    hooks.Receiver = this;
    hooks.MeasuringAllowed = [this] { return m_shutdown->measuringAllowed(); };
    hooks.StopPolls = [this] {
        stopMeasuringTimers();
        m_scheduler.restart();
    };
    hooks.StartPolls = [this] { startMeasuringTimers(); };
    hooks.ShowComStatus = [this](const std::string &text, bool error) {
        ShowComStatus(text, error);
    };
    hooks.ShowError = [this](const std::string &text) { showError(text); };
    hooks.SettingsApplied = [this] {
        ui->LabelInterValMes->setText(qs(SecondsToText(SetupInfos.InterValQuickPoolSec)));
        ui->LabelInterValMesLight->setText(qs(SecondsToText(SetupInfos.InterValLightPoolSec)));
        for (QLabel *label : {ui->LabelDateRemaining, ui->LabelLastDateMeasurments,
                              ui->LabelDateRemainingLight, ui->LabelLastDateMeasurmentslight})
            label->setText(QStringLiteral("???"));
        m_graphPages->UpdateLightTabCaption();
        m_graphPages->repaintGraphs();
        UpdateCloudLegendHint();
        m_scheduler.restart();
        m_evaluator.resetUndersampling(SetupInfos.UnderSampleDataFactor);
    };
    hooks.RunningChanged = [this](bool running) {
        ui->Configuration1->setEnabled(!running);
        m_dataPage->refreshMaintenance(); // its order list may download the head's memory
    };
    hooks.ShowDialog = [this](const ConfigForm &form, ConfigurationHooks::Check check,
                              ConfigurationHooks::Done done) {
        auto *dialog = new TFormConfigBrumac(this);
        dialog->setObjectName(QStringLiteral("FormConfigBrumac"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setForm(form);
        dialog->setAcceptCheck(std::move(check));
        dialog->setDarkCountLink(ComObjRs232, SecondTimerIntervalMs(m_pollScale));
        // Modal without a loop of its own: the polls, messages and automation calls go on.
        connect(dialog, &QDialog::finished, this, [dialog, done = std::move(done)](int result) {
            done(result == QDialog::Accepted ? std::optional<ConfigForm>(dialog->form())
                                             : std::nullopt);
        });
        dialog->open();
    };
    m_configuration = new ConfigurationSequence(ComObjRs232, std::move(hooks), this);
}

void TMainForm_Sky::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    QTimer::singleShot(0, this, [this] {
        // At the size its laid-out texts need, known once the layout requests of the first
        // show have been served: the form's size or more.
        if (const QScreen *screen = QApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        // The tray icon comes from the icon theme, whose first look-up (the theme's index, the
        // image plugins) costs more than many widgets: not before the window shows.
        showTray();
    });
}

void TMainForm_Sky::closeEvent(QCloseEvent *event) {
    if (m_shutdown->close(CloseCause::User))
        event->accept();
    else
        event->ignore();
}

TMainForm_Sky::~TMainForm_Sky() {
    TimerMain.stop();
    TimerLight.stop();
    TimerSAVDataPeriodic.stop();
    TimerFTP.stop();
    m_publishing->stop();
    delete StatusLoadDatas;
    // Order lists still running stop between orders; the modules they use close after us.
    if (ComObjRs232) {
        ComObjRs232->SetClosing(true);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (NbThreadComRunning.load() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    TApplication::setExceptionHandler({});
    LogMessage("Application closed");
    LogMessage("");
}

void TMainForm_Sky::buildStatusBar() {
    const int widths[3] = {150, 300, 50};
    for (int i = 0; i < 3; ++i) {
        m_statusPanels[i] = new QLabel(this);
        m_statusPanels[i]->setObjectName(QStringLiteral("StatusBarPanel%1").arg(i));
        m_statusPanels[i]->setMinimumWidth(widths[i]);
        m_statusPanels[i]->setFrameShape(QFrame::Panel);
        m_statusPanels[i]->setFrameShadow(QFrame::Sunken);
        ui->StatusBar->addWidget(m_statusPanels[i], i == 2 ? 1 : 0);
    }
}

void TMainForm_Sky::buildTray() {
    PopupMenuTray = new QMenu(this);
    PopupMenuTray->setObjectName(QStringLiteral("PopupMenuTray"));
    PopupMenuTray->addAction(ui->RestaureMenu);
    PopupMenuTray->addAction(ui->FermerMenu);
    TrayIcon = new QSystemTrayIcon(this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setToolTip(tr("Moniteur de nuages"));
    TrayIcon->setContextMenu(PopupMenuTray);
}

void TMainForm_Sky::showTray() {
    TrayIcon->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    if (QSystemTrayIcon::isSystemTrayAvailable())
        TrayIcon->show();
}

void TMainForm_Sky::buildPages() {
    const auto host = [](QWidget *tab, QWidget *page) {
        auto *layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
    };
    m_dataPage = new TDataTablePage([this] { return m_graphPages->skyMinusGround(); });
    host(ui->TabSheetDatas, m_dataPage);
    // The statistics controls keep their sizes: a window made smaller than them scrolls the page
    // rather than growing.
    m_statisticsArea = new QScrollArea();
    m_statisticsArea->setFrameShape(QFrame::NoFrame);
    m_statisticsArea->setWidgetResizable(true);
    host(ui->TabSheetStats, m_statisticsArea);
    connect(ui->PageControl, &QTabWidget::currentChanged, this, [this] {
        if (ui->PageControl->currentWidget() == ui->TabSheetStats)
            statisticsPage();
    });
}

TStatisticsPage &TMainForm_Sky::statisticsPage() {
    if (m_statisticsPage == nullptr) {
        m_statisticsPage = new TStatisticsPage();
        m_statisticsPage->setPeriodDays(m_statisticsFrom, m_statisticsTo);
        m_statisticsArea->setWidget(m_statisticsPage);
    }
    return *m_statisticsPage;
}

void TMainForm_Sky::wire() {
    connect(&TimerMain, &QTimer::timeout, this, &TMainForm_Sky::TimerMainTimer);
    connect(&TimerLight, &QTimer::timeout, this, &TMainForm_Sky::TimerLightTimer);
    connect(&TimerSAVDataPeriodic, &QTimer::timeout, this,
            &TMainForm_Sky::TimerSAVDataPeriodicTimer);
    m_startupRetry.setSingleShot(true);
    connect(&m_startupRetry, &QTimer::timeout, this, &TMainForm_Sky::retryStartup);
    WebPublishing *publishing = m_publishing.get();
    connect(&TimerFTP, &QTimer::timeout, publishing, &WebPublishing::TimerFTPTimer);
    connect(ui->Sauvercopiecran1, &QAction::triggered, publishing,
            &WebPublishing::SauvercopiecranClick);
    connect(ui->SauverimagesFTP1, &QAction::triggered, publishing,
            &WebPublishing::SauverimagespourtransfertFTP1Click);
    connect(ui->PublicationWeb1, &QAction::triggered, publishing,
            [this, publishing] { publishing->PublicationWebSetupMenuClick(this); });
    connect(ui->ButtonDesarmRain, &QPushButton::clicked, this,
            &TMainForm_Sky::ButtonDesarmRainClick);
    connect(ui->ExporterCSV1, &QAction::triggered, this,
            &TMainForm_Sky::ExporterlesdonnesenCSVClick);
    connect(ui->Configuration1, &QAction::triggered, this,
            [this] { m_configuration->ConfigurationMenuClick(); });
    connect(ui->Quitter1, &QAction::triggered, this, &QWidget::close);
    connect(ui->FermerMenu, &QAction::triggered, this, &QWidget::close);
    connect(ui->RestaureMenu, &QAction::triggered, this, &TMainForm_Sky::RestoreFromTray);
    connect(TrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    RestoreFromTray();
            });
    connect(ui->AnglaisMenu, &QAction::triggered, this, &TMainForm_Sky::AnglaisMenuClick);
    connect(ui->FrancaisMenu, &QAction::triggered, this, &TMainForm_Sky::FrancaisMenuClick);
    connect(ui->VoirRepDonnees1, &QAction::triggered, this, [] { OpenExplorer(DataPath); });
    connect(ui->VoirRepImages1, &QAction::triggered, this, [] { OpenExplorer(JpegPath); });
    connect(ui->ButtontextE, &QPushButton::clicked, this, &TMainForm_Sky::ButtontextEClick);
}

void TMainForm_Sky::FormCreate(const QStringList &arguments) {
    // Numbers are formatted by NumberText with "." whatever the locale; Qt's own conversions
    // are kept to the C locale as well.
    QLocale::setDefault(QLocale::c());
    // The user's own language when its texts are here (the French source always is).
    Langue_courante = UserLanguageId();
    if (Langue_courante == kLanguageEnglish && !m_language.use(kLanguageEnglish))
        Langue_courante = kLanguageFrench;
    setWindowTitle(QString::fromStdString(caption()));
    m_pollScale = PollScaleFromEnvironment();

    LogMessage(Format("Application start : %s", windowTitle().toStdString()));
    LogMessage(Format("Storage data path : %s", DataPath));
    LogMessage(Format("Storage Log  path : %s", LogPath));
    LogMessage(Format("Storage Jpeg path : %s", JpegPath));
    ReadMonthsToLoad();

    SimulationMode = IsSimulationSwitch(arguments);
    DebugMode = DebugMarkerPresent();
    ui->ButtontextE->setVisible(DebugMode);
    if (!DebugMode) {
        ui->PageControl->removeTab(ui->PageControl->indexOf(ui->TabSheetHeater));
        ui->PageControl->removeTab(ui->PageControl->indexOf(ui->TabSheetVoltage));
        ui->CheckBoxDisplaySkyMinusGround->setChecked(true);
        ui->CheckBoxDisplaySkyMinusGround->setVisible(false);
    }

    const StartupSettings settings = ReadStartupSettings(m_publishing->DateStartFTP);
    m_statisticsFrom = settings.StatsFrom;
    m_statisticsTo = settings.StatsTo;
    std::string languageText;
    if (settings.CurrentLang == kLanguageFrench) {
        // The program's own texts are French: a translation the user's locale brought goes.
        m_language.use(kLanguageFrench);
        Langue_courante = kLanguageFrench;
        languageText = "French";
        ui->FrancaisMenu->setChecked(true);
        ui->AnglaisMenu->setChecked(false);
    } else {
        if (settings.CurrentLang == kLanguageEnglish)
            SetLanguage_English();
        if (Langue_courante == kLanguageEnglish) {
            languageText = "English";
            ui->AnglaisMenu->setChecked(true);
            ui->FrancaisMenu->setChecked(false);
        }
    }
    LogMessage(Format("Application language : %s  (%d)", languageText, Langue_courante));
    m_graphPages->UpdateLightTabCaption();
    m_evaluator.resetUndersampling(SetupInfos.UnderSampleDataFactor);

    LogMessage("Config, OK, loading data...");
    std::optional<HistoryLoadError> historyError;
    {
        // Freed whatever the load does.
        auto loading = std::make_unique<TStatusLoadDatas>();
        StatusLoadDatas = loading.get();
        struct Forget {
            TStatusLoadDatas *&form;
            ~Forget() { form = nullptr; }
        } forget{StatusLoadDatas};
        StatusLoadDatas->showNow();
        LogMessage("Data load...");
        historyError = ReloadDatas();
    }

    ui->PanelRS232Stat->setText(QString());
    ComObjRs232 = std::make_shared<TComObjRs232>();
    std::vector<std::string> startupErrorStack;
    try {
        startStartupList();
    } catch (const std::exception &e) {
        // The window still opens; the start-up is tried again at each weather period.
        m_startupError = e.what();
        startupErrorStack = ExceptionStackLines(e);
        startupFailed(m_startupError);
    }

    FormReady = true;
    ui->PageControl->setCurrentWidget(ui->TabSheetInfos);
    UpdateCloudLegendHint();
    applyPublishingInterval();
    // Publishing needs the password: the keyring is asked now, not at the first tick.
    if (SetupInfos.SetupWebPublish.Enabled)
        m_publishing->password().whenKnown([] {});
    // An error nothing here can mend: it goes to the dialog of errors no handler caught, as if
    // it had left the start-up through the event loop.
    if (historyError)
        ApplicationEventsException(historyError->Message, historyError->Stack);
    if (!m_startupError.empty())
        ApplicationEventsException(m_startupError, startupErrorStack);
}

std::optional<HistoryLoadError> TMainForm_Sky::ReloadDatas() {
    // A history that cannot be read must not keep the monitor from measuring: it starts with
    // what could be read, or nothing, and the exception dialog says why once the window is up.
    return LoadHistory();
}

void TMainForm_Sky::startList(std::vector<Tcommand> orders,
                              void (TMainForm_Sky::*handler)(TThread_Communicate &),
                              void (PollingScheduler::*ended)()) {
    QPointer<TMainForm_Sky> self(this);
    TThread_Communicate::TEndHandler end;
    if (handler != nullptr || ended != nullptr)
        end = [self, handler, ended](TThread_Communicate &list) {
            if (!self)
                return;
            if (ended != nullptr)
                (self->m_scheduler.*ended)();
            if (handler != nullptr)
                (self.data()->*handler)(list);
        };
    try {
        TThread_Communicate::StartList(std::move(orders), this, ComObjRs232, std::move(end));
    } catch (...) {
        // No thread, so no end handler: the poll it was marked for is over all the same.
        if (ended != nullptr)
            (m_scheduler.*ended)();
        throw;
    }
}

void TMainForm_Sky::downloadListEnded() {
    // A download cut short by an error never sends its last progress message: the form that
    // shows it must not stay on top of everything for good.
    delete StatusLoadDatas;
    StatusLoadDatas = nullptr;
    m_dataPage->refreshMaintenance(); // the download, if any, is over
}

void TMainForm_Sky::startStartupList() {
    if (!SimulationMode && !ComObjRs232->IsOpen()) {
        const int port = SetupInfos.SetupInfos_HW.PortCOM;
        ComObjRs232->OpenCom(port, SetupInfos.SetupInfos_HW.OverBlueTooth);
        LogMessage(Format("Opened COM%d", port));
    }
    startList(StartupOrders(), &TMainForm_Sky::OnAfterStartUp_threadOver);
}

void TMainForm_Sky::startupFailed(const std::string &error) {
    ShowComStatus(error, true);
    LogMessage("Startup failed ! -> " + error);
    // One bad reply, a head powered late or an adapter plugged in after the start must not
    // leave the monitor idle for the whole run: the start-up runs again a weather period later.
    if (!m_shutdown->measuringAllowed())
        return;
    m_startupRetry.setInterval(
        SecondsTimerIntervalMs(SetupInfos.InterValQuickPoolSec, m_pollScale));
    m_startupRetry.start();
}

void TMainForm_Sky::retryStartup() {
    if (!m_shutdown->measuringAllowed())
        return;
    if (NbThreadComRunning.load() > 0) {
        // The port is in use (the configuration's list, say): its end may start the polls, or
        // the next period tries again.
        m_startupRetry.start();
        return;
    }
    try {
        startStartupList();
    } catch (const std::exception &e) {
        startupFailed(e.what());
    }
}

void TMainForm_Sky::OnAfterStartUp_threadOver(TThread_Communicate &list) {
    downloadListEnded();
    try {
        const TComOutcome outcome = list.Outcome();
        if (outcome.Stopped) {
            LogMessage("Order list ended while closing or suspended: the timers stay off");
        } else if (outcome.Succeeded()) {
            // Only a start-up that ran clean ends the retries: polls started by a configuration
            // meanwhile have not read the head's memory nor set its clock.
            m_startupRetry.stop();
            if (startMeasuringTimers())
                LogMessage("Startup complete...");
        } else {
            startupFailed(outcome.Error);
        }
        // The graphs show what the download brought without waiting for the first poll.
        m_graphPages->FormResize();
    } catch (const std::exception &e) {
        showError(std::string("OnAfterStartUp_threadOver -> ") + e.what());
    }
}

bool TMainForm_Sky::startMeasuringTimers() {
    if (!m_shutdown->measuringAllowed()) {
        LogMessage("Order list ended while closing or suspended: the timers stay off");
        return false;
    }
    m_scheduler.restart();
    ui->LabelInterValMes->setText(qs(SecondsToText(SetupInfos.InterValQuickPoolSec)));
    ui->LabelInterValMesLight->setText(qs(SecondsToText(SetupInfos.InterValLightPoolSec)));
    TimerMain.setInterval(SecondTimerIntervalMs(m_pollScale));
    TimerLight.setInterval(SecondTimerIntervalMs(m_pollScale));
    TimerMain.start();
    TimerLight.start();
    const int save = SaveTimerIntervalMs(SetupInfos.TimeMinIntSavDatas, m_pollScale);
    if (save > 0) {
        TimerSAVDataPeriodic.setInterval(save);
        TimerSAVDataPeriodic.start();
    } else {
        TimerSAVDataPeriodic.stop();
    }
    return true;
}

void TMainForm_Sky::stopMeasuringTimers() {
    TimerMain.stop();
    TimerLight.stop();
    TimerSAVDataPeriodic.stop();
}

void TMainForm_Sky::TimerMainTimer() {
    // The order lists write the reading meanwhile: its time is read from a copy.
    const auto live = TakeLiveSnapshot();
    const PollTick tick = m_scheduler.weatherTick(SetupInfos.InterValQuickPoolSec,
                                                  live ? live->Reading.DateSysteme : 0, Now());
    ui->LabelDateRemaining->setText(qs(tick.Remaining));
    if (tick.LastReading)
        ui->LabelLastDateMeasurments->setText(qs(*tick.LastReading));
    if (tick.StartPoll) {
        setStatusPanel(1, [] { return DisplaySpanText(SetupInfos.RangeDateDisplay); });
        if (!m_scheduler.openWeatherPoll()) {
            LogMessage("Weather poll left out: the last one has not ended yet");
            return;
        }
        // The head's clock stays on the local time it was given: after a daylight-saving change
        // this poll sets it again first. After a failed order it downloads what the head
        // recorded unread first. A list that fails before the clock is set leaves both to the
        // next poll.
        WeatherPoll poll =
            PlanWeatherPoll(HeadClockUtcOffset(), LocalUtcOffsetSeconds(), headMemoryPlan());
        if (!poll.Note.empty())
            LogMessage(poll.Note);
        const bool downloads = poll.Orders.front() == TCom_DownLoadData;
        startPoll(std::move(poll.Orders),
                  downloads ? &TMainForm_Sky::AffDataAfterDownload_threadOver
                            : &TMainForm_Sky::AffData_threadOver,
                  &PollingScheduler::weatherPollEnded);
    }
}

HeadMemoryPlan TMainForm_Sky::headMemoryPlan() const {
    const auto memory = InstalledHeadMemory();
    if (memory->DownloadAtThisWeatherPoll())
        return HeadMemoryPlan::Download;
    if (memory->RetryResetAtThisWeatherPoll())
        return HeadMemoryPlan::ResetOwed;
    return HeadMemoryPlan::Nothing;
}

void TMainForm_Sky::startPoll(std::vector<Tcommand> orders,
                              void (TMainForm_Sky::*handler)(TThread_Communicate &),
                              void (PollingScheduler::*ended)()) {
    try {
        startList(std::move(orders), handler, ended);
    } catch (const std::exception &e) {
        // Its mark is cleared (startList): the next period starts a poll again.
        LogMessage(std::string("Poll not started -> ") + e.what());
        ShowComStatus(e.what(), true);
    }
}

void TMainForm_Sky::TimerLightTimer() {
    const auto live = TakeLiveSnapshot();
    const PollTick tick = m_scheduler.lightTick(SetupInfos.InterValLightPoolSec,
                                                live ? live->LightPrevDate : 0, Now());
    ui->LabelDateRemainingLight->setText(qs(tick.Remaining));
    if (tick.LastReading)
        ui->LabelLastDateMeasurmentslight->setText(qs(*tick.LastReading));
    if (!tick.StartPoll)
        return;
    if (!m_scheduler.openLightPoll()) {
        LogMessage("Light poll left out: the last one has not ended yet");
        return;
    }
    startPoll({TCom_GetLightLevel}, nullptr, &PollingScheduler::lightPollEnded);
}

void TMainForm_Sky::TimerSAVDataPeriodicTimer() {
    LogMessage("Periodic datasave start");
    try {
        SaveDataFiles(DataPath, 2, DataStation);
        m_saveFailures.allSaved();
        InstalledHeadMemory()->NoteHistorySaved();
        LogMessage("Periodic datasave done");
    } catch (const EMonthsNotSaved &e) {
        // Every other month is saved. Each failing month is shown once, then logged at each
        // save, which tries it again.
        const std::string shown = m_saveFailures.newFailures(e);
        if (shown.empty())
            LogMessage("Periodic datasave -> not saved yet : " + e.Message());
        else
            showError(TrText("Messages", "Erreur lors de la sauvegarde périodique -> ") + shown);
    } catch (const std::exception &e) {
        // The history in memory is untouched; the timer tries again at its next tick.
        showError(TrText("Messages", "Erreur lors de la sauvegarde périodique -> ") + e.what());
    }
}

void TMainForm_Sky::UpdateCloudLegendHint() {
    try {
        ui->PanelCLOUDs->setToolTip(qs(CloudLegendHint(SetupInfos)));
    } catch (const std::exception &) {
        // The hint keeps its former text.
    }
}

void TMainForm_Sky::AffData_threadOver(TThread_Communicate &list) {
    // Judged on this list's own outcome: a list that waited for the port has emptied the
    // shared error text by now.
    const TComOutcome outcome = list.Outcome();
    if (outcome.Failed) {
        ShowComStatus(outcome.Error, true);
        return;
    }
    if (outcome.Stopped) // the window is closing: no reading came
        return;
    evaluateReading();
}

void TMainForm_Sky::AffDataAfterDownload_threadOver(TThread_Communicate &list) {
    downloadListEnded();
    AffData_threadOver(list);
}

void TMainForm_Sky::evaluateReading() {
    try {
        const auto live = TakeLiveSnapshot();
        if (!live) {
            // Held by an outer frame of this thread that is waiting: this reading is skipped,
            // the next poll brings a new one.
            LogMessage("AffData_threadOver -> reading skipped, data busy");
            return;
        }
        const TcapteursInfos &reading = live->Reading;
        const ReadingOutcome outcome = m_evaluator.evaluate(reading, live->Setup, ReadHistoryTail(),
                                                            ClarityIIData, ClarityData);
        applyView(outcome.View);
        const ReadingEffectsResult effects = CarryOutReading(outcome, reading);
        // Shown once per closing (logged at each try): the relay program is tried again at
        // each reading until it starts, and a box every poll would bury the window.
        if (effects.ProgramTried && m_evaluator.relayProgramTried(effects.ProgramError.empty()))
            showBox(effects.ProgramError, true);
        ui->ButtonDesarmRain->setEnabled(m_evaluator.relaySignalled());
        m_graphPages->repaintAfterReading();
        if (const auto status =
                ReadingStatus(effects.WeatherFileFailure, ui->PanelRS232Stat->text().toStdString()))
            ShowComStatus(status->Text, status->Error);
        setStatusPanel(2, [this] {
            return StoredPointsText(ReadHistoryTail().Count, SetupInfos.SetupWebPublish.Enabled,
                                    FtpInProgress.load(), m_publishing->DateStartFTP, Now());
        });
    } catch (const std::exception &e) {
        showError(EvaluationErrorText(e.what()));
    }
}

void TMainForm_Sky::applyView(const ReadingView &view) {
    m_lastView = view;
    ui->LabelLastDateMeasurments->setText(qs(view.LastMeasurement));
    ui->StaticTextTempSF->setText(qs(view.TempSF));
    ui->StaticTextRainTempSF->setText(qs(view.RainTempSF));
    ui->StaticTextIRCANTemp->setText(qs(view.IRCANTemp));
    ui->StaticTextSkyTempSF->setText(qs(view.SkyTempSF));
    setPanel(ui->Panel_WeatherSF, view.WeatherSF);
    ui->StaticTextHumidSF->setText(qs(view.HumidSF));
    setPanel(ui->PanelHumidity, view.Humidity);
    ui->StaticTextDewpointSF->setText(qs(view.DewpointSF));
    setPanel(ui->Panel_RainSF, view.RainSF);
    ui->StaticTextSpeedWindSFG->setText(viewText(view.SpeedWindSFG));
    ui->StaticTextDirWindSFG->setText(viewText(view.DirWindSFG));
    setPanel(ui->PanelWIND, view.Wind);
    ui->PanelTempWindChill->setText(viewText(view.TempWindChill));
    ui->PanelPower->setText(qs(view.Power));
    ui->StaticTextPowerVolts->setText(qs(view.PowerVolts));
    ui->LabelDefrost->setText(viewText(view.Defrost));
    setPanel(ui->PanelAbriDome, view.AbriDome);
    ui->StaticTextLightSF->setText(viewText(view.LightSF));
    ui->StaticTextMag->setText(viewText(view.Mag));
    setPanel(ui->PanelSkyBgd, view.SkyBgd);
}

void TMainForm_Sky::setPanel(QLabel *panel, const PanelState &state) {
    panel->setText(viewText(state.Text));
    panel->setToolTip(state.Hint.empty() ? QString() : viewText(state.Hint));
    QPalette palette = panel->palette();
    const Rgb rgb = PanelRgb(state.Colour);
    palette.setColor(QPalette::Window, state.Colour == PanelColour::Neutral
                                           ? QApplication::palette().color(QPalette::Button)
                                           : QColor(rgb.Red, rgb.Green, rgb.Blue));
    palette.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
    panel->repaint();
}

void TMainForm_Sky::setStatusPanel(int index, std::function<std::string()> text) {
    m_statusTexts[index] = std::move(text);
    m_statusPanels[index]->setText(qs(m_statusTexts[index]()));
}

void TMainForm_Sky::ShowComStatus(const std::string &text, bool error) {
    const ComStatusView view = MakeComStatus(text, error, Now());
    m_comStatus = view;
    ui->PanelRS232Stat->setToolTip(qs(view.Hint));
    ui->PanelRS232Stat->setText(qs(view.Text));
    QPalette palette = ui->PanelRS232Stat->palette();
    palette.setColor(QPalette::Window, view.Error
                                           ? QColor(255, 0, 0)
                                           : QApplication::palette().color(QPalette::Button));
    ui->PanelRS232Stat->setPalette(palette);
    ui->PanelRS232Stat->setAutoFillBackground(true);
}

void TMainForm_Sky::ButtonDesarmRainClick() {
    startList({TCom_RearmTrig}, &TMainForm_Sky::OnterminateRearm);
}

void TMainForm_Sky::OnterminateRearm(TThread_Communicate &list) {
    try {
        RearmResult result;
        {
            // The readings order writes these states under CS_Data too.
            PumpingLock lock(CS_Data);
            if (!lock.owns())
                throw Exception("data busy");
            result = ApplyRearmOutcome(list.Outcome().Succeeded(), SetupInfos, ClarityIIData);
        }
        setPanel(ui->PanelAbriDome, result.AbriDome);
        if (m_lastView)
            m_lastView->AbriDome = result.AbriDome;
        if (!result.ButtonEnabled) {
            m_evaluator.relayRearmed();
            ui->ButtonDesarmRain->setEnabled(false);
        }
    } catch (const std::exception &e) {
        showError(std::string("OnterminateRearm -> ") + e.what());
    }
}

void TMainForm_Sky::ExporterlesdonnesenCSVClick() {
    auto *SaveDialog = new QFileDialog(this, QString(), QString(), tr("Fichier CSV (*.CSV)"));
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setOption(QFileDialog::DontConfirmOverwrite); // replaced without a question
    SaveDialog->setProxyModel(new ChooserEntries(ChooserEntries::Listing::AllFiles, SaveDialog));
    SaveDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(SaveDialog, &QFileDialog::fileSelected, this,
            [this](const QString &chosen) { exportCsv(chosen.toStdString()); });
    SaveDialog->open();
}

void TMainForm_Sky::exportCsv(const std::string &chosen) {
    const std::string fileName = CsvFileName(chosen);
    try {
        ExportHistoryCsv(fileName, DataStation);
        LogMessage("CSV export -> " + fileName);
    } catch (const std::exception &e) {
        showError(CsvExportErrorText(e.what()));
    }
}

bool TMainForm_Sky::event(QEvent *event) {
    switch (static_cast<int>(event->type())) {
    case WM_COMERROR:
        WMComError(static_cast<TComMessageEvent &>(*event));
        return true;
    case WM_COMVERSION:
        WMComVersion(static_cast<TComMessageEvent &>(*event));
        return true;
    case WM_COMPROGRESS:
        WMComProgress(static_cast<TComMessageEvent &>(*event));
        return true;
    default:
        return QMainWindow::event(event);
    }
}

void TMainForm_Sky::WMComError(const TComMessageEvent &message) {
    // The text travels with the message: the shared text may belong to a later list by now.
    ShowComStatus(TrText("StatusTexts", "Erreur : ") + message.Text(), true);
}

void TMainForm_Sky::WMComVersion(const TComMessageEvent &) {
    try {
        const auto live = TakeLiveSnapshot();
        if (!live)
            return; // the next version read shows it
        const TSetupInfos_Hardware hw = live->Setup.SetupInfos_HW;
        const std::string version = "Version -> " + hw.Version;
        setStatusPanel(0, [version] { return version; });
        ShowComStatus(version, false);
        setStatusPanel(1, [hw] { return *VersionTexts(hw).Panel1; });
        setStatusPanel(2, [] { return std::string(); });
    } catch (const std::exception &e) {
        showError(e.what());
    }
}

void TMainForm_Sky::WMComProgress(const TComMessageEvent &message) {
    m_dataPage->refreshMaintenance();
    if (StatusLoadDatas == nullptr) {
        StatusLoadDatas = new TStatusLoadDatas();
        StatusLoadDatas->show();
    }
    const long done = message.WParam(), total = message.LParam();
    const ProgressView progress = DownloadProgress(done, total);
    setStatusPanel(2, [done, total] { return DownloadProgress(done, total).Text; });
    if (!progress.Finished) {
        StatusLoadDatas->setTextNow(qs(progress.Text));
        return;
    }
    delete StatusLoadDatas;
    StatusLoadDatas = nullptr;
}

void TMainForm_Sky::showError(const std::string &text) {
    LogMessage(text);
    showBox(text, true);
}

void TMainForm_Sky::showNotice(const std::string &text) {
    LogMessage(text);
    showBox(text, false);
}

void TMainForm_Sky::showBox(const std::string &text, bool error) {
    if (m_errorBox)
        return;
    // Not modal to the event loop: the polls and the automation calls keep running meanwhile.
    // Watched through a guarded pointer: the box may outlive this class's part of the window
    // (children go in QWidget's destructor), so nothing of ours may run when it goes.
    m_errorBox = new QMessageBox(error ? QMessageBox::Critical : QMessageBox::Warning,
                                 QStringLiteral("Brumacast"), qs(text), QMessageBox::Ok, this);
    m_errorBox->setAttribute(Qt::WA_DeleteOnClose);
    m_errorBox->setObjectName(QStringLiteral("ErrorBox"));
    m_errorBox->open();
}

std::string TMainForm_Sky::caption() const {
    return TrText("TMainForm_Sky", "Moniteur de nuages KESTRIX") + " -> Version " +
           TrText("TMainForm_Sky", "v1.41 01/04/10");
}

void TMainForm_Sky::SetLanguage_English() {
    setLanguage(kLanguageEnglish);
}

void TMainForm_Sky::SetLanguage_French() {
    setLanguage(kLanguageFrench);
}

void TMainForm_Sky::setLanguage(int languageId) {
    if (Langue_courante == languageId)
        return;
    // Every open form gets the new texts by its LanguageChange event (changeEvent).
    if (!m_language.use(languageId))
        return;
    Langue_courante = languageId;
    DatabaseRegistry.write(RegSetting::CurrentLang, std::int32_t{languageId});
    ui->PageControl->setCurrentWidget(ui->TabSheetInfos);
    m_graphPages->FormResize();
    QLocale::setDefault(QLocale::c());
    setWindowTitle(QString::fromStdString(caption()));
    m_comStatus = {};
    ui->PanelRS232Stat->setText(QString());
}

void TMainForm_Sky::AnglaisMenuClick() {
    SetLanguage_English();
    ui->AnglaisMenu->setChecked(true);
    ui->FrancaisMenu->setChecked(false);
}

void TMainForm_Sky::FrancaisMenuClick() {
    SetLanguage_French();
    ui->FrancaisMenu->setChecked(true);
    ui->AnglaisMenu->setChecked(false);
}

void TMainForm_Sky::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        reapplyRuntimeTexts();
    else if (event->type() == QEvent::WindowStateChange && isMinimized())
        MinimizeToTray();
    QMainWindow::changeEvent(event);
}

void TMainForm_Sky::reapplyRuntimeTexts() {
    // The form's own texts come back from the translation, and with them the placeholders of
    // the labels that show readings: those are shown again as they were.
    QList<QPair<QLabel *, QString>> kept;
    for (QLabel *label : {ui->LabelInterValMes, ui->LabelInterValMesLight, ui->LabelDateRemaining,
                          ui->LabelDateRemainingLight, ui->LabelLastDateMeasurments,
                          ui->LabelLastDateMeasurmentslight, ui->Labelsize})
        kept.append({label, label->text()});
    ui->retranslateUi(this);
    for (const auto &[label, text] : kept)
        label->setText(text);
    setWindowTitle(QString::fromStdString(caption()));
    TrayIcon->setToolTip(tr("Moniteur de nuages"));
    m_graphPages->retranslate();
    UpdateCloudLegendHint();
    if (m_lastView)
        applyView(*m_lastView);
    ui->PanelRS232Stat->setText(qs(m_comStatus.Text));
    ui->PanelRS232Stat->setToolTip(qs(m_comStatus.Hint));
    for (int i = 0; i < 3; ++i) {
        if (!m_statusTexts[i])
            continue;
        try {
            m_statusPanels[i]->setText(qs(m_statusTexts[i]()));
        } catch (const std::exception &) {
            // The panel keeps its former text.
        }
    }
}

void TMainForm_Sky::MinimizeToTray() {
    // Without a tray the icon could never bring the window back: it stays a minimized window.
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !TrayIcon->isVisible())
        return;
    m_hiddenInTray.clear();
    for (QWidget *form : QApplication::topLevelWidgets()) {
        if (form->isVisible() && form->isWindow() && qobject_cast<QMenu *>(form) == nullptr) {
            m_hiddenInTray.emplace_back(form);
            form->hide();
        }
    }
}

void TMainForm_Sky::RestoreFromTray() {
    for (auto form = m_hiddenInTray.rbegin(); form != m_hiddenInTray.rend(); ++form)
        if (*form && *form != this)
            (*form)->show();
    m_hiddenInTray.clear();
    showNormal();
    raise();
    activateWindow();
}

void TMainForm_Sky::ButtontextEClick() {
    // Caught by nothing on purpose: it goes through the event loop to the exception dialog.
    throw Exception(TrText("TMainForm_Sky", "Erreur de test levée par le bouton TEST EXCEPTION"));
}

void TMainForm_Sky::ApplicationEventsException(const std::string &message,
                                               const std::vector<std::string> &stack) {
    LogMessage("Exception : " + message);
    for (const std::string &line : stack)
        LogMessage("    " + line);
    // One dialog at a time: a fault that repeats on every timer tick must not pile up modal
    // dialogs on an unattended screen.
    if (m_exceptionDialog) {
        m_exceptionDialog->addException(message, stack);
        return;
    }
    auto *dialog = new TFormExcept(this);
    dialog->setObjectName(QStringLiteral("FormExcept"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->addException(message, stack);
    // Modal without a loop of its own: the timers keep firing while it is open.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    if (const QScreen *screen = QApplication::primaryScreen())
        dialog->move(screen->availableGeometry().center() - dialog->rect().center());
    m_exceptionDialog = dialog;
}

#include "monitor/WebPublishing.h"

#include "dialogs/FormWebSetup.h"
#include "graphs/TimeSeriesGraph.h"
#include "graphs/WindRose.h"
#include "model/Folders.h"
#include "model/InterfaceText.h"
#include "model/Log.h"
#include "model/Records.h"
#include "model/SettingsStore.h"
#include "webpublish/FtpKeyring.h"
#include "webpublish/FtpLoaderThread.h"
#include "webpublish/WebPassword.h"

#include <exception>

WebPublishing::WebPublishing(Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
    , m_keyring(std::make_unique<TFtpKeyring>(DatabaseRegistry.FileName()))
    , m_password(std::make_unique<TWebPassword>(*m_keyring, DatabaseRegistry,
                                                SetupInfos.SetupWebPublish.PassWord, this)) {
    m_password->onUnavailable = [this](const std::string &text) {
        if (m_hooks.ShowNotice)
            m_hooks.ShowNotice(text);
    };
    DateStartFTP = Now();
}

WebPublishing::~WebPublishing() {
    stop();
    // The program's exit waited for the stopped upload to clear its flag: its thread goes now,
    // not in the static destruction after everything it used.
    TFTPLoaderThread::JoinFinished();
    // The password object goes before the keyring whose answers it waits for.
    m_password.reset();
}

void WebPublishing::TimerFTPTimer() {
    const TSetupWebPublish &web = SetupInfos.SetupWebPublish;
    if (!web.Enabled)
        return;
    // Claimed before any painting: a painting waits for the history processing events, and a
    // second tick coming in meanwhile must find the upload taken.
    bool idle = false;
    if (!FtpInProgress.compare_exchange_strong(idle, true)) {
        LogMessage("Ftp process already started : " + DateTimeToStr(DateStartFTP));
        return;
    }
    if (!m_password->known()) {
        // The keyring answers first (it may ask the user to unlock it); the tick comes back.
        FtpInProgress = false;
        if (!m_tickWaitsForPassword) {
            m_tickWaitsForPassword = true;
            m_password->whenKnown([this] {
                m_tickWaitsForPassword = false;
                TimerFTPTimer();
            });
        }
        return;
    }
    try {
        SaveImagesForFTP(m_hooks.Sources, web, web.CompressionLevelJPEG, JpegPath);
        if (m_hooks.MayStartUpload && !m_hooks.MayStartUpload()) {
            FtpInProgress = false;
            return;
        }
        // The settings as they stand now: the dialog may have changed them during the painting.
        const TInfosServer job = MakeUploadJob(SetupInfos.SetupWebPublish, JpegPath);
        DateStartFTP = Now();
        TFTPLoaderThread::Start(job);
        m_lastTickError.clear();
    } catch (const std::exception &e) {
        FtpInProgress = false;
        reportTickError(e.what());
    }
}

void WebPublishing::reportTickError(const std::string &text) {
    if (text == m_lastTickError)
        return;
    m_lastTickError = text;
    if (m_hooks.ShowError)
        m_hooks.ShowError(TrText("WebPublishing", "Publication Web -> ") + text);
}

void WebPublishing::SauvercopiecranClick() {
    try {
        SaveScreenImages(m_hooks.Sources, 100, JpegPath);
    } catch (const std::exception &e) {
        m_hooks.ShowError(TrText("WebPublishing", "Sauver copie écran -> ") + e.what());
    }
}

void WebPublishing::SauverimagespourtransfertFTP1Click() {
    try {
        SaveImagesForFTP(m_hooks.Sources, SetupInfos.SetupWebPublish, 100, JpegPath);
    } catch (const std::exception &e) {
        m_hooks.ShowError(TrText("WebPublishing", "Sauver images pour transfert FTP -> ") +
                          e.what());
    }
}

void WebPublishing::PublicationWebSetupMenuClick(QWidget *owner) {
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    QPointer<QWidget> guard(owner);
    m_password->whenKnown([this, guard] {
        if (guard && !m_dialog)
            openSetupDialog(guard.data());
    });
}

void WebPublishing::openSetupDialog(QWidget *owner) {
    auto *dialog = new TFormWebSetup(owner);
    dialog->setObjectName(QStringLiteral("FormWebSetup"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The sizes on screen now (the stored ones while the graphs are not built yet).
    const TSetupWebPublish &web = SetupInfos.SetupWebPublish;
    const TimeSeriesGraph *light = m_hooks.Sources.shownGraph(GraphField::ImageSkyLight);
    const TimeSeriesGraph *speed = m_hooks.Sources.shownGraph(GraphField::ImageWindSpeed);
    const WindRose *rose = m_hooks.Sources.shownRose();
    dialog->LX_AllGraphs = light != nullptr ? light->Width() : web.Lx_AllGraphs;
    dialog->LY_AllGraphs = light != nullptr ? light->Height() : web.Ly_AllGraphs;
    dialog->LX_GraphWindSpeed = speed != nullptr ? speed->Width() : web.Lx_GrWspeed;
    dialog->LY_GraphWindSpeed = speed != nullptr ? speed->Height() : web.Ly_GrWspeed;
    dialog->L_GraphWindDir = rose != nullptr ? rose->Height() : web.L_GrWDir;
    dialog->setForm(WebFormFromSettings(web));
    // Modal without a loop of its own: the polls, the uploads and the automation calls go on.
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        if (result != QDialog::Accepted)
            return; // Cancel changes nothing
        const auto read = ReadWebSetup(dialog->form());
        if (const auto *accepted = std::get_if<TSetupWebPublish>(&read))
            applySetup(*accepted);
    });
    m_dialog = dialog;
    dialog->open();
}

void WebPublishing::applySetup(const TSetupWebPublish &accepted) {
    const bool newPassword = accepted.PassWord != SetupInfos.SetupWebPublish.PassWord;
    SetupInfos.SetupWebPublish = accepted;
    if (newPassword)
        m_password->change(accepted.PassWord);
    if (m_hooks.IntervalChanged)
        m_hooks.IntervalChanged();
    WriteWebSetup(DatabaseRegistry, accepted);
}

void WebPublishing::stop() {
    TFTPLoaderThread::Abort();
}

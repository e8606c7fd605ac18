#include "monitor/WebPublishing.h"

#include "model/Folders.h"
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
        m_hooks.ShowError("Publication Web -> " + text);
}

void WebPublishing::SauvercopiecranClick() {
    try {
        SaveScreenImages(m_hooks.Sources, 100, JpegPath);
    } catch (const std::exception &e) {
        m_hooks.ShowError(std::string("Sauver copie écran -> ") + e.what());
    }
}

void WebPublishing::SauverimagespourtransfertFTP1Click() {
    try {
        SaveImagesForFTP(m_hooks.Sources, SetupInfos.SetupWebPublish, 100, JpegPath);
    } catch (const std::exception &e) {
        m_hooks.ShowError(std::string("Sauver images pour transfert FTP -> ") + e.what());
    }
}

void WebPublishing::stop() {
    TFTPLoaderThread::Abort();
}

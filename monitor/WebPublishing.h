// The publishing of the graph images: the timer's tick (save fresh images, hand them to one
// upload at a time), the two saves of the "Fichiers" menu, the session's FTP password and the
// stop at close. The window supplies where the pictures come from and shows the messages.
#pragma once

#include "monitor/ImageSnapshots.h"

#include "model/DateTime.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class QWidget;
class TFormWebSetup;
class TFtpKeyring;
class TWebPassword;

class WebPublishing final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebPublishing)

public:
    struct Hooks {
        SnapshotSources Sources;
        // Shows a failure (and logs it).
        std::function<void(const std::string &)> ShowError;
        // Shows a notice (and logs it).
        std::function<void(const std::string &)> ShowNotice;
        // False once the close has begun: no upload may start then.
        std::function<bool()> MayStartUpload;
        // The dialog changed the interval: the timer follows it.
        std::function<void()> IntervalChanged;
    };

    explicit WebPublishing(Hooks hooks, QObject *parent = nullptr);
    ~WebPublishing() override;

    // The publishing timer's tick.
    void TimerFTPTimer();
    // "Sauver copie écran" and "Sauver images pour transfert FTP": quality 100, no upload.
    void SauvercopiecranClick();
    void SauverimagespourtransfertFTP1Click();
    // "Publication Web": the dialog, once the password is known; "Ok" applies every value,
    // re-times the timer and stores the settings (the password in the keyring).
    void PublicationWebSetupMenuClick(QWidget *owner);
    // The close: a running upload stops at once.
    void stop();

    // The session's FTP password (read from the keyring when first needed).
    TWebPassword &password() { return *m_password; }
    // Start of the latest upload (the window's creation before the first one).
    TDateTime DateStartFTP = 0;

private:
    // Shows a failure of the tick once, until a tick succeeds again.
    void reportTickError(const std::string &text);
    void openSetupDialog(QWidget *owner);
    void applySetup(const TSetupWebPublish &accepted);

    Hooks m_hooks;
    std::unique_ptr<TFtpKeyring> m_keyring;
    std::unique_ptr<TWebPassword> m_password;
    std::string m_lastTickError;
    QPointer<TFormWebSetup> m_dialog;
    bool m_tickWaitsForPassword = false;
};

#include "webpublish/WebPassword.h"

#include "model/InterfaceText.h"
#include "model/Log.h"
#include "model/MainThreadJobs.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "webpublish/FtpKeyring.h"

#include <QPointer>

namespace {

// Hands a keyring answer, given on the keyring's worker, to the main thread; nothing once the
// receiver has gone. The receiver is looked at only in the main thread, where it is deleted.
TFtpKeyring::Reply onMainThread(QObject *receiver,
                                std::function<void(const TFtpKeyring::Answer &)> handle) {
    QPointer<QObject> guard(receiver);
    return [guard, handle = std::move(handle)](const TFtpKeyring::Answer &answer) {
        InMainThread([guard, handle, answer] {
            if (!guard.isNull())
                handle(answer);
        });
    };
}

} // namespace

TWebPassword::TWebPassword(TFtpKeyring &keyring, TDatabaseRegistry &store, std::string &password,
                           QObject *parent)
    : QObject(parent)
    , m_keyring(keyring)
    , m_store(store)
    , m_password(password) {
    PrepareMainThreadJobs(); // before the keyring's worker may answer
}

void TWebPassword::whenKnown(std::function<void()> then) {
    if (m_state == State::Known) {
        then();
        return;
    }
    m_waiting.push_back(std::move(then));
    if (m_state == State::Unknown)
        ask();
}

void TWebPassword::ask() {
    m_state = State::Asking;
    std::string stored;
    if (m_store.read(RegSetting::Pass, stored)) {
        // An older version kept it in the settings file: it moves into the keyring, and leaves
        // the file only once the keyring holds it.
        m_password = stored;
        becomeKnown();
        m_keyring.store(stored, onMainThread(this, [this](const TFtpKeyring::Answer &answer) {
                            if (answer.status == TFtpKeyring::Status::Stored) {
                                forgetStoredPass();
                                LogMessage("FTP password moved from the settings file into the "
                                           "keyring");
                            } else if (answer.status == TFtpKeyring::Status::Unavailable) {
                                keyringMissing(answer.Error);
                            }
                        }));
        return;
    }
    m_keyring.lookup(onMainThread(this, [this](const TFtpKeyring::Answer &answer) {
        if (m_state == State::Known)
            return; // the user typed a new one meanwhile
        if (answer.status == TFtpKeyring::Status::Found)
            m_password = answer.Password;
        else if (answer.status == TFtpKeyring::Status::Unavailable)
            keyringMissing(answer.Error);
        // Not found: the default stays.
        becomeKnown();
    }));
}

void TWebPassword::change(const std::string &password) {
    m_password = password;
    if (m_state != State::Known)
        becomeKnown();
    m_keyring.store(password, onMainThread(this, [this](const TFtpKeyring::Answer &answer) {
                        if (answer.status == TFtpKeyring::Status::Unavailable)
                            keyringMissing(answer.Error);
                    }));
    // A value an older version left in the file is stale now, keyring or not.
    forgetStoredPass();
}

void TWebPassword::becomeKnown() {
    m_state = State::Known;
    std::vector<std::function<void()>> waiting;
    waiting.swap(m_waiting);
    for (auto &then : waiting)
        then();
}

void TWebPassword::keyringMissing(const std::string &reason) {
    if (m_missingSaid)
        return;
    m_missingSaid = true;
    LogMessage("No keyring answers: the FTP password is kept for this session only -> " + reason);
    if (onUnavailable)
        onUnavailable(TrText("WebPublishing",
                             "Aucun trousseau de clés ne répond : le mot de passe FTP est gardé "
                             "pour cette session seulement."));
}

void TWebPassword::forgetStoredPass() {
    m_store.DeleteValue(std::string(RegSection::Webpublish), std::string(RegName::Pass));
}

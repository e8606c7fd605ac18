// The FTP password of the session: read from the keyring when first needed, moved there from
// the settings file where an older version left it, and stored there when the user changes it.
// Never written to the settings file. Runs in the main thread; the keyring answers come back
// through the event loop.
#pragma once

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class TDatabaseRegistry;
class TFtpKeyring;

class TWebPassword final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TWebPassword)

public:
    // `password` is the session's value (the settings record's field): it keeps its default
    // until the keyring has answered.
    TWebPassword(TFtpKeyring &keyring, TDatabaseRegistry &store, std::string &password,
                 QObject *parent = nullptr);

    // Runs `then` once the password is known: at once when it is, otherwise after the keyring
    // has answered (or was found missing).
    void whenKnown(std::function<void()> then);
    bool known() const { return m_state == State::Known; }
    // The user's new password: for this session at once, then into the keyring.
    void change(const std::string &password);

    // Called once per run when no keyring answers, with the text to show.
    std::function<void(const std::string &)> onUnavailable;

private:
    enum class State { Unknown, Asking, Known };

    void ask();
    void becomeKnown();
    void keyringMissing(const std::string &reason);
    void forgetStoredPass();

    TFtpKeyring &m_keyring;
    TDatabaseRegistry &m_store;
    std::string &m_password;
    State m_state = State::Unknown;
    bool m_missingSaid = false;
    std::vector<std::function<void()>> m_waiting;
};

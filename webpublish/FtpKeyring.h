// The FTP password's place in the desktop's Secret Service keyring (libsecret). The calls run in
// order on a worker thread of this object, so a keyring that asks the user to unlock it never
// holds up the caller; each answer is handed to its reply on that worker.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TFtpKeyring final {
public:
    enum class Status {
        Found,       // lookup: the password is in Password
        NotFound,    // lookup: the keyring holds none
        Stored,      // store: done
        Unavailable, // no keyring answers (the reason is in Error)
        Cancelled,   // the object went away first
    };
    struct Answer {
        Status status = Status::Unavailable;
        std::string Password;
        std::string Error;
    };
    using Reply = std::function<void(const Answer &)>;

    // The password of the settings file `settingsFile`, in the keyring of the session bus.
    explicit TFtpKeyring(std::string settingsFile);
    // Cancels the call under way, drops those waiting (their replies get Cancelled) and waits
    // for the worker.
    ~TFtpKeyring();
    TFtpKeyring(const TFtpKeyring &) = delete;
    TFtpKeyring &operator=(const TFtpKeyring &) = delete;

    void lookup(Reply reply);
    void store(std::string password, Reply reply);

private:
    struct Service;
    using Job = std::function<void()>;

    void post(Job job, Reply onCancel);
    void run();
    Answer lookupNow();
    Answer storeNow(const std::string &password);

    std::string m_settingsFile;
    std::unique_ptr<Service> m_service; // made by the worker at its start, under m_lock
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::pair<Job, Reply>> m_jobs;
    bool m_stopping = false;
    std::thread m_worker;
};

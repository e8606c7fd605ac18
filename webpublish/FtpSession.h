// One FTP session over libcurl, used from one thread: log in, change to the remote folder once,
// then store files over the same connection. Every failure raises EFtpError with its reason.
#pragma once

#include "model/Errors.h"
#include "webpublish/FtpJob.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class EFtpError : public Exception {
public:
    using Exception::Exception;
};

// Progress of one file's data transfer.
struct FtpSessionEvents {
    std::function<void(std::int64_t expectedSize)> WorkBegin;
    std::function<void(std::int64_t bytesSoFar)> Work;
    std::function<void()> WorkEnd;
};

// A stop asked from another thread (the close). Besides the flag the session looks at between
// steps and about once a second within one, it shuts down the session's sockets: no wait on a
// server that has stopped reading, nor the goodbye to it, outlasts the request.
class FtpStopSignal final {
public:
    FtpStopSignal() = default;
    FtpStopSignal(const FtpStopSignal &) = delete;
    FtpStopSignal &operator=(const FtpStopSignal &) = delete;

    // Sets the flag and shuts down the sockets open now; those opened later are shut at once.
    void request();
    // Clears the flag for the next upload.
    void reset();
    bool requested() const { return m_requested.load(); }

    // The session's sockets, from their opening until just before they are closed (so a
    // socket number the system gives out again is never shut down by mistake).
    void socketOpened(int fd);
    void socketClosing(int fd);

private:
    std::atomic<bool> m_requested{false};
    std::mutex m_lock;
    std::vector<int> m_sockets;
};

class TFtpSession final {
public:
    // Connects nowhere yet. A running step ends at once when `stop` is requested.
    TFtpSession(const TInfosServer &job, FtpSessionEvents events, FtpStopSignal &stop);
    // Closes the connection (with QUIT while it is sound).
    ~TFtpSession();
    TFtpSession(const TFtpSession &) = delete;
    TFtpSession &operator=(const TFtpSession &) = delete;

    // Opens the control connection (TLS when the server offers it) and logs in.
    void login();
    // Makes `folder` the working folder, in one change.
    void changeDir(const std::string &folder);
    // Stores the file under its bare name in the working folder, replacing one of that name.
    void put(const std::string &localFile);
    // Says goodbye and closes the connection.
    void disconnect();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// One FTP session over libcurl, used from one thread: log in, change to the remote folder once,
// then store files over the same connection. Every failure raises EFtpError with its reason.
#pragma once

#include "model/Errors.h"
#include "webpublish/FtpJob.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

class TFtpSession final {
public:
    // Connects nowhere yet. A running step ends soon after `stop` becomes true (it is looked at
    // about once a second and at every block sent).
    TFtpSession(const TInfosServer &job, FtpSessionEvents events, const std::atomic<bool> &stop);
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

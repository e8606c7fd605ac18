// The upload of the saved images to the web server in a thread of its own: log in, change to
// the remote folder, send each file that exists, and write every step to the FTP day log.
#pragma once

#include "webpublish/FtpJob.h"

#include <atomic>
#include <cstdint>
#include <string>

// True from the moment a publishing tick claims the upload until the upload's thread has
// finished, whatever happened; at most one upload runs.
extern std::atomic<bool> FtpInProgress;

class TFTPLoaderThread final {
public:
    // Runs the job in a new thread. The caller has set FtpInProgress (so no second tick can
    // start another meanwhile); the thread clears it as its very last step.
    static void Start(TInfosServer job);
    // Asks the running upload to stop; its connections are shut down, so it ends at once, a
    // stalled server or not, with a line saying so. Nothing when none runs.
    static void Abort();
    // Waits for the thread of the last upload to leave once it has cleared FtpInProgress.
    static void JoinFinished();

    explicit TFTPLoaderThread(TInfosServer job);
    // The upload itself, in the calling thread.
    void Execute();

private:
    void AddToLog(const std::string &message);
    void FtpAfterClientLogin();
    void FtpWorkBegin(std::int64_t expectedSize);
    void FtpWork(std::int64_t bytesSoFar);
    void FtpWorkEnd();
    void upload();

    std::string FMessageLog;
    TInfosServer FInfosServer;
};

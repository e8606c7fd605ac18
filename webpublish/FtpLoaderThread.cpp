#include "webpublish/FtpLoaderThread.h"

#include "model/AtomicFile.h"
#include "model/NumberText.h"
#include "model/TextEscape.h"
#include "webpublish/FtpLog.h"
#include "webpublish/FtpSession.h"

#include <memory>
#include <mutex>
#include <optional>
#include <thread>

std::atomic<bool> FtpInProgress{false};

namespace {

FtpStopSignal g_stopUpload;

// The thread of the last upload; joined before the next one starts and at exit.
struct LastUpload {
    std::mutex lock;
    std::thread thread;
    ~LastUpload() {
        g_stopUpload.request();
        if (thread.joinable())
            thread.join();
    }
};
LastUpload g_last;

const char *const kStartLine = "----------------> FTP start <----------------------------------";
const char *const kStopLine = "----------------> FTP stop <----------------------------------";

// The job's texts go to the server as they are: refuse those that would change a command or
// the URL.
void checkJob(const TInfosServer &job) {
    if (CheckHostName(job.ServerName) != FtpTextFault::None)
        throw EFtpError("Host name refused: it holds a line break, a NUL, \"/\", \"@\" or a blank");
    if (CheckFtpText(job.UserName) != FtpTextFault::None)
        throw EFtpError("Login refused: it holds a line break or a NUL");
    if (CheckFtpText(job.Password) != FtpTextFault::None)
        throw EFtpError("Password refused: it holds a line break or a NUL");
    if (CheckFtpText(job.RemotePath) != FtpTextFault::None)
        throw EFtpError("Remote folder refused: it holds a line break or a NUL");
}

} // namespace

void TFTPLoaderThread::Start(TInfosServer job) {
    std::lock_guard<std::mutex> guard(g_last.lock);
    // The previous upload has cleared the flag: its thread is leaving, or has left.
    if (g_last.thread.joinable())
        g_last.thread.join();
    g_stopUpload.reset();
    FtpInProgress = true;
    g_last.thread = std::thread(
        [job = std::move(job)]() mutable { TFTPLoaderThread(std::move(job)).Execute(); });
}

void TFTPLoaderThread::Abort() {
    g_stopUpload.request();
}

void TFTPLoaderThread::JoinFinished() {
    std::lock_guard<std::mutex> guard(g_last.lock);
    if (!FtpInProgress.load() && g_last.thread.joinable())
        g_last.thread.join();
}

TFTPLoaderThread::TFTPLoaderThread(TInfosServer job)
    : FInfosServer(std::move(job)) {}

void TFTPLoaderThread::Execute() {
    FtpInProgress = true;
    try {
        upload();
    } catch (...) {
        // Nothing may keep the flag set: the next tick must be able to start again.
    }
    FInfosServer.LocalFiles.clear();
    FtpInProgress = false;
}

void TFTPLoaderThread::upload() {
    AddToLog(kStartLine);
    const std::size_t n = FInfosServer.LocalFiles.size();
    // Freed after the failure is logged: the log says what happened before the connection goes.
    std::optional<TFtpSession> ftp;
    try {
        const std::string folder = RemoteFolderOf(FInfosServer.RemotePath);
        checkJob(FInfosServer);
        FtpSessionEvents events;
        events.WorkBegin = [this](std::int64_t size) { FtpWorkBegin(size); };
        events.Work = [this](std::int64_t count) { FtpWork(count); };
        events.WorkEnd = [this] { FtpWorkEnd(); };
        ftp.emplace(FInfosServer, std::move(events), g_stopUpload);

        // Names from the settings and the folders are escaped as the server's text is.
        AddToLog("Trying to Connect to : " + EscapeUntrustedText(FInfosServer.ServerName));
        ftp->login();
        FtpAfterClientLogin();
        AddToLog("Connected" + Format(" (timeout transfert : %d sec , readtimeout : %d sec)",
                                      FInfosServer.TimeoutSec, FInfosServer.TimeoutSec));
        AddToLog(FInfosServer.PassiveModeEnabled ? "FTP Passive" : "FTP Active");
        if (!folder.empty()) {
            AddToLog("Change dir to \"" + EscapeUntrustedText(folder) + "\"");
            ftp->changeDir(folder);
            AddToLog("Change dir OK !");
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::string &file = FInfosServer.LocalFiles[i];
            if (FileExists(file)) {
                AddToLog("Putting file -> \"" + EscapeUntrustedText(file) + "\"");
                ftp->put(file);
                AddToLog("Ok, file put !");
            } else {
                AddToLog("Fichier local [ " + EscapeUntrustedText(file) + "] n'existe pas !");
            }
        }
        ftp->disconnect();
        AddToLog("Disconnected !");
        AddToLog(kStopLine);
    } catch (const Exception &e) {
        AddToLog("!! Failed !! -> [" + e.Message() + "]");
        AddToLog(kStopLine);
    }
}

void TFTPLoaderThread::AddToLog(const std::string &message) {
    FMessageLog = message;
    FtpLogMessage(message);
}

void TFTPLoaderThread::FtpAfterClientLogin() {
    AddToLog("Connected...");
}

void TFTPLoaderThread::FtpWorkBegin(std::int64_t expectedSize) {
    AddToLog("FTP Write " + Format(" Work begin event -> %d", expectedSize));
}

void TFTPLoaderThread::FtpWork(std::int64_t bytesSoFar) {
    AddToLog("FTP Write " + Format(" transfering -> %d", bytesSoFar));
}

void TFTPLoaderThread::FtpWorkEnd() {
    AddToLog("FTP Write  work end");
}

#include "webpublish/FtpSession.h"

#include "webpublish/CurlLibrary.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Closes the file at the end of a transfer, whatever happened.
struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

struct TFtpSession::Impl {
    enum class Abort { None, Stopped };

    const CurlLibrary *curl = nullptr; // set with `easy`
    CURL *easy = nullptr;
    std::string host;
    std::string user;
    std::string password;
    int port = 21;
    int timeoutSec = 60;
    bool passive = true;
    std::string folder;
    FtpSessionEvents events;
    const std::atomic<bool> &stop;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string lastReply; // the server's last reply line, for the error text

    // The file being sent.
    std::FILE *file = nullptr;
    std::int64_t fileSize = 0;
    std::int64_t sent = 0;
    bool workBegun = false;
    Abort abort = Abort::None;

    Impl(const TInfosServer &job, FtpSessionEvents ev, const std::atomic<bool> &stopFlag)
        : host(job.ServerName)
        , user(job.UserName)
        , password(job.Password)
        , port(job.Port)
        , timeoutSec(job.TimeoutSec)
        , passive(job.PassiveModeEnabled)
        , events(std::move(ev))
        , stop(stopFlag) {}

    static std::size_t onRead(char *buffer, std::size_t size, std::size_t count, void *user) {
        auto &s = *static_cast<Impl *>(user);
        if (s.stop.load()) {
            s.abort = Abort::Stopped;
            return CURL_READFUNC_ABORT;
        }
        if (!s.workBegun) {
            s.workBegun = true;
            if (s.events.WorkBegin)
                s.events.WorkBegin(s.fileSize);
        }
        const std::size_t n = std::fread(buffer, 1, size * count, s.file);
        if (n == 0) {
            return std::ferror(s.file) ? CURL_READFUNC_ABORT : 0;
        }
        s.sent += static_cast<std::int64_t>(n);
        if (s.events.Work)
            s.events.Work(s.sent);
        return n;
    }

    static int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto &s = *static_cast<Impl *>(user);
        // Called about once a second even while nothing moves: the way a close stops an upload.
        if (s.stop.load()) {
            s.abort = Abort::Stopped;
            return 1;
        }
        return 0;
    }

    static std::size_t onReply(char *buffer, std::size_t size, std::size_t count, void *user) {
        auto &s = *static_cast<Impl *>(user);
        std::string line(buffer, size * count);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.size() >= 3)
            s.lastReply = line;
        return size * count;
    }

    void open() {
        std::string why;
        curl = LoadCurlLibrary(why);
        if (curl == nullptr)
            throw EFtpError("libcurl cannot be used: " + why);
        easy = curl->easy_init();
        if (easy == nullptr)
            throw EFtpError("libcurl could not start a session");
        const auto setopt = curl->easy_setopt;
        // Only FTP, with the login given apart from the URL: nothing the user typed can change
        // where the password goes.
        setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
        setopt(easy, CURLOPT_USERNAME, user.c_str());
        setopt(easy, CURLOPT_PASSWORD, password.c_str());
        // The password crosses in clear only to a server that cannot do TLS.
        setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
        setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
        setopt(easy, CURLOPT_FTPPORT, passive ? nullptr : "-");
        setopt(easy, CURLOPT_TRANSFERTEXT, 0L);
        // Limits on inactivity, never on the whole transfer: a slow link still gets its images
        // through.
        const long limit = timeoutSec;
        setopt(easy, CURLOPT_CONNECTTIMEOUT, limit);
        setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, limit);
        setopt(easy, CURLOPT_ACCEPTTIMEOUT_MS, limit * 1000);
        setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        setopt(easy, CURLOPT_LOW_SPEED_TIME, limit);
        setopt(easy, CURLOPT_NOSIGNAL, 1L);
        setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        setopt(easy, CURLOPT_NOPROGRESS, 0L);
        setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
        setopt(easy, CURLOPT_XFERINFODATA, this);
        setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::onReply);
        setopt(easy, CURLOPT_HEADERDATA, this);
        setopt(easy, CURLOPT_READFUNCTION, &Impl::onRead);
        setopt(easy, CURLOPT_READDATA, this);
    }

    void close() {
        if (easy == nullptr)
            return;
        // Asked to stop: no waiting for the answer to QUIT either.
        if (stop.load())
            curl->easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, 1L);
        curl->easy_cleanup(easy);
        easy = nullptr;
    }

    std::string describe(CURLcode code) const {
        if (abort == Abort::Stopped)
            return "Upload stopped: the program is closing";
        std::string text = errorBuffer[0] != '\0' ? errorBuffer : curl->easy_strerror(code);
        if (!lastReply.empty() && (lastReply[0] == '4' || lastReply[0] == '5'))
            text += " (server: " + lastReply + ")";
        // A server that echoes what it was sent must not put the password into the log.
        if (password.size() >= 4)
            for (std::size_t at = text.find(password); at != std::string::npos;
                 at = text.find(password, at))
                text.replace(at, password.size(), "*****");
        return text;
    }

    void perform(const std::string &url) {
        if (easy == nullptr)
            open();
        if (stop.load()) {
            abort = Abort::Stopped;
            throw EFtpError(describe(CURLE_ABORTED_BY_CALLBACK));
        }
        errorBuffer[0] = '\0';
        lastReply.clear();
        abort = Abort::None;
        curl->easy_setopt(easy, CURLOPT_URL, url.c_str());
        const CURLcode code = curl->easy_perform(easy);
        if (code != CURLE_OK)
            throw EFtpError(describe(code));
    }

    // A step that only reaches a folder: no listing, no transfer.
    void reach(const std::string &url) {
        if (easy == nullptr)
            open();
        curl->easy_setopt(easy, CURLOPT_UPLOAD, 0L);
        curl->easy_setopt(easy, CURLOPT_NOBODY, 1L);
        perform(url);
    }
};

TFtpSession::TFtpSession(const TInfosServer &job, FtpSessionEvents events,
                         const std::atomic<bool> &stop)
    : m(std::make_unique<Impl>(job, std::move(events), stop)) {}

TFtpSession::~TFtpSession() {
    m->close();
}

void TFtpSession::login() {
    m->reach(FtpUrl(m->host, m->port, std::string(), std::string()));
}

void TFtpSession::changeDir(const std::string &folder) {
    m->reach(FtpUrl(m->host, m->port, folder, std::string()));
    m->folder = folder;
}

void TFtpSession::put(const std::string &localFile) {
    FileHandle file(std::fopen(localFile.c_str(), "rb"));
    if (!file)
        throw EFtpError("Cannot open " + localFile + " : " + std::strerror(errno));
    std::fseek(file.get(), 0, SEEK_END);
    const long size = std::ftell(file.get());
    std::fseek(file.get(), 0, SEEK_SET);
    if (m->easy == nullptr)
        m->open();
    m->file = file.get();
    m->fileSize = size < 0 ? 0 : size;
    m->sent = 0;
    m->workBegun = false;
    const auto setopt = m->curl->easy_setopt;
    setopt(m->easy, CURLOPT_NOBODY, 0L);
    setopt(m->easy, CURLOPT_UPLOAD, 1L);
    setopt(m->easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(m->fileSize));
    struct WorkEnd {
        Impl &s;
        ~WorkEnd() {
            s.file = nullptr;
            if (s.workBegun && s.events.WorkEnd)
                s.events.WorkEnd();
        }
    } end{*m};
    m->perform(FtpUrl(m->host, m->port, m->folder, BareFileName(localFile)));
}

void TFtpSession::disconnect() {
    m->close();
}

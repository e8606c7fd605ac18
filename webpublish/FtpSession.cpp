#include "webpublish/FtpSession.h"

#include "model/TextEscape.h"
#include "webpublish/CurlLibrary.h"
#include "webpublish/ServerText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Closes the file at the end of a transfer, whatever happened.
struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

void FtpStopSignal::request() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_requested = true;
    // A blocked send or wait for a reply returns at once; the session then ends on its error.
    for (const int fd : m_sockets)
        ::shutdown(fd, SHUT_RDWR);
}

void FtpStopSignal::reset() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_requested = false;
}

void FtpStopSignal::socketOpened(int fd) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_sockets.push_back(fd);
    if (m_requested)
        ::shutdown(fd, SHUT_RDWR);
}

void FtpStopSignal::socketClosing(int fd) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_sockets.erase(std::remove(m_sockets.begin(), m_sockets.end(), fd), m_sockets.end());
}

struct TFtpSession::Impl {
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
    FtpStopSignal &stop;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string lastReply; // the server's last reply line, for the error text

    // The file being sent.
    std::FILE *file = nullptr;
    std::int64_t fileSize = 0;
    std::int64_t sent = 0;
    bool workBegun = false;

    Impl(const TInfosServer &job, FtpSessionEvents ev, FtpStopSignal &stopSignal)
        : host(job.ServerName)
        , user(job.UserName)
        , password(job.Password)
        , port(job.Port)
        , timeoutSec(job.TimeoutSec)
        , passive(job.PassiveModeEnabled)
        , events(std::move(ev))
        , stop(stopSignal) {}

    static std::size_t onRead(char *buffer, std::size_t size, std::size_t count, void *user) {
        auto &s = *static_cast<Impl *>(user);
        if (s.stop.requested())
            return CURL_READFUNC_ABORT;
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
        // Called about once a second even while nothing moves: what stops a transfer whose
        // socket the stop could not reach (a data connection the server opened).
        return s.stop.requested() ? 1 : 0;
    }

    // Every socket of the session is known to the stop from its opening to its closing.
    static curl_socket_t onOpenSocket(void *user, curlsocktype, curl_sockaddr *address) {
        auto &s = *static_cast<Impl *>(user);
        // Close-on-exec: a program the monitor starts (on a relay closing) inherits no
        // connection to the server.
        const int fd =
            ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (fd < 0)
            return CURL_SOCKET_BAD;
        s.stop.socketOpened(fd);
        return fd;
    }

    static int onCloseSocket(void *user, curl_socket_t fd) {
        auto &s = *static_cast<Impl *>(user);
        s.stop.socketClosing(fd);
        return ::close(fd);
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
        setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Impl::onOpenSocket);
        setopt(easy, CURLOPT_OPENSOCKETDATA, this);
        setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &Impl::onCloseSocket);
        setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
    }

    void close() {
        if (easy == nullptr)
            return;
        // After a stop the sockets are shut down: QUIT fails at once instead of waiting for an
        // answer.
        curl->easy_cleanup(easy);
        easy = nullptr;
    }

    std::string describe(CURLcode code) const {
        // Whatever error the shut-down sockets gave, the reason is the stop.
        if (stop.requested())
            return "Upload stopped: the program is closing";
        // libcurl's message may quote the server too. Both are escaped, and a server that
        // echoes what it was sent must not put the password into the log.
        std::string text = QuoteServerText(
            errorBuffer[0] != '\0' ? errorBuffer : curl->easy_strerror(code), password);
        if (!lastReply.empty() && (lastReply[0] == '4' || lastReply[0] == '5'))
            text += " (server: " + QuoteServerText(lastReply, password) + ")";
        return text;
    }

    void perform(const std::string &url) {
        if (easy == nullptr)
            open();
        if (stop.requested())
            throw EFtpError(describe(CURLE_ABORTED_BY_CALLBACK));
        errorBuffer[0] = '\0';
        lastReply.clear();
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

TFtpSession::TFtpSession(const TInfosServer &job, FtpSessionEvents events, FtpStopSignal &stop)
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
    if (!file) {
        const int error = errno;
        throw EFtpError("Cannot open " + EscapeUntrustedText(localFile) + " : " +
                        std::strerror(error));
    }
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

/*
 * Checks and shapes the texts of an FTP upload job. It picks the control port from the
 * environment, refuses characters that would break an FTP command or the host of a URL, and builds
 * the ftp URL with a percent-encoded path.
 */
#include "webpublish/FtpJob.h"

#include "model/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

bool isControl(char c) {
    return c == '\r' || c == '\n' || c == '\0';
}

bool isUnreserved(unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

} // namespace

int FtpControlPort() {
    const char *text = std::getenv("BRUMACAST_FTP_PORT");
    std::int64_t port = 0;
    // An unset, non-numeric or out-of-range value gives 21; for example "0" or "70000" gives 21.
    if (text == nullptr || !TryStrToInt64(text, port) || port < 1 || port > 65535)
        return 21;
    return static_cast<int>(port);
}

FtpTextFault CheckFtpText(std::string_view text) {
    return std::any_of(text.begin(), text.end(), isControl) ? FtpTextFault::ControlCharacter
                                                            : FtpTextFault::None;
}

FtpTextFault CheckHostName(std::string_view host) {
    if (CheckFtpText(host) != FtpTextFault::None)
        return FtpTextFault::ControlCharacter;
    const bool separator = std::any_of(host.begin(), host.end(), [](char c) {
        return c == '/' || c == '@' || std::isspace(static_cast<unsigned char>(c)) != 0;
    });
    return separator ? FtpTextFault::HostCharacter : FtpTextFault::None;
}

std::string RemoteFolderOf(const std::string &remotePath) {
    std::string folder = remotePath;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return folder;
}

std::string BareFileName(const std::string &fileName) {
    // Only "/" counts as a separator, so a name with backslashes comes back whole.
    const std::size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

std::string PercentEncodePath(std::string_view path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (char ch : path) {
        // Each other byte becomes "%" and the uppercase hex of its two nibbles: a space (0x20)
        // gives "%20", and a UTF-8 letter is encoded byte by byte.
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c) || c == '/') {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

std::string FtpUrl(const std::string &host, int port, const std::string &folder,
                   const std::string &fileName) {
    // An IPv6 address goes between brackets, or its colons would read as a port.
    const bool ipv6 = !host.empty() && host.find(':') != std::string::npos && host.front() != '[';
    std::string url =
        "ftp://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
    // The path after the host's "/" is relative to the login folder: an absolute folder keeps
    // its own "/" as "%2F".
    std::string path = folder;
    // A folder gets a trailing "/" before the file name, and an empty folder adds nothing, so the
    // file lands in the login folder.
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += fileName;
    if (!path.empty() && path.front() == '/')
        url += "%2F" + PercentEncodePath(std::string_view(path).substr(1));
    else
        url += PercentEncodePath(path);
    return url;
}

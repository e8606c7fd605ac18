// The upload job handed to the upload thread, and the rules its texts must follow before any
// of them reaches the server.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TInfosServer {
    std::string ServerName;
    std::string UserName;
    std::string Password;
    std::vector<std::string> LocalFiles; // full names, in upload order
    std::string RemotePath;              // empty: stay in the login folder
    bool PassiveModeEnabled = true;
    // Not settings: the server's port and the inactivity limit of every wait (tests shorten
    // them).
    int Port = 21;
    int TimeoutSec = 60;
};

// The server's control port: 21, or BRUMACAST_FTP_PORT when it holds 1..65535 (tests and demos
// run a server on another port).
int FtpControlPort();

// What is wrong with a text of the job.
enum class FtpTextFault {
    None,
    ControlCharacter, // CR, LF or NUL: would end an FTP command early
    HostCharacter,    // "/", "@" or a blank in a host name: would change what the URL means
};

// Host names refuse "/", "@" and blanks besides CR, LF and NUL; other texts only the latter.
FtpTextFault CheckHostName(std::string_view host);
FtpTextFault CheckFtpText(std::string_view text);

// The remote folder as the server gets it: every "\" made "/".
std::string RemoteFolderOf(const std::string &remotePath);
// The file's name without its folder.
std::string BareFileName(const std::string &fileName);

// "ftp://host:port/" followed by the percent-encoded path of `fileName` inside `folder` (a
// leading "/" of the folder encoded as "%2F", so the server gets the folder as typed, in one
// change of folder). An empty folder is the login folder; an empty file name the folder itself.
std::string FtpUrl(const std::string &host, int port, const std::string &folder,
                   const std::string &fileName);
// Every byte but the unreserved ones and "/" as %XX.
std::string PercentEncodePath(std::string_view path);

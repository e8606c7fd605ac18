// A real FTP server on 127.0.0.1 for one test (Debian's pyftpdlib): one user writing into a
// folder of its own, the commands it received, and on demand a server that stops reading an
// upload, or one whose replies carry control characters, bytes that are not UTF-8 and the
// password.
#pragma once

#include "tests/support/ChildProcess.h"

#include <string>

class FtpTestServer {
public:
    struct Options {
        std::string User = "publisher";
        std::string Password = "Ciel-clair!42";
        // Stops reading an upload after this many bytes and never answers for it; -1: never.
        long StallAfterBytes = -1;
        // When the upload stalls, the commands go unread too (QUIT is never answered).
        bool StallControlToo = false;
        // Every login refused with "530 Refusé ", ESC "[31m", the password, the bytes FF FE,
        // a bare CR, the password, " ", the C1 control U+009B, "2J", DEL and " fin".
        bool HostileReplies = false;
        // Every login refused with the line this file holds at that moment (without its CR LF).
        std::string RefusalFile;
    };

    FtpTestServer();
    explicit FtpTestServer(Options options);
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer &) = delete;
    FtpTestServer &operator=(const FtpTestServer &) = delete;

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    const Options &options() const { return m_options; }
    // The user's folder (no trailing "/").
    const std::string &root() const { return m_root; }
    // Every command received so far, one a line ("PASS" without its argument; "(stalled)" where
    // an upload stalled).
    std::string commands() const;
    // An upload has stalled (StallAfterBytes reached).
    bool stalled() const;

private:
    Options m_options;
    std::string m_root;
    std::string m_commandsFile;
    int m_port = 0;
    ChildProgram m_server;
};

/*
 * Runs a Python FTP server script as a child program, serving a root folder and logging what it
 * receives to a commands file, both made under a test folder for "ftp". The constructor builds the
 * script's arguments from the options, starts it, and takes the port from the first line it
 * prints. A failed start, or a first line without the "PORT " prefix, leaves the port at 0, so
 * isRunning() is false. commands() and stalled() reread the file on each call, so they see
 * everything logged up to that moment.
 */
#include "tests/support/FtpTestServer.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <cstdlib>

#include <sys/stat.h>

FtpTestServer::FtpTestServer()
    : FtpTestServer(Options{}) {}

FtpTestServer::FtpTestServer(Options options)
    : m_options(std::move(options)) {
    const std::string folder = MakeTestFolder("ftp");
    m_root = folder + "/root";
    ::mkdir(m_root.c_str(), 0700);
    m_commandsFile = folder + "/commands.txt";
    std::vector<std::string> arguments = {BRUMACAST_TEST_SUPPORT_DIR "/ftp_test_server.py",
                                          "--root",
                                          m_root,
                                          "--user",
                                          m_options.User,
                                          "--password",
                                          m_options.Password,
                                          "--commands",
                                          m_commandsFile,
                                          "--stall-after",
                                          std::to_string(m_options.StallAfterBytes)};
    if (m_options.StallControlToo)
        arguments.push_back("--stall-control-too");
    if (m_options.HostileReplies)
        arguments.push_back("--hostile-replies");
    if (!m_options.RefusalFile.empty()) {
        arguments.push_back("--refusal-file");
        arguments.push_back(m_options.RefusalFile);
    }
    // On a failed start the constructor returns with m_port still 0.
    if (!m_server.start("/usr/bin/python3", arguments))
        return;
    const std::string line = m_server.firstLineWithin(10000);
    // rfind at position 0 only tests for the prefix, and atoi reads from just past it: "PORT 2121"
    // gives 2121.
    if (line.rfind("PORT ", 0) == 0)
        m_port = std::atoi(line.c_str() + 5);
}

FtpTestServer::~FtpTestServer() = default;

std::string FtpTestServer::commands() const {
    return ReadFileText(m_commandsFile);
}

bool FtpTestServer::stalled() const {
    // The trailing newline makes the search match only a whole "(stalled)" line.
    return commands().find("(stalled)\n") != std::string::npos;
}

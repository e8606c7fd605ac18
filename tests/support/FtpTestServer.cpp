#include "tests/support/FtpTestServer.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <sys/stat.h>

FtpTestServer::FtpTestServer()
    : FtpTestServer(Options{}) {}

FtpTestServer::FtpTestServer(Options options)
    : m_options(std::move(options)) {
    const std::string folder = MakeTestFolder("ftp");
    m_root = folder + "/root";
    ::mkdir(m_root.c_str(), 0700);
    m_commandsFile = folder + "/commands.txt";
    QStringList arguments = {QStringLiteral(BRUMACAST_TEST_SUPPORT_DIR "/ftp_test_server.py"),
                             QStringLiteral("--root"),
                             QString::fromStdString(m_root),
                             QStringLiteral("--user"),
                             QString::fromStdString(m_options.User),
                             QStringLiteral("--password"),
                             QString::fromStdString(m_options.Password),
                             QStringLiteral("--commands"),
                             QString::fromStdString(m_commandsFile),
                             QStringLiteral("--stall-after"),
                             QString::number(m_options.StallAfterBytes)};
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_server.waitForStarted(10000))
        return;
    const QByteArray line = FirstLineWithin(m_server, 10000);
    if (line.startsWith("PORT "))
        m_port = line.mid(5).toInt();
}

FtpTestServer::~FtpTestServer() {
    StopChild(m_server);
}

std::string FtpTestServer::commands() const {
    return ReadFileText(m_commandsFile);
}

#include "tests/support/FtpTestServer.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QElapsedTimer>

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
    QElapsedTimer timer;
    timer.start();
    while (!m_server.canReadLine() && timer.elapsed() < 10000)
        m_server.waitForReadyRead(100);
    const QByteArray line = m_server.readLine().trimmed();
    if (line.startsWith("PORT "))
        m_port = line.mid(5).toInt();
}

FtpTestServer::~FtpTestServer() {
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
}

std::string FtpTestServer::commands() const {
    return ReadFileText(m_commandsFile);
}

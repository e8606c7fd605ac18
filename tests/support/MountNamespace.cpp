#include "tests/support/MountNamespace.h"

#include "tests/support/ChildProcess.h"

#include <unistd.h>

MountNamespace::MountNamespace(const std::string &setup) {
    if (::geteuid() != 0) {
        m_error = "mounts need root";
        return;
    }
    // The holder waits on its standard input, which only this process writes: it ends when this
    // object or the whole test process goes.
    m_holder.setProcessChannelMode(QProcess::MergedChannels);
    m_holder.start(QStringLiteral("unshare"),
                   {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                    QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QString::fromStdString("set -e; " + setup + "; echo ready; read line")});
    if (!m_holder.waitForStarted(10000)) {
        m_error = "unshare could not start";
        return;
    }
    const QByteArray first = FirstLineWithin(m_holder, 10000);
    m_ready = first == "ready";
    if (!m_ready)
        m_error =
            "namespace setup failed: " + first.toStdString() + m_holder.readAll().toStdString();
}

MountNamespace::~MountNamespace() {
    if (m_holder.state() == QProcess::NotRunning)
        return;
    m_holder.closeWriteChannel();
    if (!m_holder.waitForFinished(5000))
        StopChild(m_holder);
}

QStringList MountNamespace::enterCommand() const {
    return {QStringLiteral("nsenter"),
            QStringLiteral("--mount=/proc/%1/ns/mnt").arg(m_holder.processId()),
            QStringLiteral("--")};
}

std::string MountNamespace::inside(const std::string &path) const {
    return "/proc/" + std::to_string(m_holder.processId()) + "/root" + path;
}

#include "tests/support/MountNamespace.h"

#include <unistd.h>

MountNamespace::MountNamespace(const std::string &setup) {
    if (::geteuid() != 0) {
        m_error = "mounts need root";
        return;
    }
    // The holder waits on its standard input, which only this process writes: it ends when this
    // object or the whole test process goes.
    if (!m_holder.start("unshare",
                        {"--mount", "--propagation", "private", "sh", "-c",
                         "set -e; " + setup + "; echo ready; read line"},
                        {}, ChildProgram::Errors::Merged)) {
        m_error = "unshare could not start: " + m_holder.error();
        return;
    }
    const std::string first = m_holder.firstLineWithin(10000);
    m_ready = first == "ready";
    if (!m_ready)
        m_error = "namespace setup failed: " + first + m_holder.readRest(1000);
}

MountNamespace::~MountNamespace() {
    // The holder ends at the end of its input; stop() is for one that does not.
    m_holder.closeInput();
    if (!m_holder.waitForEnd(5000))
        m_holder.stop();
}

QStringList MountNamespace::enterCommand() const {
    return {QStringLiteral("nsenter"),
            QStringLiteral("--mount=/proc/%1/ns/mnt").arg(m_holder.pid()), QStringLiteral("--")};
}

std::string MountNamespace::inside(const std::string &path) const {
    return "/proc/" + std::to_string(m_holder.pid()) + "/root" + path;
}

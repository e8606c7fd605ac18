// A mount namespace of its own for the programs a test starts: mounts made in it (a small tmpfs
// that fills up, a folder made read-only) are seen only by those programs, and go when the
// namespace's holder ends: with this object, or with the test process however it ends. Needs
// root; the test reaches the files as the programs see them through inside().
#pragma once

#include "tests/support/ChildProcess.h"

#include <QStringList>

#include <string>

class MountNamespace {
public:
    // Runs the shell commands `setup` (mount ...) in a new namespace. Not root: not ready.
    explicit MountNamespace(const std::string &setup);
    ~MountNamespace();
    MountNamespace(const MountNamespace &) = delete;
    MountNamespace &operator=(const MountNamespace &) = delete;

    bool ready() const { return m_ready; }
    // Why it is not ready.
    const std::string &error() const { return m_error; }
    // The command that starts a program inside the namespace, before the program's own.
    QStringList enterCommand() const;
    // `path` as the programs inside see it, for this process.
    std::string inside(const std::string &path) const;

private:
    ChildProgram m_holder;
    bool m_ready = false;
    std::string m_error;
};

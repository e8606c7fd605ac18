/*
 * Turns POSIX termination signals into Qt signals through a pipe. The handler only writes the
 * signal number as one byte to the pipe's non-blocking write end. A QSocketNotifier on the read
 * end runs drain in the event loop, which logs each byte and emits received. The pipe is a single
 * global, so only one instance installs handlers at a time. hold and release disable and re-enable
 * the notifier, and bytes that arrive meanwhile wait in the pipe.
 */
#include "monitor/TerminationSignals.h"

#include "model/Log.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int signalNumber) {
    // The interrupted code may read errno right after the handler returns, so write must not
    // change its value.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a pending request: losing this one changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}
} // namespace

const char *TerminationSignals::Name(int signalNumber) {
    switch (signalNumber) {
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGINT:
        return "SIGINT";
    default:
        return "signal";
    }
}

TerminationSignals::TerminationSignals(const std::vector<int> &signalNumbers, QObject *parent)
    : QObject(parent) {
    // A pipe that is already open means another instance owns it; in that case this one installs
    // nothing.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        LogMessage(std::string("Termination signals not handled: ") + std::strerror(errno));
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    for (int number : signalNumbers) {
        struct sigaction action {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        // Interrupted system calls resume instead of failing with EINTR.
        action.sa_flags = SA_RESTART;
        struct sigaction previous {};
        if (::sigaction(number, &action, &previous) == 0)
            m_previous.emplace_back(number, previous);
    }
    m_installed = true;
}

TerminationSignals::~TerminationSignals() {
    // The previous handlers are restored before the pipe is closed, so no handler writes to a
    // closed descriptor.
    for (auto &[number, previous] : m_previous)
        ::sigaction(number, &previous, nullptr);
    // The notifier is removed before its descriptor is closed.
    delete m_notifier;
    if (m_installed) {
        ::close(g_pipe[0]);
        ::close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
    }
}

void TerminationSignals::hold() {
    if (m_notifier != nullptr)
        m_notifier->setEnabled(false);
}

void TerminationSignals::release() {
    if (m_notifier != nullptr)
        m_notifier->setEnabled(true);
}

void TerminationSignals::drain() {
    unsigned char bytes[16];
    for (;;) {
        const ssize_t got = ::read(g_pipe[0], bytes, sizeof bytes);
        // Zero or -1, the latter from the non-blocking read of an empty pipe, ends the loop once
        // every pending byte has been read.
        if (got <= 0)
            return;
        for (ssize_t i = 0; i < got; ++i) {
            LogMessage(std::string("Received ") + Name(bytes[i]));
            emit received(bytes[i]);
        }
    }
}

// SIGTERM, SIGHUP and SIGINT (the session or the system ending the monitor, Ctrl-C in the
// terminal it was started from) delivered as a Qt signal in the main thread, through a
// self-pipe: nothing but a write runs in the handler.
#pragma once

#include <QObject>

#include <csignal>
#include <vector>

class QSocketNotifier;

class TerminationSignals final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignals)

public:
    // Installs the handlers; one instance at a time. The previous handlers come back when it
    // goes.
    explicit TerminationSignals(const std::vector<int> &signalNumbers = {SIGTERM, SIGHUP, SIGINT},
                                QObject *parent = nullptr);
    ~TerminationSignals() override;

    bool installed() const { return m_installed; }
    // While held, signals received wait in the pipe (no event loop takes them) until `release`.
    void hold();
    void release();
    // "SIGTERM", "SIGHUP", "SIGINT"...
    static const char *Name(int signalNumber);

signals:
    void received(int signalNumber);

private:
    void drain();

    std::vector<std::pair<int, struct sigaction>> m_previous;
    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
};

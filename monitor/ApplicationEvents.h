// The application object of the monitor: an exception that no handler caught and that reaches
// the event loop is handed to the exception handler instead of ending the program.
#pragma once

#include <QApplication>

#include <functional>
#include <string>
#include <vector>

class TApplication final : public QApplication {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TApplication)

public:
    TApplication(int &argc, char **argv);

    // The exception's message and the stack it kept (empty for exceptions not of ours).
    using ExceptionHandler =
        std::function<void(const std::string &message, const std::vector<std::string> &stack)>;
    // The main window's exception event. None: the exception goes on as before and ends the
    // program.
    static void setExceptionHandler(ExceptionHandler handler);

    bool notify(QObject *receiver, QEvent *event) override;
};

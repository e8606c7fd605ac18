/*
 * Wraps Qt's event delivery in a try block and hands any exception that escapes it to one
 * process-wide handler; with no handler set, the exception is rethrown unchanged.
 */
#include "monitor/ApplicationEvents.h"

#include "model/Errors.h"
#include "model/InterfaceText.h"

namespace {
TApplication::ExceptionHandler g_handler;
} // namespace

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv) {}

void TApplication::setExceptionHandler(ExceptionHandler handler) {
    g_handler = std::move(handler);
}

bool TApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        if (!g_handler)
            throw;
        g_handler(error.what(), ExceptionStackLines(error));
    } catch (...) {
        if (!g_handler)
            throw;
        g_handler(TrText("TFormExcept", "Exception inconnue"), {});
    }
    // Reached only after the handler ran: the event counts as not handled.
    return false;
}

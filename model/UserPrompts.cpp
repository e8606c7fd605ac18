/*
 * Keeps the two replaceable prompt handlers under one mutex. Each prompt copies its handler under
 * the lock and calls the copy after releasing it, so a handler that installs another handler, or
 * runs long, does not hold the lock. Without a handler the text goes to standard error.
 */
#include "model/UserPrompts.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_handlersLock;
ShowMessageHandler g_show;
ConfirmHandler g_confirm;

void writeToStderr(const std::string &text) {
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
} // namespace

void SetShowMessageHandler(ShowMessageHandler handler) {
    std::lock_guard<std::mutex> lock(g_handlersLock);
    g_show = std::move(handler);
}

void SetConfirmHandler(ConfirmHandler handler) {
    std::lock_guard<std::mutex> lock(g_handlersLock);
    g_confirm = std::move(handler);
}

void ShowUserMessage(const std::string &text) {
    ShowMessageHandler show;
    {
        std::lock_guard<std::mutex> lock(g_handlersLock);
        show = g_show;
    }
    try {
        if (show) {
            show(text);
            return;
        }
    } catch (...) {
        // A failing dialog must not hide the message: fall back to the error stream.
    }
    writeToStderr(text);
}

bool ConfirmUser(const std::string &question) {
    ConfirmHandler confirm;
    {
        std::lock_guard<std::mutex> lock(g_handlersLock);
        confirm = g_confirm;
    }
    if (confirm)
        return confirm(question);
    // The default answer, marked " (Non)" on the line, is No.
    writeToStderr(question + " (Non)");
    return false;
}

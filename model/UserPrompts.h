// Message boxes the model must show without knowing about widgets: the monitor installs its
// dialogs; until then messages go to the standard error stream and questions are answered No.
#pragma once

#include <functional>
#include <string>

using ShowMessageHandler = std::function<void(const std::string &text)>;
// Returns true for Yes.
using ConfirmHandler = std::function<bool(const std::string &question)>;

// An empty handler restores the default. The handlers run in the caller's thread; the model
// calls them from the main thread only (start-up, the folder opener, the single-instance
// question).
void SetShowMessageHandler(ShowMessageHandler handler);
void SetConfirmHandler(ConfirmHandler handler);

// Shows a message and returns once the user has seen it. Never raises.
void ShowUserMessage(const std::string &text);
// Asks a Yes/No question.
bool ConfirmUser(const std::string &question);

// One monitor per user: a local socket in the user's runtime folder, answered by the running
// instance, which counts the instances let run and raises its window on request.
#pragma once

#include <functional>
#include <string>

struct SingleInstanceCallbacks {
    // Asks "Le programme Brumacast fonctionne déjà, ouvrir une autre session ?"; true for Yes.
    // Empty: ConfirmUser().
    std::function<bool(const std::string &question)> ask;
    // Run later, in this instance's main thread, when a further start was refused: bring the
    // main window to the front (restored if minimised).
    std::function<void()> raiseWindow;
};

// True when this instance may run. The first instance (or the first after a crash, whose
// socket nobody answers) runs without asking. Otherwise the user is asked: Yes records this
// instance as the one to raise and counts it; No asks the running instance to raise its
// window and returns false (the caller then ends with exit code 0). Needs a
// QCoreApplication: the answering runs in its event loop. Raises Exception when no local
// socket can be made at all.
bool CheckSingleInstance(SingleInstanceCallbacks callbacks);
// Instances started and let run, this one included, as this instance knows it.
int SingleInstanceCount();
// Stops answering and removes the socket when it is still ours (program end).
void ReleaseSingleInstance();
// "<runtime folder>/Brumac_810AZFR_".
std::string SingleInstanceSocketPath();

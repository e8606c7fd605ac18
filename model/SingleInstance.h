// One monitor per user unless the user asks for more: each running instance answers on a local
// socket of its own in a folder only the user can enter; a start finds them there, counts the
// instances let run and raises the window of the last one on request.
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

// True when this instance may run. With no other instance of the user's running (those that
// crashed leave a socket nobody answers), it runs without asking. Otherwise the user is asked:
// Yes counts this instance and makes it the one later refused starts raise; No asks the
// instance let run last to raise its window and returns false (the caller then ends with exit
// code 0). Every further start asks as long as any instance runs. Needs a QCoreApplication:
// the answering runs in its event loop. Raises Exception when no private folder or local
// socket can be made at all.
bool CheckSingleInstance(SingleInstanceCallbacks callbacks);
// Instances started and let run since the first of those still running, this one included, as
// this instance knows it; never decreases while any instance runs.
int SingleInstanceCount();
// Stops answering and removes this instance's socket (program end).
void ReleaseSingleInstance();

// The folder of the instances' sockets: $XDG_RUNTIME_DIR when it is the user's own and closed
// to others, else a folder of our own made closed to others, never a folder others can write
// to. Raises Exception when none can be had.
std::string SingleInstanceFolder();
// Every socket of a running instance lies in SingleInstanceFolder() and begins with this name.
inline constexpr const char *kSingleInstanceName = "Brumac_810AZFR_";
// This instance's socket while it answers; empty before the check and after the release.
std::string SingleInstanceSocketPath();

// Worker threads that may still run when the message loop ends: the program waits for them a
// bounded time, then ends without tearing down what they still use.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class TThread_Communicate;

// Keeps an order list the close gave up waiting for; it is freed once it has ended.
void KeepUntilExit(std::unique_ptr<TThread_Communicate> list);
// Another kind of worker reports through `busy` whether it still runs; `name` says which when
// the program leaves without it ("the FTP upload").
void AddExitWait(std::string name, std::function<bool()> busy);

// Waits at most `bound` until no order list runs (kept ones included) and no worker is busy,
// processing events meanwhile in the main thread so end handlers still run; frees the kept
// lists that have ended. False when something still runs: the caller must then leave with
// LeaveWithThreadsRunning instead of destroying the application and the globals under it.
bool OutliveWorkerThreads(std::chrono::milliseconds bound);
// Logs why (naming what still runs), then ends the process at once with `code`, without
// running destructors.
[[noreturn]] void LeaveWithThreadsRunning(int code);

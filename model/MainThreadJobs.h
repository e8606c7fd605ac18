// Work another thread hands to the main thread, to run there later, in order.
#pragma once

#include <functional>

// Runs `job` in the main thread once its event loop gets to it; dropped when there is no
// application. Any thread may call it. The job goes through a queue under a lock of our own, and
// Qt only wakes the main thread up with an event that carries nothing of ours: the hand-over is
// synchronised in code the race detector sees, not only inside Qt.
void InMainThread(std::function<void()> job);

// Makes the queue, in the main thread: called there before any other thread may hand work over
// (the queue itself then reaches the other threads through a lock the detector sees).
void PrepareMainThreadJobs();

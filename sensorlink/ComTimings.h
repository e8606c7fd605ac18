// The sensor link's time-outs and pauses in one place, so tests can shorten them.
#pragma once

#include <chrono>

struct TComTimings {
    using ms = std::chrono::milliseconds;
    // Each read call of an exchange (the header, then the rest of the frame).
    ms ReadTimeout{1000};
    // Writing one request frame; Bluetooth links get longer.
    ms WriteTimeout{50};
    ms WriteTimeoutBluetooth{500};
    // A Bluetooth link needs a moment after the open before it carries data.
    ms BluetoothOpenPause{1000};
    // After a failed exchange the line must stay quiet this long before the next request goes:
    // a reply that missed its time-out arrives meanwhile and is dropped, instead of being read
    // as the next order's reply.
    ms LateReplyGuard{500};
    // Between two wake-up version requests after a resume.
    ms VersionWaitPause{10000};
    // Between two tries of one memory record.
    ms DownloadRetryPause{4333};
};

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
    // The latest a reply is taken to come after its request: three read time-outs. A head held
    // up by other work may answer after the time-out; after a failed exchange the next request
    // waits until this long after the failed one, dropping what arrives meanwhile, so such a
    // reply is never read as another order's. Short enough that a head that never answers
    // costs at most about 4 s a list (the polls are 20 s apart; the close waits 10 s for a list).
    ms LateReplyLimit{3000};
    // ...and until the line has stayed quiet this long after the last byte that came.
    ms LateReplyGuard{500};
    // Between two wake-up version requests after a resume.
    ms VersionWaitPause{10000};
    // Between two tries of one memory record.
    ms DownloadRetryPause{4333};
};

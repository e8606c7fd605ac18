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
    // The latest a reply is taken to come after its request. A head held up by its own work
    // answers after the read time-out; a reply up to 6 s late must still never be read as
    // another order's. So after an unanswered request, and after the port is opened, the next
    // request waits until this long after (less when the reply owed comes whole meanwhile).
    // The second above 6 s is room for a USB adapter, which holds what it receives for its
    // latency time (16 ms by default, 255 ms at most on FTDI chips) and delivers what came
    // while the port was closed just after the open. A head that never answers costs 7 s an
    // exchange: the polls are 20 s apart, and a close cuts the wait short.
    ms LateReplyLimit{7000};
    // The line counts as quiet once this long has passed without a byte: longer than any USB
    // adapter holds bytes back.
    ms LateReplyGuard{500};
    // A reply not of its order's known length counts only when no byte follows it this long
    // (another frame right behind it means two in one window). The head sends such a frame at
    // once, so it reaches the PC within an adapter's latency time, 16 ms by default, or in the
    // same transfer. The light level's interval is timed when each reply came, not when it
    // was taken, so this wait does not bend it.
    ms ReplyAloneGuard{100};
    // Between two wake-up version requests after a resume.
    ms VersionWaitPause{10000};
    // Between two tries of one memory record.
    ms DownloadRetryPause{4333};
};

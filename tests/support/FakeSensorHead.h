// A sensor head on the master side of a pseudo-terminal: parses request frames, keeps a timed
// transcript, answers per order code as scripted, and injects line faults on demand.
#pragma once

#include "sensorlink/Frames.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class FakeSensorHead {
public:
    using Clock = std::chrono::steady_clock;

    // What goes wrong with one answer.
    enum class Fault {
        None,
        NoAnswer,      // nothing at all
        Late,          // the good frame, after the given delay
        BadChecksum,   // checksum off by one
        WrongStart,    // 0x1E instead of 0x1F, checksum right for it
        ShortHeader,   // the start byte alone
        ShortBody,     // header and all but the last two bytes
        LengthZero,    // 1F 00 and nothing else
        LengthAbove22, // a complete, well-summed frame with L = 30, longer than any reply read
        JunkBefore,    // two stray bytes, then the good frame
        Split,         // the good frame in two writes a little apart
        HangUp,        // the start byte, then the line drops (cable pulled)
    };

    struct Request {
        Clock::time_point time;
        TArrayByte frame; // as received, start byte to checksum
        TArrayByte order; // order code and its data
        bool checksumOk = false;
        std::uint8_t code() const { return order.empty() ? 0 : order[0]; }
    };

    struct Reply {
        std::optional<TArrayByte> payload; // none: no answer
        Fault fault = Fault::None;
        std::chrono::milliseconds delay{0};
    };
    using Script = std::function<Reply(const Request &)>;

    // Opens a pseudo-terminal (its slave left in the kernel's default, cooked, mode) and starts
    // answering. Throws std::runtime_error when no pseudo-terminal can be had.
    FakeSensorHead();
    ~FakeSensorHead();
    FakeSensorHead(const FakeSensorHead &) = delete;
    FakeSensorHead &operator=(const FakeSensorHead &) = delete;

    // The device the port opens, e.g. /dev/pts/7.
    std::string slavePath() const { return m_slavePath; }

    // Answers order `code` with this payload every time.
    void answer(std::uint8_t code, TArrayByte payload);
    // Answers order `code` as the script says (the script runs in the head's thread).
    void answer(std::uint8_t code, Script script);
    // Answers every order without its own answer (default: no answer).
    void answerOthers(Script script);
    // Forgets every script once the one running, if any, has returned: what the scripts use may
    // go after this (a model on top of the head).
    void forgetScripts();
    // Like a real head, which handles one request at a time: no reply overtakes the reply to an
    // earlier request (by default each reply keeps its own delay, whatever is pending).
    void answerInOrder(bool inOrder);
    // Every reply's payload gets this many more bytes (0xEE) after its own, as from a head
    // whose replies carry more than its orders read; 0 puts them back as scripted.
    void padReplies(std::size_t extra);
    // The next request (whatever its code) gets this fault instead of its own reply's.
    void injectFault(Fault fault, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // The next reply to order `code` is held back until another request comes, then sent just
    // before that one's reply: a head that still owes a reply when someone else (a monitor
    // started again) talks to it.
    void holdNextReplyTo(std::uint8_t code);
    // A held reply waits for the next request.
    bool holdingAReply() const;

    std::vector<Request> transcript() const;
    // Requests of order `code` received from `since` on.
    std::size_t requestsSince(std::uint8_t code, Clock::time_point since) const;
    // When the first request of `code` from `after` on came, and the last one before `before`.
    std::optional<Clock::time_point> firstRequestAfter(std::uint8_t code,
                                                       Clock::time_point after) const;
    std::optional<Clock::time_point> lastRequestBefore(std::uint8_t code,
                                                       Clock::time_point before) const;
    // Bytes received outside any frame.
    TArrayByte junk() const;
    // Answers whose last byte has been written.
    std::size_t answersWritten() const;
    // Wait, at most `timeout`, until so many requests arrived / answers were written.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    bool waitForAnswersWritten(std::size_t count, std::chrono::milliseconds timeout) const;

    // Called in the head's thread for every request, before it is answered.
    void setOnRequest(std::function<void(const Request &)> callback);

    // Closes the master side: the port sees its line hang up.
    void hangUp();
    // The adapter pulled out (the line hangs up and its device goes), then plugged in again as
    // another device (slavePath() changes), answering as before; the transcript goes on.
    void unplug() { hangUp(); }
    void plugIn();

    // The bytes put on the wire for this payload with this fault.
    static std::vector<TArrayByte> wirePieces(const TArrayByte &payload, Fault fault);

private:
    struct Pending {
        Clock::time_point due;
        TArrayByte bytes;
        bool lastPiece;
    };
    // A new pseudo-terminal, and the thread that answers on it.
    void openLine();
    void run();
    void handleInput(const std::uint8_t *data, std::size_t size);
    void respond(const Request &request);
    void sendDue();
    void stopThread();

    int m_master = -1;
    int m_slaveKeep = -1; // keeps the slave side open so the master never reads a hang-up
    int m_wake[2] = {-1, -1};
    std::string m_slavePath;

    // Held while a script runs, so that forgetScripts() can wait for it.
    std::mutex m_scriptRunning;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::map<std::uint8_t, Script> m_scripts;
    Script m_others;
    std::deque<std::pair<Fault, std::chrono::milliseconds>> m_faults;
    std::vector<Request> m_transcript;
    TArrayByte m_junk;
    std::size_t m_answersWritten = 0;
    std::function<void(const Request &)> m_onRequest;
    bool m_inOrder = false;
    std::size_t m_padding = 0;
    std::optional<std::uint8_t> m_holdCode;
    bool m_holding = false;
    bool m_stop = false;

    // Head thread only.
    TArrayByte m_input;
    std::deque<Pending> m_pending;
    std::vector<TArrayByte> m_held;

    std::thread m_thread;
};

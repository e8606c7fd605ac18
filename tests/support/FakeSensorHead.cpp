/*
 * Plays a sensor head on the master side of a pseudo-terminal. One thread, run(), polls the master
 * and a wake pipe; handleInput cuts the bytes into request frames; respond records each one, picks
 * its script, and applies padding, injected faults and holds; the resulting wire pieces are queued
 * by due time for sendDue. State the test thread sets or reads is guarded by m_lock and signalled
 * through m_changed, while m_input, m_pending and m_held belong to the head thread, so they are
 * touched elsewhere only after stopThread has joined it. Scripts run under m_scriptRunning so that
 * forgetScripts can wait for the running one.
 */
#include "tests/support/FakeSensorHead.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace {
// Loops until every byte is out, the descriptor is -1, or a write fails other than with EAGAIN or
// EINTR; a full non-blocking master gets up to 100 ms to make room before each retry.
void writeAll(int fd, const TArrayByte &bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && fd >= 0) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;
        }
    }
}
} // namespace

FakeSensorHead::FakeSensorHead() {
    // Non-blocking, so that stopThread's write never blocks and plugIn can drain it until read
    // finds nothing.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("no pipe");
    openLine();
}

void FakeSensorHead::plugIn() {
    if (m_master >= 0)
        return;
    stopThread(); // a hang-up fault leaves it running
    // run() never reads the pipe, so a byte left by the last stop would make every poll of the new
    // thread return at once.
    char drained[16];
    while (::read(m_wake[0], drained, sizeof drained) > 0) {
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = false;
        m_holding = false;
    }
    // Safe only because the old thread is joined: a partial frame, pending pieces and a held reply
    // from the old line are dropped.
    m_input.clear();
    m_pending.clear();
    m_held.clear();
    openLine();
}

void FakeSensorHead::openLine() {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    const char *name = ::ptsname(m_master);
    if (name == nullptr)
        throw std::runtime_error("no pseudo-terminal name");
    m_slavePath = name;
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slaveKeep = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Started last, once the descriptors and m_slavePath are set.
    m_thread = std::thread([this] { run(); });
}

FakeSensorHead::~FakeSensorHead() {
    // The thread polls and writes these descriptors, so it must be joined before they close.
    stopThread();
    for (int fd : {m_master, m_slaveKeep, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

void FakeSensorHead::stopThread() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    // run() waits in poll with no timeout when nothing is pending; this byte wakes it, and it then
    // sees m_stop.
    if (m_wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wake[1], &byte, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
}

void FakeSensorHead::hangUp() {
    // The thread is joined first so it is not writing to m_master while it closes; -1 makes plugIn
    // open a new line and the destructor skip them.
    stopThread();
    for (int *fd : {&m_master, &m_slaveKeep}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void FakeSensorHead::answer(std::uint8_t code, TArrayByte payload) {
    // The payload is copied into the script, so every request of this code gets the same bytes.
    answer(code, [payload](const Request &) { return Reply{payload}; });
}

void FakeSensorHead::answer(std::uint8_t code, Script script) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_scripts[code] = std::move(script);
}

void FakeSensorHead::answerOthers(Script script) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_others = std::move(script);
}

void FakeSensorHead::forgetScripts() {
    // Taken in the same order as in respond (m_scriptRunning, then m_lock), so the two cannot
    // deadlock.
    std::lock_guard<std::mutex> running(m_scriptRunning);
    std::lock_guard<std::mutex> guard(m_lock);
    m_scripts.clear();
    m_others = nullptr;
}

void FakeSensorHead::answerInOrder(bool inOrder) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_inOrder = inOrder;
}

void FakeSensorHead::padReplies(std::size_t extra) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_padding = extra;
}

void FakeSensorHead::injectFault(Fault fault, std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_faults.emplace_back(fault, delay);
}

void FakeSensorHead::holdNextReplyTo(std::uint8_t code) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_holdCode = code;
}

bool FakeSensorHead::holdingAReply() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_holding;
}

void FakeSensorHead::setOnRequest(std::function<void(const Request &)> callback) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_onRequest = std::move(callback);
}

std::vector<FakeSensorHead::Request> FakeSensorHead::transcript() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_transcript;
}

std::size_t FakeSensorHead::requestsSince(std::uint8_t code, Clock::time_point since) const {
    std::lock_guard<std::mutex> guard(m_lock);
    // Counts requests at or after `since`, whatever their checksum.
    return static_cast<std::size_t>(
        std::count_if(m_transcript.begin(), m_transcript.end(),
                      [&](const Request &r) { return r.code() == code && r.time >= since; }));
}

std::optional<FakeSensorHead::Clock::time_point>
FakeSensorHead::firstRequestAfter(std::uint8_t code, Clock::time_point after) const {
    std::lock_guard<std::mutex> guard(m_lock);
    // The transcript is in arrival order, so the first match is the earliest.
    for (const Request &r : m_transcript)
        if (r.code() == code && r.time >= after)
            return r.time;
    return std::nullopt;
}

std::optional<FakeSensorHead::Clock::time_point>
FakeSensorHead::lastRequestBefore(std::uint8_t code, Clock::time_point before) const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::optional<Clock::time_point> last;
    for (const Request &r : m_transcript)
        if (r.code() == code && r.time < before)
            last = r.time;
    return last;
}

TArrayByte FakeSensorHead::junk() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_junk;
}

std::size_t FakeSensorHead::answersWritten() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_answersWritten;
}

bool FakeSensorHead::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, timeout, [&] { return m_transcript.size() >= count; });
}

bool FakeSensorHead::waitForAnswersWritten(std::size_t count,
                                           std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, timeout, [&] { return m_answersWritten >= count; });
}

// Built from the payload's good frame. For example, a 7-byte frame splits into 3 and 4 bytes, and
// ShortBody keeps 5 of 7. In JunkBefore the second stray byte is 0x1F itself.
std::vector<TArrayByte> FakeSensorHead::wirePieces(const TArrayByte &payload, Fault fault) {
    TArrayByte frame = BuildReplyFrame(payload);
    switch (fault) {
    case Fault::None:
    case Fault::Late:
        return {frame};
    case Fault::NoAnswer:
        return {};
    case Fault::BadChecksum:
        frame.back() = static_cast<std::uint8_t>(frame.back() + 1);
        return {frame};
    case Fault::WrongStart:
        return {BuildReplyFrame(payload, 0x1E)};
    case Fault::ShortHeader:
    case Fault::HangUp:
        return {TArrayByte{frame[0]}};
    case Fault::ShortBody:
        frame.resize(frame.size() - 2);
        return {frame};
    case Fault::LengthZero:
        return {TArrayByte{0x1F, 0x00}};
    case Fault::LengthAbove22: {
        TArrayByte body(29, 0x55);
        return {BuildReplyFrame(body)};
    }
    case Fault::JunkBefore: {
        TArrayByte bytes(frame.size() + 2);
        bytes[0] = 0x55;
        bytes[1] = 0x1F;
        std::copy(frame.begin(), frame.end(), bytes.begin() + 2);
        return {bytes};
    }
    case Fault::Split: {
        const auto middle = frame.begin() + static_cast<std::ptrdiff_t>(frame.size() / 2);
        return {TArrayByte(frame.begin(), middle), TArrayByte(middle, frame.end())};
    }
    }
    // Reached only for a value outside the enumerators.
    return {frame};
}

void FakeSensorHead::run() {
    for (;;) {
        // With nothing pending, poll waits until input or a wake byte. Otherwise it waits until
        // the first piece is due plus 1 ms, because duration_cast truncates: 2.7 ms left gives 2,
        // and the wait is 3, so the piece is due when poll returns.
        int timeout = -1;
        if (!m_pending.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  m_pending.front().due - Clock::now())
                                  .count();
            timeout = static_cast<int>(std::max<long long>(0, left) + 1);
        }
        pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {m_master, POLLIN, 0}};
        const int r = ::poll(fds, 2, timeout);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Checked after every poll, under the lock stopThread sets it under.
            if (m_stop)
                return;
        }
        if (r > 0 && (fds[1].revents & POLLIN) != 0) {
            std::uint8_t buffer[512];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0)
                handleInput(buffer, static_cast<std::size_t>(n));
        }
        // Runs on every pass, after input or a timeout alike.
        sendDue();
    }
}

void FakeSensorHead::handleInput(const std::uint8_t *data, std::size_t size) {
    m_input.insert(m_input.end(), data, data + size);
    while (!m_input.empty()) {
        // Each byte before a start byte goes to m_junk, one at a time.
        if (m_input[0] != kRequestStartByte) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_junk.push_back(m_input[0]);
            m_input.erase(m_input.begin());
            continue;
        }
        if (m_input.size() < 2)
            return;
        // The second byte counts the bytes after it: L = 3 makes a 5-byte frame of start, length,
        // code, one data byte and checksum.
        const std::size_t total = std::size_t{m_input[1]} + 2;
        if (m_input.size() < total)
            return;
        Request request;
        request.time = Clock::now();
        request.frame.assign(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(total));
        m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(total));
        request.checksumOk = ComputeCheckSum(request.frame) == request.frame.back();
        // With L = 0 the frame holds only the start and length bytes, so order stays empty and
        // code() is 0.
        if (total >= 3)
            request.order.assign(request.frame.begin() + 2, request.frame.end() - 1);
        respond(request);
    }
}

void FakeSensorHead::respond(const Request &request) {
    // Held across the script call and released before anything is written.
    std::unique_lock<std::mutex> running(m_scriptRunning);
    Script script;
    std::function<void(const Request &)> onRequest;
    std::optional<std::pair<Fault, std::chrono::milliseconds>> injected;
    bool inOrder = false;
    bool hold = false;
    std::size_t padding = 0;
    {
        // Everything is copied under m_lock so the script and the callback run without it; a
        // callback that calls transcript() would otherwise deadlock.
        std::lock_guard<std::mutex> guard(m_lock);
        inOrder = m_inOrder;
        padding = m_padding;
        // A hold is used up by the first request of its code.
        hold = m_holdCode == request.code();
        if (hold)
            m_holdCode.reset();
        m_transcript.push_back(request);
        const auto found = m_scripts.find(request.code());
        // Falls back to m_others, which may be empty: then no reply is made.
        script = found != m_scripts.end() ? found->second : m_others;
        onRequest = m_onRequest;
        // Any request uses up the next fault, even one with a bad checksum or without a script.
        if (!m_faults.empty()) {
            injected = m_faults.front();
            m_faults.pop_front();
        }
    }
    m_changed.notify_all();
    if (onRequest)
        onRequest(request);

    // A request with a wrong checksum gets no answer, as from a head that drops it.
    Reply reply;
    if (request.checksumOk && script)
        reply = script(request);
    running.unlock();
    // Padding goes in before the fault is applied, so wirePieces frames the padded payload.
    if (reply.payload)
        reply.payload->insert(reply.payload->end(), padding, 0xEE);
    if (injected) {
        reply.fault = injected->first;
        reply.delay = injected->second;
        // An injected fault gives even an unanswered request an empty payload, so faults such as
        // LengthZero or HangUp still reach the wire.
        if (!reply.payload)
            reply.payload = TArrayByte{};
    }
    // The held pieces go out at once, ahead of this reply, and count as one answer written.
    if (!m_held.empty()) {
        // The reply owed goes first, as from a head that finishes what it was doing.
        for (const TArrayByte &piece : m_held)
            writeAll(m_master, piece);
        m_held.clear();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_holding = false;
            ++m_answersWritten;
        }
        m_changed.notify_all();
    }
    if (!reply.payload || reply.fault == Fault::NoAnswer)
        return;

    const auto pieces = wirePieces(*reply.payload, reply.fault);
    // A held reply skips any delay and is counted as written only when it is released.
    if (hold) {
        m_held = pieces;
        std::lock_guard<std::mutex> guard(m_lock);
        m_holding = true;
        return;
    }
    // poll ignores the negative descriptor, so the thread lives on, waiting on the wake pipe until
    // stopThread. The truncated reply is never counted as written.
    if (reply.fault == Fault::HangUp) {
        writeAll(m_master, pieces.front());
        ::close(m_slaveKeep);
        m_slaveKeep = -1;
        ::close(m_master);
        m_master = -1;
        return;
    }
    auto due = Clock::now() + reply.delay;
    // The sooner due of the last queued piece plus 1 ms, so this reply sorts after everything
    // pending.
    if (inOrder && !m_pending.empty())
        due = std::max(due, m_pending.back().due + std::chrono::milliseconds(1));
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Pending pending{due, pieces[i], i + 1 == pieces.size()};
        // upper_bound keeps pieces with equal due times in the order they were queued.
        const auto at =
            std::upper_bound(m_pending.begin(), m_pending.end(), pending.due,
                             [](Clock::time_point t, const Pending &p) { return t < p.due; });
        m_pending.insert(at, std::move(pending));
        // Pieces of one reply go 20 ms apart; only Split makes two, e.g. T and T + 20 ms.
        due += std::chrono::milliseconds(20);
    }
    // Zero-delay pieces go out now rather than on the next pass of run().
    sendDue();
}

void FakeSensorHead::sendDue() {
    while (!m_pending.empty() && m_pending.front().due <= Clock::now()) {
        Pending pending = std::move(m_pending.front());
        m_pending.pop_front();
        writeAll(m_master, pending.bytes);
        // An answer counts as written when its last piece is out.
        if (pending.lastPiece) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                ++m_answersWritten;
            }
            m_changed.notify_all();
        }
    }
}

/*
 * Owns the program's single serial line and runs each request/reply exchange on it. The line is a
 * shared_ptr under m_lineLock. held() hands out a copy with its opening number, so an exchange
 * keeps its line alive even when the main thread closes or replaces it meanwhile. Openings
 * (OpenCom, OpenOnLine, or an exchange reopening a lost line) are serialised by m_openLock, taken
 * before m_lineLock. An exchange frames the order, waits for a quiet line, writes, reads the
 * length-prefixed reply, checks it, and lets LinkRules judge its length before the payload is
 * handed back.
 */
#include "sensorlink/ComObjRs232.h"

#include "model/InterfaceText.h"

#include "model/Errors.h"
#include "model/Log.h"
#include "model/NumberText.h"
#include "model/Records.h"
#include "sensorlink/PortTable.h"
#include "sensorlink/TermiosLine.h"

#include <algorithm>
#include <thread>

namespace {
// The two error-text sets: the normal exchange's and the memory download's (Quick).
const ExchangeTexts kNormalTexts{false};
const ExchangeTexts kQuickTexts{true};
} // namespace

TComObjRs232::TComObjRs232(TComTimings timings)
    : m_timings(timings) {}

TComObjRs232::~TComObjRs232() = default;

TComObjRs232::HeldLine TComObjRs232::held() const {
    std::lock_guard<std::mutex> guard(m_lineLock);
    // Copied under the lock, so the line, its opening number and its time always belong together.
    return {m_line, m_opening, m_openedAt};
}

int TComObjRs232::HCom() const {
    const LinePtr current = line();
    return current != nullptr ? current->descriptor() : -1;
}

std::unique_ptr<SerialLine> TComObjRs232::openDevice(int NumCom) {
    const std::string name = ComPortName(static_cast<std::uint8_t>(NumCom));
    LogMessage("Try to open COM : " + name);
    // Said in the log with what went wrong, and raised as the port's error.
    const auto failure = [&](const std::string &logged, const std::string &shown) {
        LogMessage("Failed to open COM : " + name);
        LogMessage(name + " -> " + logged);
        return Exception(Format(TrText("Messages", "Ne peut ouvrir le port COM%d !"), NumCom) +
                         shown);
    };
    std::string device;
    try {
        device = ComDevicePath(NumCom);
    } catch (const Exception &e) {
        // The port table says nothing usable of this port: no device is guessed, and the error
        // says which file or line to put right.
        throw failure(e.Message(), " -> " + e.Message());
    }
    std::unique_ptr<SerialLine> line;
    try {
        line = TermiosLine::open(device);
    } catch (const Exception &e) {
        // An empty device path is logged as "no device", so the log line names what was tried.
        throw failure((device.empty() ? std::string("no device") : device) + " : " + e.Message(),
                      "");
    }
    LogMessage("Succes opening open COM : " + name);
    LogMessage(name + " -> " + device);
    return line;
}

void TComObjRs232::install(std::unique_ptr<SerialLine> line) {
    std::lock_guard<std::mutex> guard(m_lineLock);
    m_line = std::move(line);
    // Each installed line gets a new opening number, and exchange compares it with m_openingSeen
    // to tell LinkRules of a fresh line once.
    m_opening += 1;
    m_openedAt = std::chrono::steady_clock::now();
    m_wanted = true;
    m_lineLost = false;
}

void TComObjRs232::dropLine(bool wanted) {
    LinePtr closing;
    {
        std::lock_guard<std::mutex> guard(m_lineLock);
        // The line is swapped out under the lock but released outside it, so m_lineLock is not
        // held while the reference is dropped. An exchange holding its own copy keeps the line
        // until it ends.
        closing.swap(m_line);
        m_wanted = wanted;
        m_lineLost = false;
    }
    // Nothing was open: no "COM Closed" line.
    if (closing == nullptr)
        return;
    closing.reset();
    LogMessage("COM Closed");
}

void TComObjRs232::OpenCom(int NumCom, bool OverBlueTooth) {
    std::unique_lock<std::mutex> opening(m_openLock);
    // The number is stored even when out of range, so ComNum reports what was asked.
    m_comNum = NumCom;
    if (NumCom < 0 || NumCom > 255) {
        dropLine(false); // no such port to open again
        throw ERangeError();
    }
    m_overBlueTooth = OverBlueTooth;
    // Wanted from here on, whether it opens now or not: the next exchange tries again.
    dropLine(true);
    install(openDevice(NumCom));
    // The Bluetooth pause comes after m_openLock is released, so it does not hold up another
    // opening or a CloseCom.
    opening.unlock();
    if (OverBlueTooth)
        std::this_thread::sleep_for(m_timings.BluetoothOpenPause);
}

void TComObjRs232::OpenOnLine(int NumCom, std::unique_ptr<SerialLine> line, bool OverBlueTooth) {
    std::unique_lock<std::mutex> opening(m_openLock);
    dropLine(true);
    m_comNum = NumCom;
    m_overBlueTooth = OverBlueTooth;
    install(std::move(line));
    opening.unlock();
    if (OverBlueTooth)
        std::this_thread::sleep_for(m_timings.BluetoothOpenPause);
}

TComObjRs232::HeldLine TComObjRs232::usableLine() {
    HeldLine current = held();
    // Fast path without m_openLock: a live line, or any line while closing (possibly null), is
    // returned as it is.
    if ((current.line != nullptr && !current.line->lost()) || Closing())
        return current;
    std::unique_lock<std::mutex> opening(m_openLock);
    LinePtr lost;
    bool reopening = false;
    {
        std::lock_guard<std::mutex> guard(m_lineLock);
        // Checked again under the lock, because another thread may have opened the port while this
        // one waited for m_openLock.
        if (m_line != nullptr && !m_line->lost())
            return {m_line, m_opening, m_openedAt}; // opened by the window meanwhile
        if (!m_wanted)
            return {m_line, m_opening, m_openedAt}; // never opened, or closed
        // The dead line is closed first: the device may come back under the same name.
        lost.swap(m_line);
        // m_lineLost stays true through failed reopenings, so every later success logs "reopened".
        // A port whose first open failed logs "Opened".
        if (lost != nullptr)
            m_lineLost = true;
        reopening = m_lineLost;
    }
    if (lost != nullptr) {
        lost.reset();
        LogMessage(Format("COM%d line lost: the port is opened again at each exchange until its "
                          "device is back",
                          m_comNum.load()));
    }
    // If openDevice throws, the open error reaches the exchange and m_wanted stays true, so the
    // next exchange tries again.
    install(openDevice(m_comNum));
    opening.unlock();
    LogMessage(reopening ? Format("COM%d reopened", m_comNum.load())
                         : Format("Opened COM%d", m_comNum.load()));
    if (m_overBlueTooth)
        std::this_thread::sleep_for(m_timings.BluetoothOpenPause);
    // held() is read again to return the line with the opening number install gave it.
    return held();
}

void TComObjRs232::SetClosing(bool closing) {
    {
        std::lock_guard<std::mutex> guard(m_closingLock);
        // Stored under m_closingLock, so a waiter in WaitUnlessClosing cannot miss the change
        // between its check and its sleep.
        m_closing.store(closing);
    }
    m_closingChanged.notify_all();
}

bool TComObjRs232::WaitUnlessClosing(std::chrono::milliseconds pause) {
    std::unique_lock<std::mutex> guard(m_closingLock);
    // wait_for returns the predicate's value (true when closing was set), hence the negation. A
    // zero pause only checks the flag.
    return !m_closingChanged.wait_for(guard, pause, [this] { return m_closing.load(); });
}

void TComObjRs232::CloseCom() {
    std::lock_guard<std::mutex> opening(m_openLock);
    dropLine(false);
}

void TComObjRs232::writeFrame(SerialLine *line, const TArrayByte &frame,
                              const ExchangeTexts &texts) {
    std::size_t written = 0;
    if (line != nullptr) {
        const auto timeout =
            m_overBlueTooth ? m_timings.WriteTimeoutBluetooth : m_timings.WriteTimeout;
        line->drainOutput(timeout);
        written = line->write(frame.data(), frame.size(), timeout);
    }
    // A null line counts as 0 bytes written, so a closed port fails with the write error for 0 of
    // N bytes.
    if (written != frame.size())
        throw Exception(texts.writeError(m_comNum, written, frame.size()));
}

void TComObjRs232::WriteBuffer(const TArrayByte &frame) {
    writeFrame(line().get(), frame, kNormalTexts);
}

void TComObjRs232::QuickWriteBuffer(const TArrayByte &frame) {
    writeFrame(line().get(), frame, kQuickTexts);
}

void TComObjRs232::readFrame(SerialLine *line, TArrayByte &buffer, int &count,
                             const ExchangeTexts &texts) {
    // Sized for any length byte: every reply is read whole, so nothing of it is left for the
    // next exchange.
    buffer.assign(kReplyBufferSize, 0);
    const std::size_t header =
        line != nullptr ? line->read(buffer.data(), 2, m_timings.ReadTimeout) : 0;
    if (header < 2) {
        buffer.resize(header); // what came, for the trace
        throw Exception(texts.headerShort(m_comNum, header));
    }
    // Byte 1 is the length L of the rest: a length byte of 5 makes the body read 5 more bytes and
    // the frame 7 long.
    const std::size_t length = buffer[1];
    // line is not null here: a null line gives a header of 0, which has already thrown.
    const std::size_t body = line->read(buffer.data() + 2, length, m_timings.ReadTimeout);
    if (body < length) {
        buffer.resize(2 + body);
        throw Exception(texts.dataShort(m_comNum, body, length));
    }
    count = static_cast<int>(length + 2);
    buffer.resize(length + 2);
}

void TComObjRs232::ReadBuffer(TArrayByte &buffer, int &count) {
    readFrame(line().get(), buffer, count, kNormalTexts);
}

void TComObjRs232::quietLine(SerialLine &line, const ExchangeTexts &texts) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    // Listened to in slices, so that a close is not held up by a long wait.
    constexpr milliseconds slice{100};
    m_rules.startListening(Clock::now());
    std::uint8_t heard[64];
    for (;;) {
        const auto now = Clock::now();
        const auto until = m_rules.listenUntil();
        milliseconds wait{0};
        // With no deadline, or one already past, the wait is zero: one non-blocking read takes
        // what is waiting, and the loop ends unless bytes came. With 250 ms left, the reads wait
        // 100, 100 and 50 ms.
        if (until && *until > now)
            wait = std::min(slice, std::chrono::ceil<milliseconds>(*until - now));
        const std::size_t count = line.read(heard, sizeof heard, wait);
        if (count > 0) {
            // Each batch is reported with its time, and the deadline is asked for again on the
            // next turn.
            m_rules.heard({heard, count}, Clock::now());
            continue;
        }
        if (wait.count() == 0 || line.lost())
            break; // quiet to the end (or the line is gone: the exchange fails on it)
        // Closing is checked only after a silent read, so it is noticed within about one slice.
        if (Closing())
            throw Exception(texts.closing(m_comNum));
    }
    m_rules.lineQuiet();
}

bool TComObjRs232::cameAlone(SerialLine &line) {
    std::uint8_t after[64];
    // True only when nothing at all arrives within ReplyAloneGuard. Any bytes read here are
    // dropped.
    return line.read(after, sizeof after, m_timings.ReplyAloneGuard) == 0;
}

void TComObjRs232::exchange(const TArrayByte &order, TArrayByte &payload,
                            const ExchangeTexts &texts, const std::function<void()> &heard) {
    const TArrayByte request = BuildRequestFrame(order);
    const HeldLine current = usableLine();
    // A reply of another length than its order's is asked for again, once, at once: the
    // second like it is the head's new length (LinkRules rule 10).
    for (int attempt = 1;; ++attempt) {
        if (current.line != nullptr) {
            // LinkRules hears of each new line once, with its opening time, before its first quiet
            // wait.
            if (current.opening != m_openingSeen) {
                m_openingSeen = current.opening;
                m_rules.portOpened(current.openedAt);
            }
            quietLine(*current.line, texts);
        }
        // askOnce can return false only when mayAskAgain is set, which is the first attempt only,
        // so the loop runs at most twice.
        if (askOnce(current, order, request, texts, attempt == 1, payload, heard))
            return;
    }
}

bool TComObjRs232::askOnce(const HeldLine &current, const TArrayByte &order,
                           const TArrayByte &request, const ExchangeTexts &texts, bool mayAskAgain,
                           TArrayByte &payload, const std::function<void()> &heard) {
    using Clock = std::chrono::steady_clock;
    const auto sentAt = Clock::now();
    TArrayByte frame; // what came of the reply, also when it came short
    try {
        writeFrame(current.line.get(), request, texts);
        int count = 0;
        readFrame(current.line.get(), frame, count, texts);
        if (heard)
            heard();
        switch (CheckReplyFrame(frame)) {
        case ReplyFault::None:
            break;
        case ReplyFault::WrongStartByte:
            throw Exception(texts.wrongStart(m_comNum));
        case ReplyFault::BadChecksum:
            throw Exception(texts.badChecksum());
        }
        // The three framing bytes are not payload: a 7-byte frame carries 4.
        const std::size_t size = frame.size() - 3;
        const std::string code = order.empty() ? std::string("?") : IntToHex(order[0], 2);
        // An empty order has no code to judge by, so its reply is taken as it is.
        const auto verdict =
            order.empty() ? LinkRules::Verdict::Taken
                          : m_rules.judge(order[0], size, [&] { return cameAlone(*current.line); });
        switch (verdict) {
        case LinkRules::Verdict::Taken:
            break;
        case LinkRules::Verdict::NewLength:
            LogMessage(Format("COM%d: replies to order %s are %d bytes long now (two in a row, "
                              "each alone on a quiet line)",
                              m_comNum.load(), code, size));
            break;
        case LinkRules::Verdict::Short:
            // Bytes after those the order reads are left unread. A payload that lacks one is
            // the range error the order would meet at its first missing byte, raised before any
            // of it is taken.
            throw ERangeError();
        case LinkRules::Verdict::OtherLength:
            LogMessage(Format("COM%d: a reply of %d bytes to order %s is not of its length (%d)%s",
                              m_comNum.load(), size, code,
                              m_rules.learntLength(order[0]).value_or(0),
                              mayAskAgain ? ": asked again" : ": refused"));
            if (mayAskAgain) {
                // The failure is recorded before the order is asked again, with true because a
                // reply did come.
                m_rules.exchangeFailed(sentAt, Clock::now(), true);
                return false;
            }
            throw Exception(texts.wrongStart(m_comNum));
        case LinkRules::Verdict::NotAlone:
            LogMessage(Format("COM%d: a reply of %d bytes to order %s came with more bytes "
                              "right after it: refused, it may be another order's",
                              m_comNum.load(), size, code));
            throw Exception(texts.wrongStart(m_comNum));
        }
    } catch (const Exception &) {
        // Recorded only for a real line, with true when any reply bytes came, a short frame
        // included.
        if (current.line != nullptr)
            m_rules.exchangeFailed(sentAt, Clock::now(), !frame.empty());
        // The bytes behind a refused reply, for whoever reads an expert log after a failure.
        if (SetupInfos.Log.VerboseLevel == LogExpert)
            LogMessage("CMD <" + HexBytes(request) + "> RES <" + HexBytes(frame) + ">");
        throw;
    }
    // Success is recorded only after every check has passed.
    m_rules.exchangeSucceeded();
    payload = ReplyPayload(frame);
    return true;
}

void TComObjRs232::SendOrder_ReceiveFeedBack(const TArrayByte &InOrder, TArrayByte &OutFeedBack,
                                             const std::function<void()> &heard) {
    exchange(InOrder, OutFeedBack, kNormalTexts, heard);
}

void TComObjRs232::SendOrder_ReceiveFeedBackQuick(const TArrayByte &InOrder,
                                                  TArrayByte &OutFeedBack) {
    exchange(InOrder, OutFeedBack, kQuickTexts);
}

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
const ExchangeTexts kNormalTexts{false};
const ExchangeTexts kQuickTexts{true};
} // namespace

TComObjRs232::TComObjRs232(TComTimings timings)
    : m_timings(timings) {}

TComObjRs232::~TComObjRs232() = default;

TComObjRs232::LinePtr TComObjRs232::line() const {
    std::lock_guard<std::mutex> guard(m_lineLock);
    return m_line;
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
        throw failure((device.empty() ? std::string("no device") : device) + " : " + e.Message(),
                      "");
    }
    LogMessage("Succes opening open COM : " + name);
    LogMessage(name + " -> " + device);
    return line;
}

void TComObjRs232::OpenCom(int NumCom, bool OverBlueTooth) {
    if (IsOpen())
        CloseCom();
    m_comNum = NumCom;
    if (NumCom < 0 || NumCom > 255)
        throw ERangeError();
    OpenOnLine(NumCom, openDevice(NumCom), OverBlueTooth);
}

TComObjRs232::LinePtr TComObjRs232::usableLine() {
    LinePtr current = line();
    const bool lost = current != nullptr ? current->lost() : m_lineLost.load();
    if (!lost || Closing())
        return current;
    {
        std::lock_guard<std::mutex> guard(m_lineLock);
        if (m_line != current) // closed or opened afresh meanwhile
            return m_line;
        m_line.reset();
        m_lineLost = true;
    }
    if (current != nullptr)
        LogMessage(Format("COM%d line lost: the port is opened again at each exchange until its "
                          "device is back",
                          m_comNum.load()));
    // The dead line is closed first: the device may come back under the same name.
    current.reset();
    std::unique_ptr<SerialLine> fresh = openDevice(m_comNum);
    if (m_overBlueTooth)
        std::this_thread::sleep_for(m_timings.BluetoothOpenPause);
    {
        std::lock_guard<std::mutex> guard(m_lineLock);
        if (m_line != nullptr || !m_lineLost) // closed or opened by the window meanwhile
            return m_line;
        m_line = std::move(fresh);
        m_lineLost = false;
        m_replyLengths.forget(); // another head may be behind it now
        current = m_line;
    }
    LogMessage(Format("COM%d reopened", m_comNum.load()));
    return current;
}

void TComObjRs232::OpenOnLine(int NumCom, std::unique_ptr<SerialLine> line, bool OverBlueTooth) {
    if (IsOpen())
        CloseCom();
    m_comNum = NumCom;
    m_overBlueTooth = OverBlueTooth;
    {
        std::lock_guard<std::mutex> guard(m_lineLock);
        m_line = std::move(line);
        m_lineLost = false;
        m_replyLengths.forget();
    }
    if (OverBlueTooth)
        std::this_thread::sleep_for(m_timings.BluetoothOpenPause);
}

void TComObjRs232::SetClosing(bool closing) {
    {
        std::lock_guard<std::mutex> guard(m_closingLock);
        m_closing.store(closing);
    }
    m_closingChanged.notify_all();
}

bool TComObjRs232::WaitUnlessClosing(std::chrono::milliseconds pause) {
    std::unique_lock<std::mutex> guard(m_closingLock);
    return !m_closingChanged.wait_for(guard, pause, [this] { return m_closing.load(); });
}

void TComObjRs232::CloseCom() {
    LinePtr closing;
    {
        std::lock_guard<std::mutex> guard(m_lineLock);
        closing.swap(m_line);
        m_lineLost = false;
    }
    if (closing == nullptr)
        return;
    closing.reset();
    LogMessage("COM Closed");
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
    const std::size_t length = buffer[1];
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

void TComObjRs232::waitForLateReplies(SerialLine &line) {
    using Clock = std::chrono::steady_clock;
    const auto guard = m_timings.LateReplyGuard;
    const auto limit = Clock::now() + m_timings.LateReplyLimit + guard;
    auto quietUntil = *m_quietUntil;
    std::uint8_t dropped[64];
    for (auto now = Clock::now(); now < quietUntil && now < limit; now = Clock::now()) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::min(quietUntil, limit) - now);
        if (line.read(dropped, sizeof dropped, std::max(wait, std::chrono::milliseconds(1))) == 0)
            break; // quiet to the end (or the line is gone)
        quietUntil = std::max(quietUntil, Clock::now() + guard);
    }
}

ReplyLengths::Verdict TComObjRs232::judgeReplyLength(const TArrayByte &order,
                                                     const TArrayByte &frame, bool settles) {
    if (order.empty())
        return ReplyLengths::Verdict::Taken;
    const std::size_t payload = frame.size() >= 3 ? frame.size() - 3 : 0;
    std::lock_guard<std::mutex> guard(m_lineLock);
    return m_replyLengths.judge(order[0], payload, settles);
}

void TComObjRs232::exchange(const TArrayByte &order, TArrayByte &payload,
                            const ExchangeTexts &texts) {
    using Clock = std::chrono::steady_clock;
    const TArrayByte request = BuildRequestFrame(order);
    const LinePtr current = usableLine();
    // Right after a good exchange no earlier reply is still on its way: a reply read now is
    // this request's, and may set its order's reply length.
    const bool afterGoodExchange = !m_quietUntil;
    if (current != nullptr) {
        if (m_quietUntil)
            waitForLateReplies(*current);
        // Whatever is left from an earlier exchange is no reply to this request.
        current->discardInput();
    }
    m_quietUntil.reset();
    const auto sentAt = Clock::now();
    TArrayByte frame;
    try {
        writeFrame(current.get(), request, texts);
        int count = 0;
        readFrame(current.get(), frame, count, texts);
        switch (CheckReplyFrame(frame)) {
        case ReplyFault::None:
            break;
        case ReplyFault::WrongStartByte:
            throw Exception(texts.wrongStart(m_comNum));
        case ReplyFault::BadChecksum:
            throw Exception(texts.badChecksum());
        }
        // Bytes after those the order reads are left unread. A payload that lacks one is the
        // range error the order would meet at its first missing byte, raised before any of it
        // is taken: such a reply is as likely another order's that came late.
        switch (judgeReplyLength(order, frame, afterGoodExchange)) {
        case ReplyLengths::Verdict::Taken:
            break;
        case ReplyLengths::Verdict::Short:
            throw ERangeError();
        case ReplyLengths::Verdict::OtherLength:
            LogMessage(Format("COM%d: a reply of %d bytes to order %s is not of its length: "
                              "another order's reply, come late",
                              m_comNum.load(), frame.size() - 3, IntToHex(order[0], 2)));
            throw Exception(texts.wrongStart(m_comNum));
        }
    } catch (const Exception &) {
        // A reply to this request may still come (or the rest of one, or the reply to an
        // earlier request the head was still busy with).
        m_quietUntil =
            std::max(sentAt + m_timings.LateReplyLimit, Clock::now() + m_timings.LateReplyGuard);
        // The bytes behind a refused reply, for whoever reads an expert log after a failure.
        if (SetupInfos.Log.VerboseLevel == LogExpert)
            LogMessage("CMD <" + HexBytes(request) + "> RES <" + HexBytes(frame) + ">");
        throw;
    }
    payload = ReplyPayload(frame);
}

void TComObjRs232::SendOrder_ReceiveFeedBack(const TArrayByte &InOrder, TArrayByte &OutFeedBack) {
    exchange(InOrder, OutFeedBack, kNormalTexts);
}

void TComObjRs232::SendOrder_ReceiveFeedBackQuick(const TArrayByte &InOrder,
                                                  TArrayByte &OutFeedBack) {
    exchange(InOrder, OutFeedBack, kQuickTexts);
}

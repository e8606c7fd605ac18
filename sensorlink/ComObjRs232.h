// The one serial port of the program and the framing of each request/reply exchange.
#pragma once

#include "sensorlink/ComTimings.h"
#include "sensorlink/Frames.h"
#include "sensorlink/ReplyLengths.h"
#include "sensorlink/SerialLine.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

// Shared by the main window and every order list that may still use it (std::shared_ptr).
// Order lists serialise their exchanges through CS_ComPort; OpenCom and CloseCom belong in the
// main thread while no list runs (an exchange running anyway keeps its line to its end).
// A late reply never becomes another order's data. After a failed exchange the next one first
// waits out the latest a reply can come (TComTimings::LateReplyLimit), dropping what arrives,
// and each exchange discards pending input before its request. Beyond that, a reply longer or
// shorter than its order's replies on this line is refused (ReplyLengths).
class TComObjRs232 {
public:
    explicit TComObjRs232(TComTimings timings = {});
    ~TComObjRs232();
    TComObjRs232(const TComObjRs232 &) = delete;
    TComObjRs232 &operator=(const TComObjRs232 &) = delete;

    // Opens port NumCom (0..255, else ERangeError) through the port table; closes an open
    // port first. Throws "Ne peut ouvrir le port COM%d !" on failure and stays closed. A line
    // that is lost later (the adapter unplugged, the link dropped) is opened again through the
    // port table before each exchange until its device is back; meanwhile each exchange fails
    // with that open error.
    void OpenCom(int NumCom, bool OverBlueTooth);
    // Closes the port if it is open.
    void CloseCom();

    // One exchange: the request around InOrder, then the reply's payload into OutFeedBack.
    // Raises Exception with the exchange's texts, or ERangeError for more than 254 order bytes.
    // A well-formed reply may carry more payload than its order code reads (ReplyPayloadUsed):
    // OutFeedBack holds all of it. One that carries less raises ERangeError, nothing taken. One
    // whose length differs from the order's earlier replies on this line is another order's:
    // the no-answer error ("Pas de réponse du système distant").
    void SendOrder_ReceiveFeedBack(const TArrayByte &InOrder, TArrayByte &OutFeedBack);
    // The same with the memory download's error texts.
    void SendOrder_ReceiveFeedBackQuick(const TArrayByte &InOrder, TArrayByte &OutFeedBack);

    // Writes one whole frame; raises the write error of the normal / Quick exchange.
    void WriteBuffer(const TArrayByte &frame);
    void QuickWriteBuffer(const TArrayByte &frame);
    // Reads one reply frame whole into buffer (resized to what was read) and sets count to
    // L + 2; raises the header or data read error when a read comes back short.
    void ReadBuffer(TArrayByte &buffer, int &count);

    static std::uint8_t ComputeCheckSum(const TArrayByte &bytes) {
        return ::ComputeCheckSum(bytes);
    }

    // The open line's descriptor; -1 while never opened, after a failed open and once closed.
    int HCom() const;
    // The port number last given to OpenCom; 0 before.
    int ComNum() const { return m_comNum.load(); }
    bool IsOpen() const { return line() != nullptr; }

    const TComTimings &Timings() const { return m_timings; }

    // Set at shutdown: order lists stop between orders (and long orders between steps).
    // Cleared again before the last list at shutdown (the clock setting) runs.
    void SetClosing(bool closing);
    bool Closing() const { return m_closing.load(); }
    // Sleeps `pause` unless closing is set meanwhile; false when closing cut it short.
    bool WaitUnlessClosing(std::chrono::milliseconds pause);

    // Opens on a line made elsewhere (another kind of transport); closes an open port first.
    void OpenOnLine(int NumCom, std::unique_ptr<SerialLine> line, bool OverBlueTooth = false);

private:
    using LinePtr = std::shared_ptr<SerialLine>;
    LinePtr line() const;
    // Opens the device port NumCom maps to now; logs and throws the open error.
    std::unique_ptr<SerialLine> openDevice(int NumCom);
    // The line for the next exchange, opened again first when it was lost (exchanges only, one
    // at a time under CS_ComPort).
    LinePtr usableLine();
    void exchange(const TArrayByte &order, TArrayByte &payload, const ExchangeTexts &texts);
    // Reads and drops what arrives until m_quietUntil, and until the line has been quiet for
    // the guard time after the last byte (bounded, so a chattering line cannot hold the port).
    void waitForLateReplies(SerialLine &line);
    ReplyLengths::Verdict judgeReplyLength(const TArrayByte &order, const TArrayByte &frame,
                                           bool settles);
    void writeFrame(SerialLine *line, const TArrayByte &frame, const ExchangeTexts &texts);
    void readFrame(SerialLine *line, TArrayByte &buffer, int &count, const ExchangeTexts &texts);

    // An exchange keeps its own reference to the line: a close that comes anyway while it
    // runs takes effect when the exchange ends, never under its feet.
    mutable std::mutex m_lineLock;
    LinePtr m_line;
    // m_line was dropped as lost, not closed: it is to be opened again (changed under m_lineLock).
    std::atomic<bool> m_lineLost{false};
    // The reply lengths of the head on m_line (under m_lineLock).
    ReplyLengths m_replyLengths;
    std::atomic<int> m_comNum{0};
    std::atomic<bool> m_overBlueTooth{false};
    TComTimings m_timings;
    // Set when the last exchange failed: the next request waits until then, since a reply to
    // the failed one may still come. Only exchanges touch it, one at a time under CS_ComPort.
    std::optional<std::chrono::steady_clock::time_point> m_quietUntil;
    std::atomic<bool> m_closing{false};
    std::mutex m_closingLock;
    std::condition_variable m_closingChanged;
};

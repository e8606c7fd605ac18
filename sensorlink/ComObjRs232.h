// The one serial port of the program and the framing of each request/reply exchange.
#pragma once

#include "sensorlink/ComTimings.h"
#include "sensorlink/Frames.h"
#include "sensorlink/LinkRules.h"
#include "sensorlink/SerialLine.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Shared by the main window and every order list that may still use it (std::shared_ptr).
// Order lists serialise their exchanges through CS_ComPort; OpenCom and CloseCom run in the main
// thread (an exchange running meanwhile keeps its line to its end). Which reply is whose is
// decided by LinkRules: the exchange only does the listening, reading and writing they ask for.
class TComObjRs232 {
public:
    explicit TComObjRs232(TComTimings timings = {});
    ~TComObjRs232();
    TComObjRs232(const TComObjRs232 &) = delete;
    TComObjRs232 &operator=(const TComObjRs232 &) = delete;

    // Opens port NumCom (0..255, else ERangeError) through the port table; closes an open
    // port first. Throws "Ne peut ouvrir le port COM%d !" on failure. From then on the port is
    // wanted open until CloseCom: while it is not (it failed to open, or its line was lost
    // since: the adapter unplugged, the link dropped), each exchange opens it again first,
    // through the port table, and fails with that open error until its device is there.
    void OpenCom(int NumCom, bool OverBlueTooth);
    // Closes the port if it is open; nothing opens it again before the next OpenCom.
    void CloseCom();

    // One exchange: the request around InOrder, then the reply's payload into OutFeedBack.
    // Raises Exception with the exchange's texts, or ERangeError for more than 254 order bytes.
    // A well-formed reply may carry more payload than its order code reads (ReplyPayloadUsed):
    // OutFeedBack holds all of it. One that carries less raises ERangeError, nothing taken. One
    // that LinkRules refuses (another length than the order's, other bytes right after it)
    // raises the no-answer error ("Pas de réponse du système distant"); so does a closing
    // that comes while the exchange still waits for a quiet line, with its own text.
    // `heard`, when given, runs the moment a reply frame has been read whole, before it is
    // judged (a reply judged alone is taken a moment later): an order that measures time
    // between replies (the light level) reads its clock there. It runs again for a reply asked
    // for again.
    void SendOrder_ReceiveFeedBack(const TArrayByte &InOrder, TArrayByte &OutFeedBack,
                                   const std::function<void()> &heard = {});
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

    // The open line's descriptor; -1 while not open.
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
    // Wanted open as after OpenCom: once lost, it is opened again through the port table.
    void OpenOnLine(int NumCom, std::unique_ptr<SerialLine> line, bool OverBlueTooth = false);

private:
    using LinePtr = std::shared_ptr<SerialLine>;
    // A line with the number of its opening, so an exchange knows a line it has not used yet.
    struct HeldLine {
        LinePtr line;
        std::uint64_t opening = 0;
        std::chrono::steady_clock::time_point openedAt;
    };
    HeldLine held() const;
    LinePtr line() const { return held().line; }
    // Opens the device port NumCom maps to now; logs and throws the open error.
    std::unique_ptr<SerialLine> openDevice(int NumCom);
    // Makes `line` the port's line (under m_openLock).
    void install(std::unique_ptr<SerialLine> line);
    // Drops the port's line; `wanted`: whether exchanges may open the port again.
    void dropLine(bool wanted);
    // The line for the next exchange, the port opened first when it is wanted and not open
    // (exchanges only, one at a time under CS_ComPort).
    HeldLine usableLine();
    void exchange(const TArrayByte &order, TArrayByte &payload, const ExchangeTexts &texts,
                  const std::function<void()> &heard = {});
    // One request and its reply on a quiet line: true with the payload taken, false when the
    // order is to be asked again (a reply of another length, and `mayAskAgain`); raises the
    // exchange's error otherwise.
    bool askOnce(const HeldLine &current, const TArrayByte &order, const TArrayByte &request,
                 const ExchangeTexts &texts, bool mayAskAgain, TArrayByte &payload,
                 const std::function<void()> &heard);
    // Listens to the line, dropping what comes, for as long as LinkRules asks before a request.
    void quietLine(SerialLine &line, const ExchangeTexts &texts);
    // No byte right after the reply just read (ReplyAloneGuard).
    bool cameAlone(SerialLine &line);
    void writeFrame(SerialLine *line, const TArrayByte &frame, const ExchangeTexts &texts);
    void readFrame(SerialLine *line, TArrayByte &buffer, int &count, const ExchangeTexts &texts);

    // An exchange keeps its own reference to the line: a close that comes anyway while it
    // runs takes effect when the exchange ends, never under its feet.
    mutable std::mutex m_lineLock;
    LinePtr m_line;
    std::uint64_t m_opening = 0; // lines installed so far (under m_lineLock)
    std::chrono::steady_clock::time_point m_openedAt;
    // OpenCom asked for the port and no CloseCom came since (under m_lineLock).
    bool m_wanted = false;
    // The wanted port's line was lost, and not opened again yet (under m_lineLock).
    bool m_lineLost = false;
    // One opening of the device at a time: the main thread's OpenCom and CloseCom, and an
    // exchange that opens the port again, never cross. Taken before m_lineLock.
    std::mutex m_openLock;
    std::atomic<int> m_comNum{0};
    std::atomic<bool> m_overBlueTooth{false};
    TComTimings m_timings;
    // Exchanges only, one at a time under CS_ComPort: the link's rules, and the opening of the
    // line they were last told of.
    LinkRules m_rules{m_timings};
    std::uint64_t m_openingSeen = 0;
    std::atomic<bool> m_closing{false};
    std::mutex m_closingLock;
    std::condition_variable m_closingChanged;
};

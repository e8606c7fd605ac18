// The serial port against the fake head on a pseudo-terminal: frames, faults and their texts.
#include "model/Errors.h"
#include "model/Records.h"
#include "sensorlink/OrderCodec.h"
#include "tests/sensorlink/LinkTestKit.h"
#include "tests/support/ChildWithin.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using namespace linktest;

TEST(SerialPort, OneExchangeSendsTheFrameAndReturnsThePayload) {
    logsInTestFolder();
    FakeSensorHead head;
    TArrayByte version(20, 0);
    version[0] = 1;
    version[1] = 11;
    head.answer(0x1A, version);
    head.answer(0x40, TArrayByte{0x07}); // no order of the protocol: any length will do
    auto port = openOn(head);
    TArrayByte payload;
    port->SendOrder_ReceiveFeedBack({0x1A}, payload);
    EXPECT_EQ(payload, version);
    port->SendOrder_ReceiveFeedBack({0x40}, payload);
    EXPECT_EQ(payload, TArrayByte{0x07});
    ASSERT_EQ(head.transcript().size(), 2u);
    EXPECT_EQ(HexBytes(head.transcript()[0].frame), "1D 02 1A 39");
}

namespace {
using Fault = FakeSensorHead::Fault;

struct FaultCase {
    Fault fault;
    std::string normal; // message of SendOrder_ReceiveFeedBack on COM5
    std::string quick;  // message of SendOrder_ReceiveFeedBackQuick
};

const std::string kNoHeader =
    "Erreur de lecture port COM5 (Entete)  lus=0 (octets), attendus=2! (octets) !";

std::string thrownBy(const std::function<void()> &exchange) {
    try {
        exchange();
    } catch (const Exception &e) {
        return e.Message();
    }
    return "(no error)";
}
} // namespace

// Each fault once per kind of exchange; the exchange right after it must get its own reply.
TEST(SerialPort, ReplyFaultsGiveTheirTextsAndLeaveTheNextExchangeClean) {
    logsInTestFolder();
    const std::vector<FaultCase> cases = {
        {Fault::NoAnswer, kNoHeader, kNoHeader},
        {Fault::Late, kNoHeader, kNoHeader},
        {Fault::ShortHeader,
         "Erreur de lecture port COM5 (Entete)  lus=1 (octets), attendus=2! (octets) !",
         "Erreur de lecture port COM5 (Entete)  lus=1 (octets), attendus=2! (octets) !"},
        {Fault::ShortBody,
         "Erreur de lecture port COM5 (Données) lus=2 (octets), attendus=4! (octets) !",
         "Erreur de lecture port COM5 (Données) lus=2 (octets), attendus=4! (octets) !"},
        {Fault::WrongStart, "Pas de réponse du système distant (COM5)",
         "Error -> Back order failed !!"},
        {Fault::BadChecksum, "Erreur de checksum !!", "Error -> Back order checksum failed !!"},
        {Fault::LengthZero, "Erreur de checksum !!", "Error -> Back order checksum failed !!"},
        // Longer than the protocol's replies, but whole and well summed: a reply.
        {Fault::LengthAbove22, "(no error)", "(no error)"},
        // 55 1F is taken for the header: 0x1F bytes are awaited, the 6 of the frame come.
        {Fault::JunkBefore,
         "Erreur de lecture port COM5 (Données) lus=6 (octets), attendus=31! (octets) !",
         "Erreur de lecture port COM5 (Données) lus=6 (octets), attendus=31! (octets) !"},
        {Fault::Split, "(no error)", "(no error)"},
    };
    SetupInfos.Log.VerboseLevel = LogExpert;
    FakeSensorHead head;
    head.answer(0x40, TArrayByte{0x07, 0x08, 0x09});
    head.answer(0x41, TArrayByte{0xB2});
    auto port = openOn(head);
    std::size_t answers = 0; // what the head will have written so far
    for (bool quick : {false, true}) {
        for (const FaultCase &c : cases) {
            SCOPED_TRACE(std::string(quick ? "quick, fault " : "normal, fault ") +
                         std::to_string(static_cast<int>(c.fault)));
            head.injectFault(c.fault, c.fault == Fault::Late ? 300ms : 0ms);
            TArrayByte payload;
            const std::string message = thrownBy([&] {
                if (quick)
                    port->SendOrder_ReceiveFeedBackQuick({0x40}, payload);
                else
                    port->SendOrder_ReceiveFeedBack({0x40}, payload);
            });
            EXPECT_EQ(message, quick ? c.quick : c.normal);
            // Every byte the head sends for this request is in before the next request goes.
            if (c.fault != Fault::NoAnswer)
                ++answers;
            ASSERT_TRUE(head.waitForAnswersWritten(answers, 5s));
            TArrayByte next;
            port->SendOrder_ReceiveFeedBack({0x41}, next);
            ++answers;
            EXPECT_EQ(next, TArrayByte{0xB2});
        }
    }
    // At the expert level a refused reply leaves its bytes in the log.
    EXPECT_NE(todaysLog().find("CMD <1D 02 40 5F> RES <1E 04 07 08 09 3A>"), std::string::npos);
    SetupInfos.Log.VerboseLevel = LogBasic;
}

TEST(SerialPort, ALateReplyDoesNotShiftTheNextExchange) {
    logsInTestFolder();
    FakeSensorHead head;
    head.answer(0x40, [](const FakeSensorHead::Request &) {
        return FakeSensorHead::Reply{TArrayByte{0xA1}, Fault::Late, 400ms};
    });
    head.answer(0x41, TArrayByte{0xB2});
    auto port = openOn(head);
    TArrayByte payload;
    EXPECT_THROW(port->SendOrder_ReceiveFeedBack({0x40}, payload), Exception);
    // The late reply is in the line's input, well-formed, before the next request goes.
    ASSERT_TRUE(head.waitForAnswersWritten(1, 5s));
    port->SendOrder_ReceiveFeedBack({0x41}, payload);
    EXPECT_EQ(payload, TArrayByte{0xB2});
    port->SendOrder_ReceiveFeedBack({0x41}, payload);
    EXPECT_EQ(payload, TArrayByte{0xB2});
}

// A well-formed reply may carry more than its order reads: it is taken whole (the order leaves
// the rest unread). One that lacks a byte its order reads is the range error, and the next
// exchange is clean either way. Each case is a head of its own, just plugged in.
TEST(SerialPort, LongerRepliesAreTakenShorterOnesAreARangeError) {
    logsInTestFolder();
    struct Case {
        std::uint8_t code;
        std::size_t payload;
        bool taken;
    };
    std::vector<Case> cases;
    for (std::uint8_t code : {0x1A, 0x1B, 0x23, 0x24, 0x27, 0x22, 0x33, 0x31}) {
        const std::size_t used = *ReplyPayloadUsed(code);
        for (std::size_t extra : {0, 2, 3})
            cases.push_back({code, used + extra, true});
        cases.push_back({code, used - 1, false});
    }
    cases.push_back({0x1A, 254, true}); // the longest frame a length byte can give
    cases.push_back({0x1A, 0, false});
    cases.push_back({0x1D, 3, true}); // an acknowledgement: whatever its payload
    cases.push_back({0x34, 0, true});
    FakeSensorHead head;
    head.answer(0x40, TArrayByte{0xB2});
    auto port = openOn(head);
    for (const Case &c : cases) {
        SCOPED_TRACE(HexBytes({c.code}) + " answered with " + std::to_string(c.payload));
        port->OpenCom(5, false);
        TArrayByte reply(c.payload);
        for (std::size_t i = 0; i < reply.size(); ++i)
            reply[i] = static_cast<std::uint8_t>(i);
        head.answer(c.code, reply);
        TArrayByte payload;
        const std::string message = thrownBy([&] {
            if (c.code == 0x31)
                port->SendOrder_ReceiveFeedBackQuick({0x31, 0, 0, 0}, payload);
            else
                port->SendOrder_ReceiveFeedBack({c.code}, payload);
        });
        EXPECT_EQ(message, c.taken ? "(no error)" : "Range check error");
        if (c.taken) {
            EXPECT_EQ(payload, reply);
        }
        port->SendOrder_ReceiveFeedBack({0x40}, payload);
        EXPECT_EQ(payload, TArrayByte{0xB2});
    }
}

// Replies carry no order code. An order's first reply that came alone gives its length. A reply of
// another length is refused and the order asked again at once: a second one like it is the
// head's new length (a head given other firmware, another head behind the adapter), anything
// else fails the exchange. Two frames in one window are refused whatever their length.
TEST(SerialPort, AReplyOfAnotherLengthIsAskedAgainAndTwoInARowAreTheHeadsNewLength) {
    logsInTestFolder();
    struct Step {
        const char *what;
        std::uint8_t code;
        std::vector<std::size_t> replies; // payload lengths of the head's next replies to it
        std::string outcome;
        std::size_t requests;   // sent by the exchange
        bool plugIn = false;    // the head plugged in again just before
        bool owedFirst = false; // a reply owed to another order comes just before this one's
    };
    const std::string ok = "(no error)";
    const std::string other = "Pas de réponse du système distant (COM5)";
    const std::string otherQuick = "Error -> Back order failed !!";
    const std::vector<Step> steps = {
        {"the first: sets 8", 0x22, {8}, ok, 1},
        {"as long", 0x22, {8}, ok, 1},
        {"other firmware: asked again, the head's new length", 0x22, {19, 19}, ok, 2},
        {"kept", 0x22, {19}, ok, 1},
        {"one stray reply of another length: asked again, its own", 0x22, {8, 19}, ok, 2},
        {"lengths that keep changing: refused", 0x22, {8, 21}, other, 2},
        {"the last of them again: the new length", 0x22, {21}, ok, 1},
        {"short of what the order reads", 0x22, {5}, "Range check error", 1},
        {"a memory record: sets 17", 0x31, {17}, ok, 1},
        {"memory records of lengths that keep changing", 0x31, {19, 18}, otherQuick, 2},
        {"an acknowledgement of any length", 0x34, {3}, ok, 1},
        {"another head: learnt afresh", 0x22, {6}, ok, 1, true},
        {"another order's reply first, then its own: refused", 0x22, {6}, other, 1, false, true},
        {"then its own", 0x22, {6}, ok, 1},
        {"an order's first reply, behind another's: refused", 0x1B, {19}, other, 1, false, true},
        {"then its own sets its length", 0x1B, {21}, ok, 1},
    };
    FakeSensorHead head;
    head.answer(0x41, TArrayByte(20, 0x41)); // as long as any order reads
    auto port = openOn(head);
    TArrayByte payload;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        if (step.plugIn)
            port->OpenCom(5, false);
        if (step.owedFirst) {
            // Unanswered for now: the head sends it with its next reply.
            head.holdNextReplyTo(0x41);
            EXPECT_EQ(thrownBy([&] { port->SendOrder_ReceiveFeedBack({0x41}, payload); }),
                      kNoHeader);
        }
        auto lengths =
            std::make_shared<std::deque<std::size_t>>(step.replies.begin(), step.replies.end());
        head.answer(step.code, [lengths, code = step.code](const FakeSensorHead::Request &) {
            const std::size_t length = lengths->empty() ? 0 : lengths->front();
            if (!lengths->empty())
                lengths->pop_front();
            return FakeSensorHead::Reply{TArrayByte(length, code)};
        });
        const std::size_t before = head.transcript().size();
        const std::string message = thrownBy([&] {
            if (step.code == 0x31)
                port->SendOrder_ReceiveFeedBackQuick({0x31, 0, 0, 0}, payload);
            else
                port->SendOrder_ReceiveFeedBack({step.code}, payload);
        });
        EXPECT_EQ(message, step.outcome);
        EXPECT_EQ(head.transcript().size() - before, step.requests);
        if (step.outcome == ok) {
            EXPECT_EQ(payload, TArrayByte(step.replies.back(), step.code));
        }
    }
    const std::string log = todaysLog();
    EXPECT_NE(
        log.find("COM5: a reply of 19 bytes to order 22 is not of its length (8): asked again"),
        std::string::npos);
    EXPECT_NE(log.find("COM5: replies to order 22 are 19 bytes long now"), std::string::npos);
    EXPECT_NE(log.find("COM5: a reply of 20 bytes to order 22 came with more bytes right after"),
              std::string::npos);
}

// After a failed exchange the next request waits until the latest a reply to the failed one can
// come, and drops what arrives meanwhile. The head answers in order, as a real one does: asked
// at once, it would give the late reply first. A head that never answers still costs a bounded
// time per exchange.
TEST(SerialPort, AfterAFailureTheNextRequestWaitsOutTheLatestAReplyCanCome) {
    logsInTestFolder();
    auto head = std::make_unique<FakeSensorHead>();
    head->answerInOrder(true);
    TComTimings t = fastTimings();
    t.LateReplyLimit = 1500ms;
    head->answer(0x40, [](const FakeSensorHead::Request &) {
        return FakeSensorHead::Reply{TArrayByte{0xA1}, Fault::Late, 900ms};
    });
    head->answer(0x41, TArrayByte{0xB2});
    auto port = openOn(*head, 5, t);
    TArrayByte payload;
    EXPECT_THROW(port->SendOrder_ReceiveFeedBack({0x40}, payload), Exception);
    port->SendOrder_ReceiveFeedBack({0x41}, payload);
    EXPECT_EQ(payload, TArrayByte{0xB2});
    port.reset();

    head = std::make_unique<FakeSensorHead>();
    port = openOn(*head);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
        EXPECT_THROW(port->SendOrder_ReceiveFeedBack({0x41}, payload), Exception);
    }
    // About 1.2 s: three time-outs and two waits.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(head->transcript().size(), 3u);
}

TEST(SerialPort, TheLineIsRawBothWays) {
    logsInTestFolder();
    const TArrayByte controls{0x0D, 0x0A, 0x11, 0x13, 0x03, 0x7F, 0xFF, 0x04, 0x1A};
    FakeSensorHead head;
    head.answer(0x40, controls);
    auto port = openOn(head);
    TArrayByte order{0x40};
    order.insert(order.end(), controls.begin(), controls.end());
    TArrayByte payload;
    port->SendOrder_ReceiveFeedBack(order, payload);
    EXPECT_EQ(HexBytes(payload), HexBytes(controls));
    ASSERT_EQ(head.transcript().size(), 1u);
    EXPECT_EQ(HexBytes(head.transcript()[0].order), HexBytes(order));
    EXPECT_TRUE(head.transcript()[0].checksumOk);
    EXPECT_TRUE(head.junk().empty());
}

TEST(SerialPort, APortWithoutLineFailsEveryExchangeWithTheWriteError) {
    logsInTestFolder();
    TComObjRs232 never;
    EXPECT_EQ(never.HCom(), -1);
    EXPECT_EQ(never.ComNum(), 0);
    TArrayByte payload;
    EXPECT_EQ(thrownBy([&] { never.SendOrder_ReceiveFeedBack({0x1A}, payload); }),
              "Erreur d'écriture sur COM0 [0,4] !");
    EXPECT_EQ(thrownBy([&] {
                  never.SendOrder_ReceiveFeedBackQuick({0x31, 0, 0, 0}, payload);
              }),
              "WriteBuffer Error 0 , 7!");

    FakeSensorHead head;
    auto port = openOn(head);
    EXPECT_GE(port->HCom(), 0);
    port->CloseCom();
    EXPECT_EQ(port->HCom(), -1);
    EXPECT_EQ(thrownBy([&] { port->SendOrder_ReceiveFeedBack({0x1A}, payload); }),
              "Erreur d'écriture sur COM5 [0,4] !");
    EXPECT_TRUE(head.transcript().empty());
}

TEST(SerialPort, OpenRefusesWhatIsNoTerminalAndNumbersOutOfRange) {
    logsInTestFolder();
    const std::string folder = MakeTestFolder("devices");
    const std::string regular = folder + "/not-a-tty";
    std::ofstream(regular) << "x";
    WritePortMapping(6, regular);
    WritePortMapping(7, folder + "/missing");

    TComObjRs232 port;
    for (int n : {6, 7}) {
        EXPECT_EQ(thrownBy([&] { port.OpenCom(n, false); }),
                  "Ne peut ouvrir le port COM" + std::to_string(n) + " !");
        EXPECT_EQ(port.HCom(), -1);
        EXPECT_EQ(port.ComNum(), n);
    }
    // The port stays wanted: the next exchange tries its device again, and says why it failed.
    TArrayByte payload;
    EXPECT_EQ(thrownBy([&] { port.SendOrder_ReceiveFeedBack({0x1A}, payload); }),
              "Ne peut ouvrir le port COM7 !");
    EXPECT_NE(todaysLog().find("Failed to open COM : COM6"), std::string::npos);
    EXPECT_THROW(port.OpenCom(256, false), ERangeError);
    EXPECT_THROW(port.OpenCom(-1, false), ERangeError);
}

// A port whose line cannot be used, or a port table that cannot be read (a FIFO once held the
// start in open() for good, /dev/zero spun for half a minute, then no poll ever ran): opening
// the port fails at once with the port's error, which says what to put right; no device is
// guessed.
TEST(SerialPort, APortTableThatSaysNothingUsableIsThePortsError) {
    logsInTestFolder();
    const std::string table = PortsConfPath();
    std::filesystem::create_directories(std::filesystem::path(table).parent_path());
    struct Case {
        const char *what;
        std::function<void()> make;
        std::string cause;
    } cases[] = {
        {"a relative path", [&] { std::ofstream(table) << "# adapter\nCOM1=ttyUSB0\n"; },
         table + ", line 2 \"COM1=ttyUSB0\": the path is not absolute"},
        {"a FIFO", [&] { ::mkfifo(table.c_str(), 0600); }, table + " : not a regular file"},
        {"a link to /dev/zero", [&] { ::symlink("/dev/zero", table.c_str()); },
         table + " : not a regular file"},
        {"a file of 2 MB",
         [&] {
             std::ofstream out(table);
             out << "COM1=/dev/ttyUSB0\n";
             for (int i = 0; i < 2048; ++i)
                 out << "# " << std::string(1022, 'x') << "\n";
         },
         table + " : larger than 1048576 bytes"},
    };
    for (const Case &c : cases) {
        std::filesystem::remove(table);
        c.make();
        const std::string expected = "Ne peut ouvrir le port COM1 ! -> " + c.cause;
        const int code = ExitCodeWithin(
            [&] {
                TComObjRs232 port(fastTimings());
                try {
                    port.OpenCom(1, false);
                } catch (const Exception &e) {
                    return e.Message() == expected && port.HCom() == -1 ? 0 : 2;
                }
                return 1;
            },
            std::chrono::seconds(20));
        EXPECT_EQ(code, 0) << c.what << (code == -1 ? ": still running after 20 s" : "");
        EXPECT_NE(todaysLog().find("COM1 -> " + c.cause), std::string::npos) << c.what;
    }
    std::filesystem::remove(table);
}

// The port table's lines as the README shows them: a comment after the path is no part of it.
TEST(SerialPort, PortTableLinesWithACommentOpenTheirDevice) {
    logsInTestFolder();
    FakeSensorHead head;
    head.answer(0x34, TArrayByte{});
    std::filesystem::create_directories(std::filesystem::path(PortsConfPath()).parent_path());
    {
        std::ofstream out(PortsConfPath(), std::ios::trunc);
        out << "COM3=/dev/ttyUSB0     # USB serial adapter\n"
               "COM4=/dev/ttyACM0     # USB CDC device\n"
               "COM5=/dev/rfcomm0     # Bluetooth, after `rfcomm bind`\n"
               "  # a line of comment\n"
               "COM6 = "
            << head.slavePath() << "\t# the fake head \r\n";
    }
    EXPECT_EQ(ComDevicePath(3), "/dev/ttyUSB0");
    EXPECT_EQ(ComDevicePath(4), "/dev/ttyACM0");
    EXPECT_EQ(ComDevicePath(5), "/dev/rfcomm0");
    EXPECT_EQ(ComDevicePath(6), head.slavePath());

    TComObjRs232 port(fastTimings());
    port.OpenCom(6, false);
    TArrayByte payload;
    port.SendOrder_ReceiveFeedBack({0x34}, payload);
    EXPECT_EQ(head.transcript().size(), 1u);

    // A line written again keeps its comment.
    WritePortMapping(3, "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
    EXPECT_EQ(ComDevicePath(3), "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
    std::ifstream in(PortsConfPath());
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "COM3=/dev/serial/by-id/usb-FTDI_FT232R-if00-port0  # USB serial adapter");
}

TEST(SerialPort, ReopeningClosesTheOpenLineFirst) {
    logsInTestFolder();
    FakeSensorHead head;
    head.answer(0x40, TArrayByte{0x01});
    auto port = openOn(head);
    // The line is held for exclusive use: opening it again works only if the old one went.
    port->OpenCom(5, false);
    TArrayByte payload;
    port->SendOrder_ReceiveFeedBack({0x40}, payload);
    EXPECT_EQ(payload, TArrayByte{0x01});

    TComObjRs232 second;
    EXPECT_EQ(thrownBy([&] { second.OpenCom(5, false); }), "Ne peut ouvrir le port COM5 !");
}

TEST(SerialPort, AHangUpIsAShortReadNotAWaitForever) {
    logsInTestFolder();
    FakeSensorHead head;
    head.answer(0x1B, TArrayByte{0x07});
    head.injectFault(Fault::HangUp);
    TComTimings patient = fastTimings();
    patient.ReadTimeout = 60s; // far beyond the test's own time-out
    auto port = openOn(head, 5, patient);
    TArrayByte payload;
    const auto start = std::chrono::steady_clock::now();
    // Whether the start byte sent before the drop is still read depends on the kernel.
    const std::string first = thrownBy([&] { port->SendOrder_ReceiveFeedBack({0x1B}, payload); });
    EXPECT_EQ(first.rfind("Erreur de lecture port COM5 (Entete)  lus=", 0), 0u) << first;
    // The dead line keeps failing at once, by the write or by the read.
    EXPECT_NE(thrownBy([&] { port->SendOrder_ReceiveFeedBack({0x1B}, payload); }), "(no error)");
    EXPECT_LT(std::chrono::steady_clock::now() - start, patient.ReadTimeout / 2);
}

// A USB adapter pulled out and plugged in again: the port table names a link that goes with the
// device and comes back to the new one, and the port follows it by itself.
TEST(SerialPort, ALostLineIsOpenedAgainOnceItsDeviceIsBack) {
    logsInTestFolder();
    const std::string link = MakeTestFolder("port-link") + "/ttyHead";
    auto head = std::make_unique<FakeSensorHead>();
    head->answer(0x40, TArrayByte{0x01});
    std::filesystem::create_symlink(head->slavePath(), link);
    WritePortMapping(5, link);
    auto port = std::make_shared<TComObjRs232>(fastTimings());
    port->OpenCom(5, false);
    TArrayByte payload;
    auto exchange = [&] { port->SendOrder_ReceiveFeedBack({0x40}, payload); };
    exchange();

    std::filesystem::remove(link);
    head->hangUp();
    EXPECT_NE(thrownBy(exchange), "(no error)"); // the drop itself
    // Gone: every exchange tries the device again and fails at once.
    EXPECT_EQ(thrownBy(exchange), "Ne peut ouvrir le port COM5 !");
    EXPECT_EQ(thrownBy(exchange), "Ne peut ouvrir le port COM5 !");

    head = std::make_unique<FakeSensorHead>();
    head->answer(0x40, TArrayByte{0x02});
    std::filesystem::create_symlink(head->slavePath(), link);
    EXPECT_EQ(thrownBy(exchange), "(no error)");
    EXPECT_EQ(payload, TArrayByte{0x02});
    EXPECT_TRUE(port->IsOpen());
    const std::string log = todaysLog();
    EXPECT_EQ(CountOccurrences(log, "COM5 line lost"), 1u) << log;
    EXPECT_EQ(CountOccurrences(log, "COM5 reopened"), 1u) << log;

    // A head that is only silent keeps its line: no time-out counts as a loss.
    head->injectFault(Fault::NoAnswer);
    EXPECT_NE(thrownBy(exchange), "(no error)");
    exchange();
    EXPECT_EQ(CountOccurrences(todaysLog(), "COM5 reopened"), 1u);
}

// A close at shutdown is no loss: nothing opens the port again behind it.
TEST(SerialPort, AClosedPortIsNotOpenedAgain) {
    logsInTestFolder();
    FakeSensorHead head;
    head.answer(0x40, TArrayByte{0x01});
    auto port = openOn(head);
    port->CloseCom();
    TArrayByte payload;
    EXPECT_EQ(thrownBy([&] { port->SendOrder_ReceiveFeedBack({0x40}, payload); }),
              "Erreur d'écriture sur COM5 [0,4] !");
    EXPECT_FALSE(port->IsOpen());
}

// A port the program asked for that is not open, whatever kept it so, is opened by the next
// exchange that needs it: its device missing at the start, or a configuration that closed it for
// a port that cannot open while its own line was lost. A closed port never is (above).
TEST(SerialPort, AWantedPortThatIsNotOpenIsOpenedByTheNextExchange) {
    logsInTestFolder();
    struct Case {
        const char *what;
        bool openFirst;
        std::function<void(TComObjRs232 &)> meanwhile; // the device missing
    };
    const std::vector<Case> cases = {
        {"its device missing at the start", false,
         [](TComObjRs232 &port) { EXPECT_THROW(port.OpenCom(5, false), Exception); }},
        {"its line lost, then another port asked for that cannot open", true,
         [](TComObjRs232 &port) {
             port.CloseCom();
             EXPECT_THROW(port.OpenCom(6, false), Exception);
             EXPECT_THROW(port.OpenCom(5, false), Exception); // back to the port it had
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string link = MakeTestFolder("wanted") + "/ttyHead";
        WritePortMapping(5, link);
        WritePortMapping(6, link + ".missing");
        TComObjRs232 port(fastTimings());
        TArrayByte payload;
        if (c.openFirst) {
            FakeSensorHead gone;
            gone.answer(0x40, TArrayByte{0x00});
            std::filesystem::create_symlink(gone.slavePath(), link);
            port.OpenCom(5, false);
            port.SendOrder_ReceiveFeedBack({0x40}, payload);
            std::filesystem::remove(link);
            gone.hangUp();
        }
        c.meanwhile(port);
        EXPECT_EQ(thrownBy([&] { port.SendOrder_ReceiveFeedBack({0x40}, payload); }),
                  "Ne peut ouvrir le port COM5 !");
        FakeSensorHead head;
        head.answer(0x40, TArrayByte{0x01});
        std::filesystem::create_symlink(head.slavePath(), link);
        EXPECT_EQ(thrownBy([&] { port.SendOrder_ReceiveFeedBack({0x40}, payload); }), "(no error)");
        EXPECT_EQ(payload, TArrayByte{0x01});
        EXPECT_TRUE(port.IsOpen());
    }
    EXPECT_EQ(CountOccurrences(todaysLog(), "Opened COM5"), 2u);
}

// A reply the head still owes to a request sent before the port was opened (by a monitor killed
// meanwhile) is never the first order's reply: let by when it comes within the latest a reply can
// come, refused when it comes right before the first order's own. The head answers in order.
TEST(SerialPort, AReplyOwedFromBeforeTheOpenIsNeverTheFirstOrdersReply) {
    logsInTestFolder();
    struct Case {
        const char *what;
        bool held; // sent with the next reply, however late
        std::string first;
    };
    const std::vector<Case> cases = {
        {"owed a little after the open", false, "(no error)"},
        {"sent right before the first order's own", true,
         "Pas de réponse du système distant (COM5)"},
    };
    const TComTimings t = fastTimings();
    const TArrayByte version(20, 0x1A), readings(19, 0x1B);
    FakeSensorHead head;
    head.answerInOrder(true);
    head.answer(0x1B, readings);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TArrayByte payload;
        {
            // The monitor before: its version order unanswered when it goes.
            head.answer(0x1A, [&](const FakeSensorHead::Request &) {
                return FakeSensorHead::Reply{version, Fault::Late, t.ReadTimeout * 5 / 3};
            });
            if (c.held)
                head.holdNextReplyTo(0x1A);
            auto killed = openOn(head, 5, t);
            EXPECT_EQ(thrownBy([&] { killed->SendOrder_ReceiveFeedBack({0x1A}, payload); }),
                      kNoHeader);
        }
        auto port = openOn(head, 5, t);
        EXPECT_EQ(thrownBy([&] { port->SendOrder_ReceiveFeedBack({0x1B}, payload); }), c.first);
        if (c.first == "(no error)") {
            EXPECT_EQ(payload, readings);
        }
        port->SendOrder_ReceiveFeedBack({0x1B}, payload);
        EXPECT_EQ(payload, readings);
    }
}

// A close does not wait for the line to go quiet: an exchange still waiting gives up at once.
TEST(SerialPort, AClosingCutsTheWaitForAQuietLineShort) {
    logsInTestFolder();
    FakeSensorHead head;
    head.answer(0x40, TArrayByte{0x01});
    TComTimings t = fastTimings();
    t.LateReplyLimit = 20s;
    auto port = openOn(head, 5, t);
    std::string message;
    const auto start = std::chrono::steady_clock::now();
    std::thread list([&] {
        TArrayByte payload;
        message = thrownBy([&] { port->SendOrder_ReceiveFeedBack({0x40}, payload); });
    });
    std::this_thread::sleep_for(300ms);
    port->SetClosing(true);
    list.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(message, "Échange abandonné : le port COM5 se ferme");
    EXPECT_TRUE(head.transcript().empty());
}

// With the real time-outs: a readings reply 3.1 or 5.9 s late, long after its request gave up,
// is never the reply to the order asked next (a light order, whose length is not known yet). The
// head answers in order, as a real one does.
TEST(SerialPort, AReplyUpToSixSecondsLateIsNeverTheNextOrdersReply) {
    logsInTestFolder();
    FakeSensorHead head;
    head.answerInOrder(true);
    const TArrayByte readings(19, 0x1B), light(6, 0x22);
    head.answer(0x22, light);
    auto port = openOn(head, 5, TComTimings{});
    for (const auto late : {3100ms, 5900ms}) {
        SCOPED_TRACE(std::to_string(late.count()) + " ms late");
        // By value: the head's thread may still be answering when the loop or the test moves on.
        head.answer(0x1B, [readings, late](const FakeSensorHead::Request &) {
            return FakeSensorHead::Reply{readings, Fault::Late, late};
        });
        TArrayByte payload;
        EXPECT_EQ(thrownBy([&] { port->SendOrder_ReceiveFeedBack({0x1B}, payload); }), kNoHeader);
        EXPECT_EQ(thrownBy([&] { port->SendOrder_ReceiveFeedBack({0x22}, payload); }),
                  "(no error)");
        EXPECT_EQ(payload, light);
        port->OpenCom(5, false); // the light order's length learnt afresh
    }
}

// The one test with the real time-out.
TEST(SerialPort, NoAnswerFailsAfterTheRealOneSecondReadTimeOut) {
    logsInTestFolder();
    FakeSensorHead head;
    auto port = openOn(head, 5, TComTimings{});
    TArrayByte payload;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(thrownBy([&] { port->SendOrder_ReceiveFeedBack({0x1A}, payload); }), kNoHeader);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1000ms);
}

// Closing is meant for when no list runs; if it comes anyway, the running exchange finishes on
// the line it started with and the next one finds the port closed.
TEST(SerialPort, ACloseDuringAnExchangeTakesEffectAfterIt) {
    logsInTestFolder();
    FakeSensorHead head;
    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool gateOpen = false;
    head.answer(0x40, [&](const FakeSensorHead::Request &) {
        std::unique_lock<std::mutex> guard(gateLock);
        gateChanged.wait(guard, [&] { return gateOpen; });
        return FakeSensorHead::Reply{TArrayByte{0x0B}};
    });
    TComTimings patient = fastTimings();
    patient.ReadTimeout = 10s;
    auto port = openOn(head, 5, patient);
    TArrayByte payload;
    std::string message;
    std::thread list(
        [&] { message = thrownBy([&] { port->SendOrder_ReceiveFeedBack({0x40}, payload); }); });
    ASSERT_TRUE(head.waitForRequests(1, 5s));
    port->CloseCom();
    EXPECT_EQ(port->HCom(), -1);
    {
        std::lock_guard<std::mutex> guard(gateLock);
        gateOpen = true;
    }
    gateChanged.notify_all();
    list.join();
    EXPECT_EQ(message, "(no error)");
    EXPECT_EQ(payload, TArrayByte{0x0B});
    EXPECT_EQ(thrownBy([&] { port->SendOrder_ReceiveFeedBack({0x1A}, payload); }),
              "Erreur d'écriture sur COM5 [0,4] !");
}

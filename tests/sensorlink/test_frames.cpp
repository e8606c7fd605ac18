// Frames as bytes, and port numbers to device names.
#include "model/Errors.h"
#include "sensorlink/Frames.h"
#include "sensorlink/PortTable.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

TEST(Frames, RequestFramesOfTheProtocolByteForByte) {
    EXPECT_EQ(HexBytes(BuildRequestFrame({0x1A})), "1D 02 1A 39");
    // The clock order of 2024-03-05 21:07:09 with a 120 s recording interval.
    EXPECT_EQ(HexBytes(BuildRequestFrame({0x1D, 0x09, 0x07, 0x21, 0x05, 0x03, 0x24, 0x78, 0x00})),
              "1D 0A 1D 09 07 21 05 03 24 78 00 19");
}

TEST(Frames, RequestLengthMustFitItsByte) {
    EXPECT_EQ(BuildRequestFrame(TArrayByte(254, 0xFF)).size(), 257u);
    EXPECT_EQ(BuildRequestFrame(TArrayByte(254, 0xFF))[1], 255);
    EXPECT_THROW(BuildRequestFrame(TArrayByte(255, 0)), ERangeError);
}

TEST(Frames, ChecksumIgnoresItsOwnPlaceAndWraps) {
    EXPECT_EQ(ComputeCheckSum({}), 0);
    EXPECT_EQ(ComputeCheckSum({0x42}), 0);
    EXPECT_EQ(ComputeCheckSum({0xFF, 0x02, 0x99}), 0x01);
}

TEST(Frames, ReplyChecks) {
    struct Case {
        TArrayByte frame;
        ReplyFault fault;
        TArrayByte payload;
    };
    const Case cases[] = {
        {{0x1F, 0x02, 0x07, 0x28}, ReplyFault::None, {0x07}},
        {{0x1F, 0x01, 0x20}, ReplyFault::None, {}},
        // L = 0: the checksum place is the length byte itself.
        {{0x1F, 0x00}, ReplyFault::BadChecksum, {}},
        {{0x1F, 0x02, 0x07, 0x29}, ReplyFault::BadChecksum, {}},
        // Judged by its start byte even though its checksum is right.
        {{0x1E, 0x02, 0x07, 0x27}, ReplyFault::WrongStartByte, {}},
        {BuildReplyFrame(TArrayByte(21, 0xAA)), ReplyFault::None, TArrayByte(21, 0xAA)},
        // Longer than any reply the protocol reads: the order takes its own bytes of it.
        {BuildReplyFrame(TArrayByte(22, 0xAA)), ReplyFault::None, TArrayByte(22, 0xAA)},
        {BuildReplyFrame(TArrayByte(254, 0xAA)), ReplyFault::None, TArrayByte(254, 0xAA)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(HexBytes(c.frame));
        EXPECT_EQ(CheckReplyFrame(c.frame), c.fault);
        if (c.fault == ReplyFault::None) {
            EXPECT_EQ(ReplyPayload(c.frame), c.payload);
        }
    }
}

TEST(PortTable, NamesShownForPortNumbers) {
    EXPECT_EQ(ComPortName(0), "COM0");
    EXPECT_EQ(ComPortName(9), "COM9");
    EXPECT_EQ(ComPortName(10), "\\\\.\\COM10");
    EXPECT_EQ(ComPortName(255), "\\\\.\\COM255");
}

TEST(PortTable, PortsConfMapsNumbersToDevices) {
    const std::string config = MakeTestFolder("config");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    EXPECT_EQ(PortsConfPath(), config + "/Brumacast/ports.conf");
    // No file: the built-in serial ports.
    EXPECT_EQ(ComDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(ComDevicePath(12), "/dev/ttyS11");
    EXPECT_EQ(ComDevicePath(0), "");

    WritePortMapping(3, "/dev/ttyUSB0");
    {
        std::ofstream out(PortsConfPath(), std::ios::app);
        out << "# Bluetooth head\n  com7 = /dev/rfcomm0  \nCOM=/dev/x\n";
    }
    WritePortMapping(12, "/dev/ttyACM1");
    WritePortMapping(3, "/dev/ttyUSB1"); // replaces its own line only
    EXPECT_EQ(ComDevicePath(3), "/dev/ttyUSB1");
    EXPECT_EQ(ComDevicePath(7), "/dev/rfcomm0");
    EXPECT_EQ(ComDevicePath(8), "/dev/ttyS7");
    EXPECT_EQ(ComDevicePath(1), "/dev/ttyS0"); // "COM12" names port 12, not port 1
    EXPECT_EQ(ComDevicePath(12), "/dev/ttyACM1");
    EXPECT_EQ(ComDevicePath(4), "/dev/ttyS3");

    std::ifstream in(PortsConfPath());
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "COM3=/dev/ttyUSB1\n# Bluetooth head\n  com7 = /dev/rfcomm0  \n"
                   "COM=/dev/x\nCOM12=/dev/ttyACM1\n");
}

// A line that names the port but cannot be used is that port's error, naming the line and why:
// taken for no line, it would have the port open /dev/ttyS<n-1> and write to whatever is there.
TEST(PortTable, ALineThatNamesThePortButCannotBeUsedIsItsError) {
    struct Case {
        const char *what;
        std::string table;
        std::string shown; // the line as the error shows it
        const char *reason;
    } cases[] = {
        {"a relative path", "COM1=ttyUSB0\n", "COM1=ttyUSB0", "the path is not absolute"},
        {"a NUL byte", std::string("COM1=/dev/tty\0S0\n", 17), "COM1=/dev/tty\\x00S0",
         "a control character in the path"},
        {"garbage", "COM1=\x01\x02\xff\xfe garbage\n", "COM1=\\x01\\x02\\xff\\xfe garbage",
         "a control character in the path"},
        // A name in the person's language reads as written.
        {"an accented relative path",
         "COM1=donn\xC3\xA9"
         "es/ttyUSB0\n",
         "COM1=donn\xC3\xA9"
         "es/ttyUSB0",
         "the path is not absolute"},
        // Cut at 80 bytes, within a character: its first byte shows as an escape.
        {"a long line", "COM1=" + std::string(74, 'a') + "\xC3\xA9tc\n",
         "COM1=" + std::string(74, 'a') + "\\xc3...", "the path is not absolute"},
        {"no \"=\"", "  com1 /dev/ttyUSB0\n", "com1 /dev/ttyUSB0",
         "no \"=\" after the port's name"},
        {"letters after the number", "COM1x=/dev/ttyUSB0\n", "COM1x=/dev/ttyUSB0",
         "no \"=\" after the port's name"},
        {"no path", "COM1=   # the adapter\n", "COM1=   # the adapter",
         "no device path after \"=\""},
        {"a good line after a bad one", "COM1=ttyUSB0\nCOM1=/dev/ttyUSB0\n", "COM1=ttyUSB0",
         "the path is not absolute"},
    };
    for (const Case &c : cases) {
        const std::string table = "# the head's adapter\nCOM2=/dev/ttyACM0\n" + c.table;
        const PortTableEntry entry = PortTableLookUp(table, 1);
        EXPECT_EQ(entry.kind, PortTableEntry::Kind::Unusable) << c.what;
        EXPECT_EQ(entry.lineNumber, 3) << c.what;
        EXPECT_EQ(entry.line, c.shown) << c.what;
        EXPECT_EQ(entry.reason, c.reason) << c.what;
        EXPECT_EQ(PortTableLookUp(table, 2).device, "/dev/ttyACM0") << c.what;
        EXPECT_EQ(PortTableLookUp(table, 3).kind, PortTableEntry::Kind::NoLine) << c.what;
        // Setting the port puts its line right.
        const std::string set = PortTableWithDevice(table, 1, "/dev/ttyUSB0");
        EXPECT_EQ(PortTableLookUp(set, 1).device, "/dev/ttyUSB0") << c.what;
        EXPECT_EQ(PortTableLookUp(set, 2).device, "/dev/ttyACM0") << c.what;
    }

    const std::string config = MakeTestFolder("config");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    WritePortMapping(2, "/dev/ttyACM0");
    std::ofstream(PortsConfPath(), std::ios::app) << "COM1=ttyUSB0\n";
    try {
        ComDevicePath(1);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(),
                  PortsConfPath() + ", line 2 \"COM1=ttyUSB0\": the path is not absolute");
    }
    EXPECT_EQ(ComDevicePath(3), "/dev/ttyS2"); // no line at all
}

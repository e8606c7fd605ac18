// The orders against the fake head on a pseudo-terminal: what they send, what they write.
#include "model/DateTime.h"
#include "model/Log.h"
#include "model/NumberText.h"
#include "sensorlink/ComMessages.h"
#include "sensorlink/OrderCodec.h"
#include "tests/sensorlink/OrdersTestKit.h"
#include "tests/support/LocaleGuard.h"
#include "tests/support/TestFiles.h"

#include <chrono>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

using namespace orderstest;

namespace {

// What the model below gives, as the information file shows it.
const std::string kPollInfoData = "Fileversion          = 1.01\r\n"
                                  "DateYear             = 2024\r\n"
                                  "DateMonth            = 3\r\n"
                                  "DateDay              = 5\r\n"
                                  "DateHour             = 21\r\n"
                                  "DateMin              = 7\r\n"
                                  "DateSec              = 9\r\n"
                                  "TempExt (\xB0"
                                  "C)         = 15.00\r\n"
                                  "Humidity (%RH)       = 60.0\r\n"
                                  "DewPoint (\xB0"
                                  "C)        = 7.24\r\n"
                                  "TempRainSensor (\xB0"
                                  "C)  = 12.00\r\n"
                                  "TempSkyIR   (\xB0"
                                  "C)     = -33.23\r\n"
                                  "TempDetectorIR (\xB0"
                                  "C)  = 23.00\r\n"
                                  "RainFall             = No\r\n"
                                  "WindSpeedGust (km/h) = 10.8\r\n"
                                  "WinDirection (\xB0)     = 90\r\n"
                                  "PowerDry (%)         = 20\r\n"
                                  "PowerIn (V)          = 12.00\r\n"
                                  "LighLevel (Log a.u)  = NoData\r\n"
                                  "LighLevel (Mag/sec\xB2) = NoData \r\n";

// As if the previous light reading had been taken `seconds` earlier, by the PC's clock and by the
// time since boot alike.
void previousLightReadingAgo(double seconds) {
    LightPrevDate -= seconds * OneSecond;
    if (LightPrevTick)
        *LightPrevTick -=
            std::chrono::duration_cast<BootClock::duration>(std::chrono::duration<double>(seconds));
}

// The PC's clocks as the test moves them, and only as it moves them.
class HandPcClock {
public:
    HandPcClock() { m_now.wall = EncodeDateTime(2024, 3, 5, 21, 0, 0); }
    PcClock source() {
        return [this] {
            std::lock_guard<std::mutex> guard(m_lock);
            return m_now;
        };
    }
    // Time goes on, as it does while the PC sleeps: both clocks count it (the monotonic clock,
    // stopped meanwhile, would not).
    void advance(double seconds) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_now.wall += seconds * OneSecond;
        m_now.boot +=
            std::chrono::duration_cast<BootClock::duration>(std::chrono::duration<double>(seconds));
    }
    // The PC's clock is set (summer time, a time server): the time since boot does not move.
    void step(double seconds) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_now.wall += seconds * OneSecond;
    }

private:
    std::mutex m_lock;
    PcTime m_now;
};

void setPollState(FakeHeadModel &model) {
    model.change([](FakeHeadModel::State &s) {
        s.fixedClock = EncodeDateTime(2024, 3, 5, 21, 7, 9);
        s.ambient = 15.0;
        s.humidity = 60.0;
        s.rainSensorTemp = 12.0;
        s.skyVolts = 1.5;
        s.detectorVolts = 4.04035;
        s.supplyVolts = 12.0;
        s.raining = false;
        s.gustMs = 3.0;
        s.sector = 4;
        s.dryingPower = 20;
        s.rainDetected = true;
        s.defrost = true;
    });
}

} // namespace

// Every order's request frames as they reach the head, byte for byte.
TEST_F(OrdersOnFakeHead, EveryOrderSendsItsRequestFramesOnTheWire) {
    auto &rc = SetupInfos.RoofCloserCriterias;
    SetupInfos.SetupInfos_HW.DisableHeater.DefaultValue = false;
    rc.Enabled.DefaultValue = true;
    rc.RH.DefaultValue = 80;
    rc.Wind.DefaultValue = 25;
    rc.Light.DefaultValue = false;
    rc.TempSky.DefaultValue = -15.0;
    SetupInfos.SetupInfos_HW.InterVal_Rec_EEPROM.DefaultValue = 120;
    std::vector<FakeMemoryPoint> points(2);
    points[0].time = EncodeDateTime(2024, 3, 5, 12, 0, 0);
    points[1].time = EncodeDateTime(2024, 3, 5, 12, 1, 0);
    model.recordPoints(points);
    model.change([](FakeHeadModel::State &s) {
        s.digitalWind = false;
        s.analogSpeedRaw = 15373;
        s.gain1 = 40;
        s.gain2 = 50;
    });

    const TDateTime before = Now();
    const ListResult result =
        run({TCom_GetVersion, TCom_getSensorInfos, TCom_DownLoadData, TCom_SetDate, TCom_GetDate,
             TCom_GetLightLevel, TCom_Setup, TCom_SetIR, TCom_RearmTrig, TCom_CalibratePD,
             TCom_GetVersion_Wait});
    ASSERT_TRUE(result.outcome.Succeeded()) << result.outcome.Error;

    const std::vector<std::string> expected = {
        "1D 02 1A 39", "1D 02 24 43",                                  // version, gains
        "1D 02 1B 3A", "1D 02 23 42", "1D 02 33 52", "1D 02 27 46",    // readings, wind, states
        "1D 02 1A 39", "1D 05 31 00 00 00 53", "1D 05 31 00 00 11 64", // memory, records 1, 2
        "1D 02 1A 39",                                                 // nothing written meanwhile
        "(clock)",                                                     // checked below
        "1D 02 1B 3A",                                                 // the head's clock
        "1D 02 22 41",                                                 // light counter
        // Heater allowed, criteria on, 80 %, 25 km/h, light off, -15 as C1 70 00.
        "1D 0A 32 01 01 50 19 00 C1 70 00 F5",
        "1D 04 1E 28 32 99", // infrared gains 40 and 50
        "1D 02 34 53",       // re-arm
        "1D 02 22 41",       // calibration reading
        "1D 02 1A 39",       // wake-up
    };
    const auto transcript = head.transcript();
    ASSERT_EQ(transcript.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != "(clock)") {
            EXPECT_EQ(HexBytes(transcript[i].frame), expected[i]) << "request " << i;
        }
    }

    // The clock: BCD second to year of the PC's time, then 120 s low byte first.
    const TArrayByte &clock = transcript[10].frame;
    ASSERT_EQ(clock.size(), 12u);
    EXPECT_EQ(HexBytes(TArrayByte(clock.begin(), clock.begin() + 3)), "1D 0A 1D");
    EXPECT_EQ(HexBytes(TArrayByte(clock.begin() + 9, clock.begin() + 11)), "78 00");
    EXPECT_TRUE(transcript[10].checksumOk);
    auto bcd = [&](std::size_t i) { return (clock[i] >> 4) * 10 + (clock[i] & 15); };
    const TDateTime sent = EncodeDateTime(2000 + bcd(8), bcd(7), bcd(6), bcd(5), bcd(4), bcd(3), 0);
    EXPECT_GE(sent, std::floor(before * 86400.0) / 86400.0 - OneSecond / 2);
    EXPECT_LE(sent, Now());
}

TEST_F(OrdersOnFakeHead, VersionAndGainsFillTheHeadsFields) {
    model.change([](FakeHeadModel::State &s) {
        s.versionMajor = 2;
        s.versionMinor = 5;
        s.pointer = 340;
        s.passes = 1;
        s.interval = 120;
        s.secondsSinceBoot = 86400;
        s.heaterEnabled = false;
        s.relayCriteria = true;
        s.rhLimit = 85;
        s.windLimit = 30;
        s.lightCriterion = true;
        s.skyLimit = -12.5;
        s.gain1 = 60;
        s.gain2 = 70;
    });
    SetupInfos.Log.VerboseLevel = LogExpert;
    const ListResult result = run({TCom_GetVersion});
    ASSERT_TRUE(result.outcome.Succeeded()) << result.outcome.Error;
    EXPECT_EQ(requestCodes(), (std::vector<std::uint8_t>{0x1A, 0x24}));

    const auto &hw = SetupInfos.SetupInfos_HW;
    const auto &rc = SetupInfos.RoofCloserCriterias;
    EXPECT_EQ(hw.Version, "2.5");
    EXPECT_EQ(hw.AdresseEEPROM.Value, 340);
    EXPECT_EQ(hw.NbloopsData.Value, 1);
    EXPECT_EQ(hw.InterVal_Rec_EEPROM.Value, 120);
    EXPECT_EQ(hw.DateSinceBoot.Value, 86400u);
    EXPECT_TRUE(hw.DisableHeater.Value);
    EXPECT_TRUE(rc.Enabled.Value);
    EXPECT_EQ(rc.RH.Value, 85);
    EXPECT_EQ(rc.Wind.Value, 30);
    EXPECT_TRUE(rc.Light.Value);
    EXPECT_DOUBLE_EQ(rc.TempSky.Value, -12.5);
    EXPECT_EQ(hw.Gain_stage1_IR.Value, 60);
    EXPECT_EQ(hw.Gain_stage2_IR.Value, 70);
    EXPECT_TRUE(hw.AdresseEEPROM.Valid && rc.TempSky.Valid && hw.Gain_stage2_IR.Valid);

    const auto version = messagesOf(WM_COMVERSION);
    ASSERT_EQ(version.size(), 1u);
    EXPECT_EQ(version[0].text, "2.5");
    const std::string log = todaysLog();
    for (const char *line :
         {"Start getting VERSION DATA", "Version 2.5", "Record time    = 120 sec",
          "Sky Temp Alarm = -12.5 °C", "Gain stage 1   = 60 -> ", "End getting VERSION DATA"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

// A reply one byte short lacks the sky limit: the range error, and none of it is taken (it may
// well be another order's reply that came late).
TEST_F(OrdersOnFakeHead, ShortVersionReplyIsARangeErrorAndWritesNothing) {
    TArrayByte reply = model.versionReply();
    reply.resize(19);
    head.answer(0x1A, reply);
    const ListResult result = run({TCom_GetVersion, TCom_SetDate});
    EXPECT_TRUE(result.outcome.Failed);
    EXPECT_EQ(result.outcome.Error, "Range check error");
    EXPECT_EQ(SetupInfos.SetupInfos_HW.Version, "??");
    EXPECT_FALSE(SetupInfos.RoofCloserCriterias.Light.Valid);
    EXPECT_FALSE(SetupInfos.RoofCloserCriterias.TempSky.Valid);
    // No gains request, no clock setting, no version message.
    EXPECT_EQ(requestCodes(), (std::vector<std::uint8_t>{0x1A}));
    EXPECT_TRUE(messagesOf(WM_COMVERSION).empty());
    EXPECT_NE(todaysLog().find("Getting VERSION DATA -> failed"), std::string::npos);
}

// A head whose every reply carries more bytes than its order reads: each order reads its own
// bytes and leaves the rest, so every value is what exact replies give.
TEST_F(OrdersOnFakeHead, RepliesLongerThanTheOrdersReadGiveTheSameValues) {
    struct Seen {
        ListResult result;
        TcapteursInfos reading;
        std::vector<TcapteursInfos> history;
        std::string setup;
        std::vector<std::uint8_t> codes;
        int rearms = 0;
    };
    std::vector<FakeMemoryPoint> points(3);
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].time = EncodeDateTime(2024, 3, 5, 20, 0, 0) + static_cast<double>(i) * OneMinute;
        points[i].humidity = 40.0 + static_cast<double>(i);
        points[i].gainCode = 1;
    }
    auto runWith = [&](std::size_t extra) {
        DataDeclaraInit();
        DataPath = MakeTestFolder("data") + "/";
        SetupInfos.SetupInfos_HW.Gain_stage1_IR.Value = 40;
        SetupInfos.SetupInfos_HW.Gain_stage2_IR.Value = 50;
        setPollState(model);
        model.recordPoints(points);
        model.change([](FakeHeadModel::State &s) {
            s.digitalWind = false; // the analog wind reply too
            s.analogSpeedRaw = 15373;
            s.lightCounter = 0x00123456;
            s.lightGain = 10;
            s.lightDivider = 2;
            s.roofSwitch = true;
        });
        // Another head: its reply lengths are learnt afresh.
        port->OpenCom(5, false);
        head.padReplies(extra);
        const std::size_t before = head.transcript().size();
        const int rearmsBefore = model.state().rearms;
        Seen seen;
        seen.result = run({TCom_GetVersion, TCom_DownLoadData, TCom_getSensorInfos, TCom_GetDate,
                           TCom_GetLightLevel, TCom_CalibratePD, TCom_Setup, TCom_SetIR,
                           TCom_RearmTrig, TCom_GetVersion_Wait, TCom_SetDate});
        seen.reading = liveReading();
        seen.history = DataStation.Points;
        const auto &hw = SetupInfos.SetupInfos_HW;
        const auto &rc = SetupInfos.RoofCloserCriterias;
        std::ostringstream setup;
        setup << std::setprecision(17) << hw.Version << ' ' << hw.AdresseEEPROM.Value << ' '
              << hw.NbloopsData.Value << ' ' << hw.InterVal_Rec_EEPROM.Value << ' '
              << hw.DateSinceBoot.Value << ' ' << hw.DisableHeater.Value << ' ' << rc.Enabled.Value
              << ' ' << rc.TempSky.Value << ' ' << int(rc.RH.Value) << ' ' << int(rc.Wind.Value)
              << ' ' << rc.Light.Value << ' ' << hw.Gain_stage1_IR.Value << ' '
              << hw.Gain_stage2_IR.Value << ' ' << hw.RainStatus.Value << ' '
              << hw.DefrostEnabled.Value << ' ' << hw.RoofSwitchActive.Value << ' '
              << EEPROMNbRecords << ' ' << hw.LastDateSyst.Value;
        seen.setup = setup.str();
        seen.rearms = model.state().rearms - rearmsBefore;
        const auto transcript = head.transcript();
        for (std::size_t i = before; i < transcript.size(); ++i)
            seen.codes.push_back(transcript[i].code());
        head.padReplies(0);
        return seen;
    };

    const Seen exact = runWith(0);
    ASSERT_TRUE(exact.result.outcome.Succeeded()) << exact.result.outcome.Error;
    ASSERT_EQ(exact.history.size(), 3u);
    EXPECT_EQ(exact.reading.LightValueAbs, 0x00123456u);
    for (std::size_t extra : {2, 3}) {
        SCOPED_TRACE(std::to_string(extra) + " bytes more");
        const Seen longer = runWith(extra);
        ASSERT_TRUE(longer.result.outcome.Succeeded()) << longer.result.outcome.Error;
        EXPECT_EQ(longer.codes, exact.codes);
        EXPECT_EQ(longer.reading, exact.reading);
        EXPECT_EQ(longer.history, exact.history);
        EXPECT_EQ(longer.setup, exact.setup);
        EXPECT_EQ(longer.result.calibration.Counter, exact.result.calibration.Counter);
        EXPECT_EQ(longer.result.calibration.GainLight, exact.result.calibration.GainLight);
        EXPECT_EQ(longer.result.calibration.DividLight, exact.result.calibration.DividLight);
        EXPECT_EQ(longer.rearms, 1);
    }
}

TEST_F(OrdersOnFakeHead, OnePollGivesTheReadingAndTheInformationFile) {
    setPollState(model);
    const ListResult result = run({TCom_getSensorInfos});
    ASSERT_TRUE(result.outcome.Succeeded()) << result.outcome.Error;
    EXPECT_EQ(requestCodes(), (std::vector<std::uint8_t>{0x1B, 0x23, 0x27}));

    const TcapteursInfos r = liveReading();
    // The reading carries the head's clock, not the PC's.
    EXPECT_DOUBLE_EQ(r.DateSysteme, EncodeDateTime(2024, 3, 5, 21, 7, 9));
    EXPECT_NEAR(r.ValueTempDeg, 15.0, 0.01);
    EXPECT_NEAR(r.Humidity, 60.0, 0.01);
    EXPECT_NEAR(r.DewPoint, 7.2364, 1e-3);
    EXPECT_NEAR(r.ValueTempFceDeg, 12.0, 0.01);
    EXPECT_NEAR(r.ValueSkyVolts, 1.5, 1e-3);
    EXPECT_NEAR(r.ValueSkyDeg, -33.2349, 1e-3);
    EXPECT_NEAR(r.ValueCanDeg, 22.9974, 1e-3);
    EXPECT_NEAR(r.DeltaTempDeg, -48.2347, 1e-3);
    EXPECT_NEAR(r.PowerVolts, 12.0, 0.01);
    EXPECT_EQ(r.RainStatus, 0);
    EXPECT_TRUE(r.ValidWindGUST);
    EXPECT_FLOAT_EQ(r.WindSpeedMax_ms, 3.0f);
    EXPECT_FLOAT_EQ(r.DirSpeedMax_deg, 90.0f);
    EXPECT_EQ(r.PowerRainDet, 20);
    const auto &hw = SetupInfos.SetupInfos_HW;
    EXPECT_TRUE(hw.RainStatus.Valid && hw.RainStatus.Value);
    EXPECT_TRUE(hw.DefrostEnabled.Value);
    EXPECT_FALSE(hw.RainCleanEnabled.Value);
    EXPECT_FALSE(hw.RoofSwitchActive.Value);

    EXPECT_EQ(ReadFileText(DataPath + "infodata.txt"), kPollInfoData);
    {
        LocaleGuard french("fr_FR.UTF-8");
        ASSERT_TRUE(french.taken()) << "fr_FR.UTF-8 locale not installed";
        std::filesystem::remove(DataPath + "infodata.txt");
        ASSERT_TRUE(run({TCom_getSensorInfos}).outcome.Succeeded());
    }
    EXPECT_EQ(ReadFileText(DataPath + "infodata.txt"), kPollInfoData);
    const std::string log = todaysLog();
    EXPECT_NE(log.find("Start getting [Weather Data]"), std::string::npos);
    EXPECT_NE(log.find("End getting [Weather Data]"), std::string::npos);
}

TEST_F(OrdersOnFakeHead, AnalogWindWhenTheHeadHasNoDigitalAnemometer) {
    struct Case {
        std::uint16_t speedRaw, dirRaw;
        bool valid;
        float speed, direction;
    };
    for (Case c : {Case{15373, 6149, true, 30.0f, 90.0f}, Case{2767, 6149, false, -1.0f, -1.0f}}) {
        model.change([&](FakeHeadModel::State &s) {
            s.digitalWind = false;
            s.analogSpeedRaw = c.speedRaw;
            s.analogDirRaw = c.dirRaw;
        });
        ASSERT_TRUE(run({TCom_getSensorInfos}).outcome.Succeeded());
        const TcapteursInfos r = liveReading();
        EXPECT_EQ(r.ValidWindGUST, c.valid);
        EXPECT_NEAR(r.WindSpeedMax_ms, c.speed, 0.01);
        EXPECT_NEAR(r.DirSpeedMax_deg, c.direction, 0.01);
    }
    const std::vector<std::uint8_t> poll = {0x1B, 0x23, 0x33, 0x27};
    std::vector<std::uint8_t> twice = poll;
    twice.insert(twice.end(), poll.begin(), poll.end());
    EXPECT_EQ(requestCodes(), twice);
    const std::string info = ReadFileText(DataPath + "infodata.txt");
    EXPECT_NE(info.find("WindSpeedGust (km/h) = NoData\r\n"), std::string::npos);
}

TEST_F(OrdersOnFakeHead, FailedPollWritesNoInformationFileAndClosesItsLog) {
    setPollState(model);
    TArrayByte reply = model.readingsReply();
    reply[18] = 2;
    head.answer(0x1B, reply);
    const ListResult result = run({TCom_getSensorInfos});
    EXPECT_EQ(result.outcome.Error, "Range check error");
    // Nothing of the refused reply reaches the live reading.
    EXPECT_EQ(liveReading().DateSysteme, 0.0);
    EXPECT_EQ(liveReading().ValueTempDeg, TcapteursInfos{}.ValueTempDeg);
    EXPECT_FALSE(std::filesystem::exists(DataPath + "infodata.txt"));
    EXPECT_NE(todaysLog().find("End getting [Weather Data]"), std::string::npos);

    // The information file cannot be written: the poll fails with the I/O error.
    head.answer(0x1B, model.readingsReply());
    DataPath = MakeTestFolder("data-gone") + "/missing/";
    const ListResult noFolder = run({TCom_getSensorInfos});
    EXPECT_TRUE(noFolder.outcome.Failed);
    EXPECT_NE(noFolder.outcome.Error.find("infodata.txt"), std::string::npos);
}

// A slow head answers just after the read time-out, and like a real head it answers its
// requests in order: the late reply comes while the next list is under way. It is dropped,
// never read as the next order's reply, and never becomes data.
TEST_F(OrdersOnFakeHead, ALateReplyNeverBecomesTheNextOrdersData) {
    head.answerInOrder(true);
    std::uint32_t counter = 5000;
    model.change([&](FakeHeadModel::State &s) {
        s.lightCounter = counter;
        s.countsPerSecond = 0;
        s.lightGain = 10;
        s.lightDivider = 2;
        s.roofSwitch = true;
        s.dryingPower = 77;
    });
    const auto timeout = timings().ReadTimeout;
    // Just past the read time-out, as counted by the head (a loaded machine may start reading
    // late and still catch one: that poll then simply succeeds).
    const std::vector<std::chrono::milliseconds> late = {timeout * 11 / 10, timeout * 6 / 5,
                                                         timeout * 13 / 10};
    auto lightPollReadsTheLightReply = [&](const char *after) {
        SCOPED_TRACE(after);
        counter += 100;
        model.change([&](FakeHeadModel::State &s) { s.lightCounter = counter; });
        const ListResult light = run({TCom_GetLightLevel});
        ASSERT_TRUE(light.outcome.Succeeded()) << light.outcome.Error;
        const TcapteursInfos r = liveReading();
        EXPECT_EQ(r.LightValueAbs, counter);
        EXPECT_EQ(r.GainLight, 10);
        EXPECT_EQ(r.DividLight, 2);
    };
    int failedPolls = 0;

    // The readings come late: a poll that gave up on them takes nothing of them.
    model.answerLate(0x1B, late);
    for (int round = 0; round < 4; ++round) {
        const TcapteursInfos before = liveReading();
        if (!run({TCom_getSensorInfos}).outcome.Succeeded()) {
            ++failedPolls;
            EXPECT_EQ(liveReading().DateSysteme, before.DateSysteme);
            EXPECT_EQ(liveReading().ValueTempDeg, before.ValueTempDeg);
        }
        lightPollReadsTheLightReply("after late readings");
    }

    // The states come late: the readings before them are taken, the states never.
    model.answerLate(0x1B, {});
    model.answerLate(0x27, late);
    for (int round = 0; round < 4; ++round) {
        const TT_Bool roofBefore = SetupInfos.SetupInfos_HW.RoofSwitchActive;
        const Byte powerBefore = liveReading().PowerRainDet;
        if (!run({TCom_getSensorInfos}).outcome.Succeeded()) {
            ++failedPolls;
            EXPECT_EQ(SetupInfos.SetupInfos_HW.RoofSwitchActive.Valid, roofBefore.Valid);
            EXPECT_EQ(liveReading().PowerRainDet, powerBefore);
        }
        lightPollReadsTheLightReply("after late states");
    }
    EXPECT_GT(failedPolls, 0);

    // A late light reply is not the next light poll's either: that one reads the counter anew.
    model.answerLate(0x22, {timeout * 6 / 5});
    run({TCom_GetLightLevel});
    model.answerLate(0x22, {});
    lightPollReadsTheLightReply("after a late light reply");
}

// Replies late by more than the read time-out, as a head held up by other work gives them. The
// time-outs are long enough that when a late reply comes, as the head counts it, keeps clear of
// the port's limits on a loaded machine.
class LateRepliesOnFakeHead : public OrdersOnFakeHead {
protected:
    TComTimings timings() override {
        TComTimings t = fastTimings();
        t.ReadTimeout = 500ms;
        t.LateReplyLimit = 1500ms;
        t.LateReplyGuard = 250ms;
        return t;
    }

    // The head as if just plugged in: nothing read from it yet.
    void plugInAgain(std::size_t padding) {
        port->OpenCom(5, false);
        head.padReplies(padding);
    }

    // A weather poll and a light poll due in the same second: the light poll's list waits for
    // the port behind the weather poll's.
    std::pair<TComOutcome, TComOutcome> weatherThenLight() {
        const std::size_t requests = head.transcript().size();
        TThread_Communicate weather({TCom_getSensorInfos}, &messages, port, false,
                                    std::make_shared<TSensorOrders>(memory, pcClock));
        TThread_Communicate light({TCom_GetLightLevel}, &messages, port, false,
                                  std::make_shared<TSensorOrders>(memory, pcClock));
        weather.Start();
        EXPECT_TRUE(head.waitForRequests(requests + 1, 10s));
        light.Start();
        EXPECT_TRUE(pumpUntil([&] { return weather.Finished() && light.Finished(); }, 60s));
        weather.WaitFor();
        light.WaitFor();
        QCoreApplication::sendPostedEvents();
        return {weather.Outcome(), light.Outcome()};
    }

    void setLightCounter(std::uint32_t counter) {
        model.change([&](FakeHeadModel::State &s) {
            s.lightCounter = counter;
            s.countsPerSecond = 0;
            s.lightGain = 10;
            s.lightDivider = 2;
        });
    }

    void expectLightReading(std::uint32_t counter) {
        const TcapteursInfos r = liveReading();
        EXPECT_EQ(r.LightValueAbs, counter);
        EXPECT_EQ(r.GainLight, 10);
        EXPECT_EQ(r.DividLight, 2);
    }
};

// The readings reply comes 1.8 or 2 read time-outs after its request, while the light poll
// queued behind the failed weather poll is under way; like a real head, this one answers in
// order. The weather poll is the run's first, so no light reply was read before: the light
// order still reads the light reply, never the readings reply, with or without padded replies.
TEST_F(LateRepliesOnFakeHead, ALateReadingsReplyIsNeverTheQueuedLightPollsReply) {
    head.answerInOrder(true);
    const auto timeout = timings().ReadTimeout;
    std::uint32_t counter = 5000;
    for (std::size_t padding : {0, 2}) {
        for (const auto late : {timeout * 18 / 10, timeout * 2}) {
            SCOPED_TRACE(std::to_string(padding) + " bytes of padding, " +
                         std::to_string(late.count()) + " ms late");
            plugInAgain(padding);
            counter += 1000;
            setLightCounter(counter);
            model.answerLate(OrderCode::Readings, {late});
            const std::size_t written = head.answersWritten();
            const auto [weather, light] = weatherThenLight();
            model.answerLate(OrderCode::Readings, {});
            EXPECT_TRUE(weather.Failed);
            ASSERT_TRUE(light.Succeeded()) << light.Error;
            expectLightReading(counter);
            // The late reply came, and was dropped.
            EXPECT_EQ(head.answersWritten(), written + 2);
        }
    }
    head.padReplies(0);
}

// A reply later still than the latest a reply is taken to come. Once the light order has read
// a light reply, a reply of another length is refused, never taken: the poll fails or, when the
// late reply was in before the request, reads its own reply.
TEST_F(LateRepliesOnFakeHead, AReplyLaterThanTheLimitIsRefusedByItsLength) {
    head.answerInOrder(true);
    const TComTimings t = timings();
    std::uint32_t counter = 5000;
    for (std::size_t padding : {0, 2}) {
        SCOPED_TRACE(std::to_string(padding) + " bytes of padding");
        plugInAgain(padding);
        counter += 1000;
        setLightCounter(counter);
        {
            const auto [weather, light] = weatherThenLight();
            ASSERT_TRUE(weather.Succeeded()) << weather.Error;
            ASSERT_TRUE(light.Succeeded()) << light.Error;
        }
        const std::uint32_t before = counter;
        counter += 1000;
        setLightCounter(counter);
        model.answerLate(OrderCode::Readings, {t.LateReplyLimit + t.ReadTimeout / 2});
        const auto [weather, light] = weatherThenLight();
        model.answerLate(OrderCode::Readings, {});
        EXPECT_TRUE(weather.Failed);
        if (light.Failed) {
            EXPECT_EQ(light.Error, "Pas de réponse du système distant (COM5)");
            expectLightReading(before);
        } else {
            expectLightReading(counter);
        }
        // The light reply left behind is not the next poll's either.
        counter += 1000;
        setLightCounter(counter);
        ASSERT_TRUE(run({TCom_GetLightLevel}).outcome.Succeeded());
        expectLightReading(counter);
    }
    head.padReplies(0);
}

// A memory record's reply comes after its time-out, while the download goes on with the
// record's retry and the records after it (enough of them to last past the late reply): each
// record is stored once, with its own values.
TEST_F(LateRepliesOnFakeHead, ALateRecordReplyDuringADownloadShiftsNoRecord) {
    std::vector<FakeMemoryPoint> points(1500);
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].time = EncodeDateTime(2024, 3, 5, 12, 0, 0) + static_cast<double>(i) * OneMinute;
        points[i].humidity = 10.0 + static_cast<double>(i % 80);
    }
    for (std::size_t padding : {0, 2}) {
        SCOPED_TRACE(std::to_string(padding) + " bytes of padding");
        DataDeclaraInit();
        DataPath = MakeTestFolder("data") + "/";
        plugInAgain(padding);
        model.recordPoints(points);
        model.answerRecordLate(3, timings().ReadTimeout * 18 / 10);
        const std::size_t requests = head.transcript().size();
        const ListResult result = run({TCom_DownLoadData});
        ASSERT_TRUE(result.outcome.Succeeded()) << result.outcome.Error;
        // The version, every record, record 3 once more, and the version again for records made
        // during the download.
        EXPECT_EQ(head.transcript().size() - requests, 1 + points.size() + 1 + 1);
        std::vector<TcapteursInfos> stored;
        {
            std::lock_guard<std::mutex> lock(DataStation.Lock);
            stored = DataStation.Points;
        }
        ASSERT_EQ(stored.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(stored[i].DateSysteme, points[i].time, OneSecond / 2) << "record " << i + 1;
            EXPECT_NEAR(stored[i].Humidity, points[i].humidity, 0.05) << "record " << i + 1;
        }
    }
    head.padReplies(0);
}

TEST_F(OrdersOnFakeHead, TwoLightReadingsGiveTheLightLevel) {
    SetupInfos.Log.VerboseLevel = LogExpert;
    model.change([](FakeHeadModel::State &s) {
        s.lightCounter = 1000;
        s.lightGain = 1;
        s.lightDivider = 10;
    });
    ASSERT_TRUE(run({TCom_GetLightLevel}).outcome.Succeeded());
    // The first reading after start has no previous one of the same gain.
    EXPECT_FALSE(liveReading().ValidLight);
    EXPECT_EQ(liveReading().LightValueAbs, 1000u);
    EXPECT_EQ(LightPrevGain, 1);
    EXPECT_EQ(LightPrevDivid, 10);

    // As if the previous reading had been taken a minute ago.
    previousLightReadingAgo(60);
    model.change([](FakeHeadModel::State &s) { s.lightCounter = 1600; });
    ASSERT_TRUE(run({TCom_GetLightLevel}).outcome.Succeeded());
    TcapteursInfos r = liveReading();
    EXPECT_TRUE(r.ValidLight);
    // 600 counts in 60 s, times divider 10 over gain 1: 100 a second (the real time of the
    // exchange, longer under a sanitizer, adds to the minute).
    EXPECT_NEAR(r.Lumex, 2.0, 5e-3);
    EXPECT_EQ(r.GainLight, 1);
    EXPECT_EQ(r.DividLight, 10);
    EXPECT_EQ(LightDeltaCounter, 600u);
    // As computed: the real time between the polls comes on top of the minute.
    const std::string lumexLine = Format("LumexLog         = %1.3f", r.Lumex);

    previousLightReadingAgo(60);
    model.change([](FakeHeadModel::State &s) { s.lightCounter = 1500; });
    ASSERT_TRUE(run({TCom_GetLightLevel}).outcome.Succeeded());
    r = liveReading();
    EXPECT_FALSE(r.ValidLight);
    EXPECT_EQ(r.Lumex, 0.0);
    EXPECT_EQ(LightDeltaCounter, 0u);
    EXPECT_EQ(LightPrevCounter, 1500u);

    const std::string photodiode = ReadFileText(LogPath + "Photodiode.log");
    EXPECT_NE(photodiode.find("Counter          = 1600"), std::string::npos);
    EXPECT_NE(photodiode.find(lumexLine), std::string::npos) << lumexLine;
    EXPECT_NE(photodiode.find("Gain changed/negative data !"), std::string::npos);
    EXPECT_NE(todaysLog().find("End getting [Light Data]"), std::string::npos);
}

// The PC's clock is stepped or the PC sleeps between two light polls, while the head's counter
// goes on counting: the rate is still the counter's increase over the time that passed.
TEST_F(OrdersOnFakeHead, AClockStepOrASleepBetweenTwoLightPollsKeepsTheRate) {
    struct Case {
        const char *what;
        double seconds;     // between the two polls, awake or asleep
        double stepSeconds; // the PC's clock set meanwhile
    };
    const Case cases[] = {{"an hour forward", 600, 3600},
                          {"an hour back", 600, -3600},
                          {"no step", 600, 0},
                          {"three hours asleep", 3 * 3600, 0},
                          {"a night asleep, the clock set back on waking", 10 * 3600, -3600}};
    HandPcClock clock;
    pcClock = clock.source();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DataDeclaraInit();
        model.change([](FakeHeadModel::State &s) {
            s.lightCounter = 1000;
            s.lightGain = 1;
            s.lightDivider = 10;
        });
        ASSERT_TRUE(run({TCom_GetLightLevel}).outcome.Succeeded());
        clock.advance(c.seconds);
        clock.step(c.stepSeconds);
        // 10 counts a second, times divider 10 over gain 1: 100 a second.
        const auto counts = static_cast<std::uint32_t>(10 * c.seconds);
        model.change([&](FakeHeadModel::State &s) { s.lightCounter = 1000 + counts; });
        ASSERT_TRUE(run({TCom_GetLightLevel}).outcome.Succeeded());
        const TcapteursInfos r = liveReading();
        EXPECT_TRUE(r.ValidLight);
        EXPECT_NEAR(r.Lumex, 2.0, 1e-3);
        EXPECT_EQ(LightDeltaCounter, counts);
        // The reading's time is the PC's clock as it now stands.
        EXPECT_DOUBLE_EQ(LightPrevDate, clock.source()().wall);
    }
}

// The head counts on in real time. A light order's first reply is only taken once nothing
// followed it for a moment (its length is not known yet): the interval still runs from the
// moment each reply came, so a light poll right behind it gives the head's rate.
TEST_F(OrdersOnFakeHead, ALightPollRightAfterTheFirstOneGivesTheHeadsRate) {
    model.change([](FakeHeadModel::State &s) {
        s.lightGain = 1;
        s.lightDivider = 1;
        s.countsPerSecond = 100000;
    });
    ASSERT_TRUE(run({TCom_GetLightLevel}).outcome.Succeeded());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(run({TCom_GetLightLevel}).outcome.Succeeded());
    const TcapteursInfos r = liveReading();
    EXPECT_TRUE(r.ValidLight);
    EXPECT_NEAR(r.Lumex, 5.0, 0.05);
}

TEST_F(OrdersOnFakeHead, LightWithGainZeroIsNotValidNeverInfinite) {
    model.change([](FakeHeadModel::State &s) {
        s.lightCounter = 1000;
        s.lightGain = 0;
        s.lightDivider = 0;
    });
    ASSERT_TRUE(run({TCom_GetLightLevel}).outcome.Succeeded());
    previousLightReadingAgo(60);
    model.change([](FakeHeadModel::State &s) { s.lightCounter = 1600; });
    ASSERT_TRUE(run({TCom_GetLightLevel}).outcome.Succeeded());
    const TcapteursInfos r = liveReading();
    EXPECT_FALSE(r.ValidLight);
    EXPECT_TRUE(std::isfinite(r.Lumex));
}

TEST_F(OrdersOnFakeHead, ClockOrderSetsTheHeadAndLeavesItsPointerAtZero) {
    model.change([](FakeHeadModel::State &s) {
        s.pointer = 340;
        s.clockOffsetSeconds = -3600;
    });
    SetupInfos.SetupInfos_HW.InterVal_Rec_EEPROM.DefaultValue = 120;
    memory->DownloadStarts(); // as after a download that read every record
    memory->DownloadEnded({});
    ASSERT_TRUE(run({TCom_GetVersion, TCom_SetDate, TCom_GetDate}).outcome.Succeeded());
    const auto &hw = SetupInfos.SetupInfos_HW;
    EXPECT_EQ(hw.AdresseEEPROM.Value, 0);
    EXPECT_TRUE(hw.AdresseEEPROM.Valid);
    EXPECT_EQ(hw.InterVal_Rec_EEPROM.Value, 120);

    const auto state = model.state();
    ASSERT_TRUE(state.lastSetDate.has_value());
    EXPECT_EQ(state.lastSetDate->size(), 9u);
    EXPECT_EQ((*state.lastSetDate)[7], 0x78);
    EXPECT_EQ((*state.lastSetDate)[8], 0x00);
    EXPECT_EQ(state.pointer, 0u);
    EXPECT_LE(std::abs(state.clockOffsetSeconds), 2.0);
    // The clock read back is the PC's, to the second.
    EXPECT_TRUE(hw.LastDateSyst.Valid);
    EXPECT_NEAR(hw.LastDateSyst.Value, Now(), 3 * OneSecond);
    const std::string log = todaysLog();
    EXPECT_NE(log.find("Set PC Date & reset EEPROM pointer, recording EE intervall = 120 sec"),
              std::string::npos);
    EXPECT_NE(log.find("Get System Date ="), std::string::npos);
}

TEST_F(OrdersOnFakeHead, ImpossibleHeadClockFailsTheDateOrder) {
    TArrayByte reply = model.readingsReply();
    reply[10] = 0x13; // month 13
    head.answer(0x1B, reply);
    SetupInfos.SetupInfos_HW.LastDateSyst.Valid = true;
    const ListResult result = run({TCom_GetDate});
    EXPECT_TRUE(result.outcome.Failed);
    EXPECT_FALSE(SetupInfos.SetupInfos_HW.LastDateSyst.Valid);
}

TEST_F(OrdersOnFakeHead, SetupGainsAndRearmReachTheHead) {
    auto &rc = SetupInfos.RoofCloserCriterias;
    SetupInfos.SetupInfos_HW.DisableHeater.DefaultValue = true;
    rc.Enabled.DefaultValue = true;
    rc.RH.DefaultValue = 80;
    rc.Wind.DefaultValue = 25;
    rc.Light.DefaultValue = true;
    rc.TempSky.DefaultValue = -15.0;
    SetupInfos.SetupInfos_HW.Gain_stage1_IR.Value = 40;
    SetupInfos.SetupInfos_HW.Gain_stage2_IR.Value = 50;
    model.change([](FakeHeadModel::State &s) { s.roofSwitch = true; });

    ASSERT_TRUE(run({TCom_Setup, TCom_SetIR, TCom_RearmTrig}).outcome.Succeeded());
    const auto state = model.state();
    EXPECT_FALSE(state.heaterEnabled);
    EXPECT_TRUE(state.relayCriteria);
    EXPECT_EQ(state.rhLimit, 80);
    EXPECT_EQ(state.windLimit, 25);
    EXPECT_TRUE(state.lightCriterion);
    EXPECT_DOUBLE_EQ(state.skyLimit, -15.0);
    EXPECT_EQ(state.gain1, 40);
    EXPECT_EQ(state.gain2, 50);
    EXPECT_EQ(state.rearms, 1);
    EXPECT_FALSE(state.roofSwitch);
    const std::string log = todaysLog();
    EXPECT_NE(log.find("End Setup order -> DisableHeater=True"), std::string::npos);
    EXPECT_NE(log.find("Set Gain stage 2   = 50 -> "), std::string::npos);

    // A setting beyond a byte is refused before anything is sent.
    SetupInfos.SetupInfos_HW.Gain_stage1_IR.Value = 300;
    const std::size_t sent = head.transcript().size();
    const ListResult refused = run({TCom_SetIR});
    EXPECT_EQ(refused.outcome.Error, "Range check error");
    EXPECT_EQ(head.transcript().size(), sent);
}

TEST_F(OrdersOnFakeHead, CalibrationReadingGoesToTheListOnly) {
    model.change([](FakeHeadModel::State &s) {
        s.lightCounter = 0x01020304;
        s.lightGain = 100;
        s.lightDivider = 2;
    });
    const TcapteursInfos before = liveReading();
    const ListResult result = run({TCom_CalibratePD});
    ASSERT_TRUE(result.outcome.Succeeded()) << result.outcome.Error;
    EXPECT_EQ(result.calibration.Counter, 0x01020304u);
    EXPECT_EQ(result.calibration.GainLight, 100);
    EXPECT_EQ(result.calibration.DividLight, 2);
    EXPECT_NEAR(result.calibration.DateMes, Now(), 5 * OneSecond);
    EXPECT_EQ(liveReading(), before);
    EXPECT_EQ(LightPrevGain, 255);
}

TEST_F(OrdersOnFakeHead, WakeUpRetriesUntilTheHeadAnswers) {
    for (int i = 0; i < 3; ++i)
        head.injectFault(FakeSensorHead::Fault::NoAnswer);
    ASSERT_TRUE(run({TCom_GetVersion_Wait}).outcome.Succeeded());
    const std::string log = todaysLog();
    EXPECT_NE(log.find("Version get_wait FAILED -> 3, wait 10s "), std::string::npos);
    EXPECT_NE(log.find("Version get_wait OK -> 4"), std::string::npos);
    EXPECT_EQ(head.transcript().size(), 4u);

    // A head that never answers: the tenth failure stops the list.
    for (int i = 0; i < 10; ++i)
        head.injectFault(FakeSensorHead::Fault::NoAnswer);
    const ListResult silent = run({TCom_GetVersion_Wait, TCom_GetVersion});
    EXPECT_TRUE(silent.outcome.Failed);
    EXPECT_NE(silent.outcome.Error.find("(Entete)"), std::string::npos) << silent.outcome.Error;
    EXPECT_EQ(head.transcript().size(), 14u);
    EXPECT_NE(todaysLog().find("Version get_wait FAILED -> 10, wait 10s "), std::string::npos);
}

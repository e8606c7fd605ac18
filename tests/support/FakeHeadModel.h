// The meanings of the orders on top of the fake sensor head: a head whose state (version,
// memory, clock, setup, gains, readings in physical units, light counter) answers every order.
#pragma once

#include "model/DateTime.h"
#include "model/Records.h"
#include "tests/support/FakeSensorHead.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

// One record of the head's memory, in physical units.
struct FakeMemoryPoint {
    TDateTime time = 0;
    bool raining = false;
    double skyVolts = 2.0;
    double humidity = 50.0; // %
    double ambient = 10.0;  // °C
    bool windMeasured = true;
    double gustMs = 3.0;                              // 0 to 51.1, in tenths on the wire
    unsigned sector = 0;                              // 0 to 15
    std::optional<std::uint32_t> lightCounter = 6000; // none: FF FF FF
    unsigned dividerCode = 0;                         // 0..3: dividers 1, 2, 10, 100
    unsigned gainCode = 0;                            // 0..3: gains 1, 10, 100, 1
};

using FakeRecordBytes = std::array<std::uint8_t, 17>;

class FakeHeadModel {
public:
    struct State {
        // Version reply.
        std::uint8_t versionMajor = 1, versionMinor = 11;
        std::uint32_t pointer = 0; // byte address of the next record
        std::uint8_t passes = 0;   // times the memory wrapped
        std::uint16_t interval = 60;
        std::uint32_t secondsSinceBoot = 3600;
        bool heaterEnabled = true;
        bool relayCriteria = false;
        std::uint8_t rhLimit = 90, windLimit = 5;
        bool lightCriterion = false;
        double skyLimit = -10.0;
        // Gains reply (potentiometer bytes).
        std::uint8_t gain1 = 32, gain2 = 47;
        // The head's clock: the PC's clock plus this offset, unless fixed.
        double clockOffsetSeconds = 0;
        std::optional<TDateTime> fixedClock;
        // Readings reply.
        double ambient = 15.0, humidity = 60.0, rainSensorTemp = 12.0;
        double skyVolts = 1.5, detectorVolts = 4.04035, supplyVolts = 12.0;
        bool raining = false;
        // Wind: digital (gust and sector) or 4-20 mA analog sensors.
        bool digitalWind = true;
        double gustMs = 3.0;
        std::uint8_t sector = 4;
        std::uint16_t analogSpeedRaw = 3075, analogDirRaw = 3075;
        // States reply.
        std::uint8_t dryingPower = 0;
        bool rainDetected = false, rainCleaning = false, defrost = false, roofSwitch = false;
        // Light reply: the counter grows by countsPerSecond from when it was last changed.
        std::uint32_t lightCounter = 0;
        double countsPerSecond = 0;
        std::uint8_t lightGain = 1, lightDivider = 1;
        // What the PC sent.
        std::optional<TArrayByte> lastSetDate, lastSetup, lastSetIR;
        int rearms = 0;
    };

    // Answers every order of `head` from the model's state (an order given its own answer on
    // the head keeps it).
    explicit FakeHeadModel(FakeSensorHead &head);
    // Leaves the head without its answers, once the one it may be giving is given.
    ~FakeHeadModel();
    FakeHeadModel(const FakeHeadModel &) = delete;
    FakeHeadModel &operator=(const FakeHeadModel &) = delete;

    State state() const;
    // Changes the state under the model's lock. The light counter goes on from where it is,
    // unless the change set it.
    template <typename F> void change(F &&f) {
        std::lock_guard<std::mutex> guard(m_lock);
        const std::uint32_t before = m_state.lightCounter;
        const std::uint32_t now = lightCounterNow();
        f(m_state);
        m_lightBase = m_state.lightCounter != before ? m_state.lightCounter : now;
        m_lightSetAt = std::chrono::steady_clock::now();
    }

    // Stores point at record n (counted from 1) of the memory.
    void writeRecord(std::uint32_t n, const FakeMemoryPoint &point);
    void writeRecordBytes(std::uint32_t n, const FakeRecordBytes &bytes);
    // Writes the points as records 1, 2... and sets the pointer after the last (no wrap).
    void recordPoints(const std::vector<FakeMemoryPoint> &points);
    // Record n fails `times` times with `fault` before it is answered.
    void failRecord(std::uint32_t n, int times,
                    FakeSensorHead::Fault fault = FakeSensorHead::Fault::BadChecksum);

    // Stores point as the head stores a record: at its memory pointer, which moves on (the
    // memory wraps after its last record). Returns the record's number.
    std::uint32_t appendRecord(const FakeMemoryPoint &point);
    // The same with the record's bytes as given (a slot written half, a damaged one).
    std::uint32_t appendRecordBytes(const FakeRecordBytes &bytes);
    // The head's clock now.
    TDateTime clockNow() const;
    // Order `code` fails `times` times with `fault` before it is answered again.
    void failOrder(std::uint8_t code, int times, FakeSensorHead::Fault fault);
    // A silent head answers nothing (its power or its cable gone), and records on.
    void setSilent(bool silent);

    // Its replies to order `code` come late, each by the next delay of `delays` in turn (a slow
    // head); an empty list puts them back on time.
    void answerLate(std::uint8_t code, std::vector<std::chrono::milliseconds> delays);
    // The next reply that reads record n (counted from 1) comes `delay` late, once.
    void answerRecordLate(std::uint32_t n, std::chrono::milliseconds delay);

    static FakeRecordBytes EncodeRecord(const FakeMemoryPoint &point);
    // Raw words of the head's converters for physical values.
    static std::uint16_t AmbientRaw(double celsius);
    static std::uint16_t HumidityRaw(double percent);
    static std::uint16_t VoltsRaw(double volts);
    static std::uint16_t SupplyRaw(double volts);

    // Replies, as the model gives them now.
    TArrayByte versionReply() const;
    TArrayByte readingsReply() const;

private:
    FakeSensorHead::Reply respond(const FakeSensorHead::Request &request);
    TDateTime headClock() const;
    std::uint32_t lightCounterNow() const;

    FakeSensorHead &m_head;
    mutable std::mutex m_lock;
    State m_state;
    std::vector<std::uint8_t> m_memory;
    std::map<std::uint32_t, std::pair<int, FakeSensorHead::Fault>> m_failures;
    std::map<std::uint32_t, std::chrono::milliseconds> m_lateRecords;
    std::map<std::uint8_t, std::pair<int, FakeSensorHead::Fault>> m_orderFailures;
    bool m_silent = false;
    std::chrono::steady_clock::time_point m_lightSetAt = std::chrono::steady_clock::now();
    std::uint32_t m_lightBase = 0;
};

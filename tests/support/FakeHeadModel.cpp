/*
 * Gives the fake sensor head a model that answers its orders from a State, a byte memory of
 * 17-byte records first filled with 0xFF, and tables of scripted order and record failures and
 * late replies, all guarded by m_lock. The constructor installs respond as the head's answer for
 * orders with no script of their own. respond checks silence and order failures first, then builds
 * each reply from the state, packing values as raw converter words, BCD dates and little- or
 * big-endian fields. Date, setup, gain and rearm orders change the state, so later replies follow
 * them. Tests seed the memory with writeRecord, recordPoints or appendRecord and adjust the state
 * through change.
 */
#include "tests/support/FakeHeadModel.h"

#include "model/Conversions.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// 131071 bytes hold 7710 whole records (7710 × 17 = 131070), with one byte to spare.
constexpr std::size_t kMemorySize = 131071;
constexpr std::size_t kRecordSize = 17;

// Two decimal digits go into two nibbles, e.g. 47 becomes 0x47; this holds only for 0 to 99.
std::uint8_t bcd(int value) {
    return static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10));
}

std::uint16_t clampWord(double value) {
    // Rounds and then clamps, so values out of range saturate at 0 or 65535 instead of wrapping.
    return static_cast<std::uint16_t>(std::clamp(std::lround(value), 0L, 65535L));
}

void putLe16(TArrayByte &bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Most significant byte first, e.g. 0x123456 with count 3 gives 12 34 56.
void putBe(TArrayByte &bytes, std::size_t at, std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i, value >>= 8)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value & 0xFF);
}

int fromBcd(std::uint8_t b) {
    return (b >> 4) * 10 + (b & 15);
}

} // namespace

FakeHeadModel::FakeHeadModel(FakeSensorHead &head)
    : m_head(head)
    , m_memory(kMemorySize, 0xFF) {
    // The script captures this, which is why the destructor must remove it from the head.
    m_head.answerOthers([this](const FakeSensorHead::Request &r) { return respond(r); });
}

FakeHeadModel::~FakeHeadModel() {
    m_head.forgetScripts();
}

void FakeHeadModel::answerLate(std::uint8_t code, std::vector<std::chrono::milliseconds> delays) {
    // The head copies a script for each request: the turn is counted outside it.
    auto turn = std::make_shared<std::size_t>(0);
    // Delays cycle over the replies, e.g. {a, b} gives a, b, a, b; a reply that already carries a
    // fault is neither delayed nor counted as a turn.
    m_head.answer(code, [this, delays = std::move(delays), turn](const FakeSensorHead::Request &r) {
        FakeSensorHead::Reply reply = respond(r);
        if (!delays.empty() && reply.fault == FakeSensorHead::Fault::None) {
            reply.fault = FakeSensorHead::Fault::Late;
            reply.delay = delays[(*turn)++ % delays.size()];
        }
        return reply;
    });
}

void FakeHeadModel::answerRecordLate(std::uint32_t n, std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lateRecords[n] = delay;
}

FakeHeadModel::State FakeHeadModel::state() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_state;
}

std::uint16_t FakeHeadModel::AmbientRaw(double celsius) {
    // Each raw word is a linear function of the value, rounded and clamped by clampWord; e.g.
    // VoltsRaw(2.0) = round(2 × 16384 / 5) = 6554.
    return clampWord((celsius * 0.0225 + 1.375) * 65536.0 / 5.0);
}

std::uint16_t FakeHeadModel::HumidityRaw(double percent) {
    return clampWord((percent * 0.032 + 0.8) * 1.25 * 16384.0 / 5.0);
}

std::uint16_t FakeHeadModel::VoltsRaw(double volts) {
    return clampWord(volts * 16384.0 / 5.0);
}

std::uint16_t FakeHeadModel::SupplyRaw(double volts) {
    return clampWord(volts / (3.0 * 5.0 * 1.07) * 65536.0);
}

FakeRecordBytes FakeHeadModel::EncodeRecord(const FakeMemoryPoint &p) {
    const DateParts d = DecodeDate(p.time);
    const TimeParts t = DecodeTime(p.time);
    // The gust is kept in tenths on 9 bits: 3.0 m/s gives 30, and bit 8 goes to the top bit of
    // r[6].
    const unsigned speed = static_cast<unsigned>(std::lround(p.gustMs * 10)) & 0x1FF;
    TArrayByte r(kRecordSize, 0);
    r[0] = bcd(d.year - 2000);
    // Rain clears bit 7 of the month byte and dry weather sets it; the divider and gain codes take
    // the top two bits of the day and hour bytes.
    r[1] = static_cast<std::uint8_t>((p.raining ? 0x00 : 0x80) | bcd(d.month));
    r[2] = static_cast<std::uint8_t>(((p.dividerCode & 3) << 6) | bcd(d.day));
    r[3] = static_cast<std::uint8_t>(((p.gainCode & 3) << 6) | bcd(t.hour));
    r[4] = bcd(t.minute);
    r[5] = bcd(t.second);
    r[6] = static_cast<std::uint8_t>((speed >> 8) << 7 | (p.windMeasured ? 0 : 0x40) |
                                     (p.sector & 0x0F));
    r[7] = static_cast<std::uint8_t>(speed & 0xFF);
    putLe16(r, 8, VoltsRaw(p.skyVolts));
    putLe16(r, 10, HumidityRaw(p.humidity));
    putLe16(r, 12, AmbientRaw(p.ambient));
    // A missing counter is stored as FF FF FF; the 24 bits go lowest byte first into r[14] to
    // r[16].
    const std::uint32_t light = p.lightCounter.value_or(0xFFFFFF) & 0xFFFFFF;
    r[14] = static_cast<std::uint8_t>(light & 0xFF);
    r[15] = static_cast<std::uint8_t>((light >> 8) & 0xFF);
    r[16] = static_cast<std::uint8_t>(light >> 16);
    FakeRecordBytes out{};
    std::copy(r.begin(), r.end(), out.begin());
    return out;
}

void FakeHeadModel::writeRecordBytes(std::uint32_t n, const FakeRecordBytes &bytes) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Record n starts at byte (n - 1) × 17; any bytes past the end of the memory are dropped.
    const std::size_t at = static_cast<std::size_t>(n - 1) * kRecordSize;
    for (std::size_t i = 0; i < kRecordSize && at + i < m_memory.size(); ++i)
        m_memory[at + i] = bytes[i];
}

void FakeHeadModel::writeRecord(std::uint32_t n, const FakeMemoryPoint &point) {
    writeRecordBytes(n, EncodeRecord(point));
}

void FakeHeadModel::recordPoints(const std::vector<FakeMemoryPoint> &points) {
    for (std::size_t i = 0; i < points.size(); ++i)
        writeRecord(static_cast<std::uint32_t>(i + 1), points[i]);
    change([&](State &s) {
        // The pointer is the byte after the last record, e.g. 3 points give 51; passes goes back
        // to 0.
        s.pointer = static_cast<std::uint32_t>(points.size() * kRecordSize);
        s.passes = 0;
    });
}

std::uint32_t FakeHeadModel::appendRecord(const FakeMemoryPoint &point) {
    return appendRecordBytes(EncodeRecord(point));
}

std::uint32_t FakeHeadModel::appendRecordBytes(const FakeRecordBytes &bytes) {
    std::lock_guard<std::mutex> guard(m_lock);
    // The next record follows the pointer; past record 7710 it wraps to record 1 and counts a
    // pass, e.g. pointer 131070 gives 7711, which becomes 1.
    std::uint32_t n = m_state.pointer / kRecordSize + 1;
    if (n > kMemorySize / kRecordSize) {
        n = 1;
        ++m_state.passes;
    }
    std::copy(bytes.begin(), bytes.end(),
              m_memory.begin() + static_cast<std::ptrdiff_t>((n - 1) * kRecordSize));
    // The pointer moves to the byte right after the record just written.
    m_state.pointer = n * kRecordSize;
    return n;
}

TDateTime FakeHeadModel::clockNow() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return headClock();
}

void FakeHeadModel::failOrder(std::uint8_t code, int times, FakeSensorHead::Fault fault) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_orderFailures[code] = {times, fault};
}

void FakeHeadModel::setSilent(bool silent) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_silent = silent;
}

void FakeHeadModel::failRecord(std::uint32_t n, int times, FakeSensorHead::Fault fault) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_failures[n] = {times, fault};
}

TDateTime FakeHeadModel::headClock() const {
    if (m_state.fixedClock)
        return *m_state.fixedClock;
    // Whole seconds, as the head's clock counts them.
    const double seconds = std::floor((Now() + m_state.clockOffsetSeconds * OneSecond) * 86400.0);
    return seconds / 86400.0;
}

std::uint32_t FakeHeadModel::lightCounterNow() const {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_lightSetAt).count();
    // The head's counter wraps at 32 bits.
    return static_cast<std::uint32_t>(
        m_lightBase + static_cast<std::uint64_t>(m_state.countsPerSecond * elapsed));
}

TArrayByte FakeHeadModel::versionReply() const {
    std::lock_guard<std::mutex> guard(m_lock);
    const State &s = m_state;
    TArrayByte p(20, 0);
    p[0] = s.versionMajor;
    p[1] = s.versionMinor;
    // Pointer on 3 bytes and seconds since boot on 4, both big-endian; the interval is
    // little-endian.
    putBe(p, 2, s.pointer, 3);
    p[5] = s.passes;
    putLe16(p, 6, s.interval);
    putBe(p, 8, s.secondsSinceBoot, 4);
    p[12] = s.heaterEnabled ? 1 : 0;
    p[13] = s.relayCriteria ? 1 : 0;
    p[14] = s.rhLimit;
    p[15] = s.windLimit;
    p[16] = s.lightCriterion ? 1 : 0;
    Byte high = 0, middle = 0, low = 0;
    Float_ToFloat24(s.skyLimit, high, middle, low);
    // Lowest byte first.
    p[17] = low;
    p[18] = middle;
    p[19] = high;
    return p;
}

TArrayByte FakeHeadModel::readingsReply() const {
    std::lock_guard<std::mutex> guard(m_lock);
    const State &s = m_state;
    TArrayByte p(19, 0);
    putLe16(p, 0, AmbientRaw(s.ambient));
    putLe16(p, 2, SupplyRaw(s.supplyVolts));
    putLe16(p, 4, HumidityRaw(s.humidity));
    const TDateTime clock = headClock();
    const DateParts d = DecodeDate(clock);
    const TimeParts t = DecodeTime(clock);
    // BCD seconds first and the year as the offset from 2000, in the reverse order of the record's
    // date.
    p[6] = bcd(t.second);
    p[7] = bcd(t.minute);
    p[8] = bcd(t.hour);
    p[9] = bcd(d.day);
    p[10] = bcd(d.month);
    p[11] = bcd(d.year - 2000);
    putLe16(p, 12, AmbientRaw(s.rainSensorTemp));
    putLe16(p, 14, VoltsRaw(s.skyVolts));
    putLe16(p, 16, VoltsRaw(s.detectorVolts));
    // The byte is inverted: 0 for rain, 1 for dry weather.
    p[18] = s.raining ? 0 : 1;
    return p;
}

FakeSensorHead::Reply FakeHeadModel::respond(const FakeSensorHead::Request &request) {
    const TArrayByte &order = request.order;
    const std::uint8_t code = request.code();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_silent)
            return {};
        auto failure = m_orderFailures.find(code);
        if (failure != m_orderFailures.end() && failure->second.first > 0) {
            --failure->second.first;
            return {TArrayByte{}, failure->second.second};
        }
    }
    // These two are answered outside the lock, since versionReply and readingsReply take m_lock
    // themselves, and a std::mutex taken twice in one thread would deadlock.
    switch (code) {
    case 0x1A:
        return {versionReply()};
    case 0x1B:
        return {readingsReply()};
    default:
        break;
    }

    std::lock_guard<std::mutex> guard(m_lock);
    State &s = m_state;
    switch (code) {
    case 0x24:
        return {TArrayByte{0, 0, s.gain1, s.gain2}};
    case 0x23: {
        TArrayByte p(14, 0);
        // An analog wind sensor sets bit 15 of the word at bytes 1 and 2; the gust goes in tenths,
        // clamped.
        putLe16(p, 1, s.digitalWind ? 0 : 0x8000);
        p[11] = s.sector;
        putLe16(p, 12, clampWord(s.gustMs * 10));
        return {p};
    }
    case 0x33: {
        TArrayByte p(4, 0);
        putLe16(p, 0, s.analogSpeedRaw);
        putLe16(p, 2, s.analogDirRaw);
        return {p};
    }
    case 0x27: {
        TArrayByte p(17, 0);
        p[3] = s.dryingPower;
        p[13] = s.rainDetected ? 1 : 0;
        p[14] = s.rainCleaning ? 1 : 0;
        p[15] = s.defrost ? 1 : 0;
        p[16] = s.roofSwitch ? 1 : 0;
        return {p};
    }
    case 0x22: {
        TArrayByte p(6, 0);
        putBe(p, 0, lightCounterNow(), 4);
        p[4] = s.lightDivider;
        p[5] = s.lightGain;
        return {p};
    }
    case 0x1D:
        // Bytes 1 to 6 are BCD second, minute, hour, day, month and year after 2000; the new clock
        // is kept as a whole-second offset from the PC's clock. An invalid date keeps the old
        // offset, but the fixed clock is still released, the interval set and the memory pointer
        // reset to 0.
        if (order.size() >= 9) {
            s.lastSetDate = order;
            TDateTime set = 0;
            if (TryEncodeDate(2000 + fromBcd(order[6]), fromBcd(order[5]), fromBcd(order[4]),
                              set)) {
                TDateTime time = 0;
                if (TryEncodeTime(fromBcd(order[3]), fromBcd(order[2]), fromBcd(order[1]), 0, time))
                    s.clockOffsetSeconds = std::round((set + time - Now()) * 86400.0);
            }
            s.fixedClock.reset();
            s.interval = static_cast<std::uint16_t>(order[7] | order[8] << 8);
            s.pointer = 0;
        }
        return {TArrayByte{}};
    case 0x32:
        if (order.size() >= 9) {
            s.lastSetup = order;
            s.heaterEnabled = order[1] == 1;
            s.relayCriteria = order[2] == 1;
            s.rhLimit = order[3];
            s.windLimit = order[4];
            s.lightCriterion = order[5] == 1;
            // The sky limit is unpacked from its three bytes; shorter orders change nothing and
            // still get an empty reply.
            s.skyLimit = Float24_ToFloat(order[6], order[7], order[8]);
        }
        return {TArrayByte{}};
    case 0x1E:
        if (order.size() >= 3) {
            s.lastSetIR = order;
            s.gain1 = order[1];
            s.gain2 = order[2];
        }
        return {TArrayByte{}};
    case 0x34:
        // A rearm is counted and clears the roof switch.
        ++s.rearms;
        s.roofSwitch = false;
        return {TArrayByte{}};
    case 0x31: {
        if (order.size() < 4)
            return {};
        // A 24-bit big-endian address; its record is address / 17 + 1, e.g. address 34 is record
        // 3.
        const std::uint32_t address =
            static_cast<std::uint32_t>(order[1] << 16 | order[2] << 8 | order[3]);
        const std::uint32_t n = address / kRecordSize + 1;
        auto failure = m_failures.find(n);
        if (failure != m_failures.end() && failure->second.first > 0) {
            --failure->second.first;
            TArrayByte payload(kRecordSize, 0);
            // A failing record answers 17 zero bytes along with its fault.
            return {payload, failure->second.second};
        }
        // Bytes past the end of the memory read as 0xFF.
        TArrayByte p(kRecordSize, 0xFF);
        for (std::size_t i = 0; i < kRecordSize && address + i < m_memory.size(); ++i)
            p[i] = m_memory[address + i];
        if (const auto late = m_lateRecords.find(n); late != m_lateRecords.end()) {
            const auto delay = late->second;
            // Erased so that the delay applies to one reply only.
            m_lateRecords.erase(late);
            return {p, FakeSensorHead::Fault::Late, delay};
        }
        return {p};
    }
    default:
        // Unknown codes, like short record reads, get the default reply, the same as a silent
        // head.
        return {};
    }
}

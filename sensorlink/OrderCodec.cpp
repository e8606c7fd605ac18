/*
 * Encodes the sensor head's orders into request bytes and decodes the fields of its replies into
 * the settings and live reading. ReplyPayloadUsed gives the payload length each decoder reads, so
 * a reply can be checked before it is decoded. Request builders validate their inputs before any
 * bytes are returned. Decoders go through PayloadReader, whose byte order differs per field:
 * little-endian 16-bit values, big-endian 24- and 32-bit values, and BCD clock bytes.
 */
#include "sensorlink/OrderCodec.h"

#include "model/Conversions.h"
#include "model/Errors.h"
#include "sensorlink/PayloadReader.h"

#include <string>

namespace {

Byte checkedByte(std::int64_t value) {
    // Rejects rather than truncates. A plain cast would send 300 as 44.
    if (value < 0 || value > 255)
        throw ERangeError();
    return static_cast<Byte>(value);
}

} // namespace

std::optional<std::size_t> ReplyPayloadUsed(std::uint8_t orderCode) {
    // Each length is the highest byte index the matching decoder reads, plus one. For example, the
    // readings decoder reads up to byte 18, so 19. The wind decoder reads a 16-bit value at 12, so
    // 14.
    switch (orderCode) {
    case OrderCode::Version:
        return 20;
    case OrderCode::Readings:
        return 19;
    case OrderCode::Wind:
        return 14;
    case OrderCode::AnalogWind:
        return 4;
    case OrderCode::Gains:
        return 4;
    case OrderCode::States:
        return 17;
    case OrderCode::Light:
        return 6;
    case OrderCode::ReadRecord:
        return 17;
    default:
        return std::nullopt;
    }
}

OrderBytes SetDateRequest(TDateTime now, std::int32_t intervalSeconds) {
    const DateParts d = DecodeDate(now);
    const TimeParts t = DecodeTime(now);
    // Checked through the 64-bit parameter, so year 2256 raises instead of wrapping. Year 2024
    // becomes 24 and is sent as BCD 0x24.
    const Byte yearByte = checkedByte(d.year - 2000);
    // Sent low byte first. An interval of 600 (0x0258) becomes 0x58, 0x02.
    const auto interval = static_cast<std::uint32_t>(intervalSeconds);
    return {OrderCode::SetDate,
            ByteToBcd(static_cast<Byte>(t.second)),
            ByteToBcd(static_cast<Byte>(t.minute)),
            ByteToBcd(static_cast<Byte>(t.hour)),
            ByteToBcd(static_cast<Byte>(d.day)),
            ByteToBcd(static_cast<Byte>(d.month)),
            ByteToBcd(yearByte),
            static_cast<std::uint8_t>(interval & 0xFF),
            static_cast<std::uint8_t>((interval >> 8) & 0xFF)};
}

OrderBytes SetupRequest(const TSetupInfos &setup) {
    const auto &rc = setup.RoofCloserCriterias;
    Byte b1 = 0, b2 = 0, b3 = 0;
    // Raises before anything is built, so nothing is sent for an impossible limit.
    Float_ToFloat24(rc.TempSky.DefaultValue, b1, b2, b3);
    return {OrderCode::Setup,
            static_cast<std::uint8_t>(setup.SetupInfos_HW.DisableHeater.DefaultValue ? 0 : 1),
            static_cast<std::uint8_t>(rc.Enabled.DefaultValue ? 1 : 0),
            rc.RH.DefaultValue,
            rc.Wind.DefaultValue,
            static_cast<std::uint8_t>(rc.Light.DefaultValue ? 1 : 0),
            b1,
            b2,
            b3};
}

OrderBytes SetIRRequest(std::int32_t stage1, std::int32_t stage2) {
    return {OrderCode::SetIR, checkedByte(stage1), checkedByte(stage2)};
}

void ApplyVersionText(PayloadBytes payload, TSetupInfos_Hardware &hw) {
    const PayloadReader p(payload);
    const unsigned major = p.at(0);
    const unsigned minor = p.at(1);
    hw.Version = std::to_string(major) + "." + std::to_string(minor);
}

void ApplyVersionState(PayloadBytes payload, TSetupInfos &setup) {
    const PayloadReader p(payload);
    auto &hw = setup.SetupInfos_HW;
    auto &rc = setup.RoofCloserCriterias;
    auto set = [](auto &triple, auto value) {
        triple.Value = value;
        triple.Valid = true;
    };
    set(hw.InterVal_Rec_EEPROM, static_cast<std::int32_t>(p.le16(6)));
    set(hw.AdresseEEPROM, static_cast<std::int32_t>(p.be24(2)));
    set(hw.NbloopsData, static_cast<std::int32_t>(p.at(5)));
    set(hw.DateSinceBoot, static_cast<Cardinal>(p.be32(8)));
    set(hw.DisableHeater, p.at(12) == 0);
    set(rc.Enabled, p.at(13) == 1);
    set(rc.RH, p.at(14));
    set(rc.Wind, p.at(15));
    set(rc.Light, p.at(16) == 1);
    // Lowest byte first on the wire: P19 carries the sign and exponent.
    const Byte high = p.at(19);
    const Byte middle = p.at(18);
    const Byte low = p.at(17);
    set(rc.TempSky, Float24_ToFloat(high, middle, low));
}

void ApplyGainsReply(PayloadBytes payload, TSetupInfos_Hardware &hw) {
    const PayloadReader p(payload);
    // Bytes 0 and 1 of the gains reply are not read.
    hw.Gain_stage1_IR.Value = p.at(2);
    hw.Gain_stage1_IR.Valid = true;
    hw.Gain_stage2_IR.Value = p.at(3);
    hw.Gain_stage2_IR.Valid = true;
}

TDateTime DecodeHeadClock(PayloadBytes payload) {
    const PayloadReader p(payload);
    const int second = BcdToByte(p.at(6));
    const int minute = BcdToByte(p.at(7));
    const int hour = BcdToByte(p.at(8));
    const int day = BcdToByte(p.at(9));
    const int month = BcdToByte(p.at(10));
    // Only the two-digit BCD year is sent, so years before 2000 cannot be represented.
    const int year = 2000 + BcdToByte(p.at(11));
    return EncodeDateTime(year, month, day, hour, minute, second, 0);
}

void ApplyReadingsReply(PayloadBytes payload, double rhCorrection, TcapteursInfos &r) {
    const PayloadReader p(payload);
    r.ValueTempDeg = static_cast<Single>(RawToAmbientTemp(p.le16(0)));
    r.Humidity = static_cast<Single>(RawToHumidity(p.le16(4), rhCorrection));
    r.DewPoint = static_cast<Single>(DewPointCalc(r.Humidity, r.ValueTempDeg));
    // Takes the clock from the same payload, bytes 6 to 11, between the humidity and the front
    // temperature.
    r.DateSysteme = DecodeHeadClock(payload);
    r.ValueTempFceDeg = static_cast<Single>(RawToAmbientTemp(p.le16(12)));
    r.ValueSkyVolts = static_cast<Single>(RawToVolts(p.le16(14)));
    r.ValueSkyDeg = static_cast<Single>(SkyVoltsToDeg(r.ValueSkyVolts));
    r.ValueCanVolts = static_cast<Single>(RawToVolts(p.le16(16)));
    r.ValueCanDeg = static_cast<Single>(ThermistorToDeg(r.ValueCanVolts) - 2.0);
    const Byte dry = p.at(18);
    // Fields before the rain byte are already written when this raises. The supply voltage after
    // it is not.
    if (dry > 1)
        throw ERangeError();
    // Byte 18 is inverted: 0 gives RainStatus 1, and 1 gives 0.
    r.RainStatus = static_cast<Byte>(1 - dry);
    r.PowerVolts = static_cast<Single>(RawToPowerVolts(p.le16(2)));
    r.DeltaTempDeg = r.ValueSkyDeg - r.ValueTempDeg;
}

bool ApplyWindReply(PayloadBytes payload, TcapteursInfos &r) {
    const PayloadReader p(payload);
    // Bytes 1..2 equal to the marker mean no digital anemometer. The speed and direction bytes are
    // then not read.
    r.ValidWindGUST = p.le16(1) != NoDigitalAnemometer;
    if (!r.ValidWindGUST)
        return false;
    r.WindSpeedMax_ms = static_cast<Single>(TenthToValue(p.le16(12)));
    r.DirSpeedMax_deg = static_cast<Single>(WindIndexToDeg(p.at(11)));
    return true;
}

void ApplyAnalogWindReply(PayloadBytes payload, TcapteursInfos &r) {
    const PayloadReader p(payload);
    // AnalogWindSpeed writes the speed and reports whether the loop reading is usable.
    if (AnalogWindSpeed(p.le16(0), r.WindSpeedMax_ms)) {
        r.ValidWindGUST = true;
        // Reset before AnalogWindDir so no earlier direction is carried over.
        r.DirSpeedMax_deg = 0;
        AnalogWindDir(p.le16(2), r.DirSpeedMax_deg);
    } else {
        r.ValidWindGUST = false;
        r.DirSpeedMax_deg = -1;
        r.WindSpeedMax_ms = -1;
    }
}

void ApplyStatesReply(PayloadBytes payload, TcapteursInfos &r, TSetupInfos_Hardware &hw) {
    const PayloadReader p(payload);
    r.PowerRainDet = p.at(3);
    auto set = [&p](TT_Bool &state, std::size_t index) {
        state.Valid = true;
        // Only a byte equal to 1 reads as true; any other value reads as false.
        state.Value = p.at(index) == 1;
    };
    set(hw.DefrostEnabled, 15);
    set(hw.RainCleanEnabled, 14);
    set(hw.RainStatus, 13);
    set(hw.RoofSwitchActive, 16);
}

LightCounterReply DecodeLightReply(PayloadBytes payload) {
    const PayloadReader p(payload);
    LightCounterReply reply;
    reply.counter = p.be32(0);
    // Gain is byte 5 and divider byte 4, after the big-endian counter in bytes 0..3.
    reply.gain = p.at(5);
    reply.divider = p.at(4);
    return reply;
}

MemoryState DecodeMemoryState(PayloadBytes payload) {
    const PayloadReader p(payload);
    MemoryState state;
    state.pointer = p.be24(2);
    state.interval = p.le16(6);
    // Offsets match ApplyVersionState: pointer in big-endian bytes 2..4, passes at 5, interval
    // little-endian at 6..7.
    state.passes = p.at(5);
    return state;
}

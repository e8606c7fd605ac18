/*
 * Plans and decodes downloads of the head's fixed-size memory records. PlanDownload turns the
 * head's pointer and wrap count into record ranges. RecordsWrittenBetween compares two such
 * reports to find the records added in between. RecordRequest builds the read order for one record
 * number, and RecordBytesOf and DecodeMemoryRecord turn its reply into a measurement point. Record
 * numbers count from 1 in every function here.
 */
#include "sensorlink/MemoryRecord.h"

#include "model/InterfaceText.h"

#include "model/Conversions.h"
#include "model/Errors.h"
#include "sensorlink/PayloadReader.h"

#include <algorithm>
#include <string>

DownloadPlan PlanDownload(std::uint32_t pointer, std::uint32_t passes) {
    // The pointer comes from the head: a corrupted one must not hold the port for hours.
    if (pointer > EEPROMSize)
        throw Exception(
            TrText("Messages",
                   "Erreur de lecture des données EEPROM, pointeur mémoire invalide : ") +
            std::to_string(pointer));
    DownloadPlan plan;
    // Example: pointer 170 gives 10 records. A pointer of exactly EEPROMSize gives 7710, so the
    // older range below is skipped after a wrap.
    plan.nbRecords = pointer / EEPROMRecordSize;
    // Without a wrap, pointer 170 plans 1..10. Pointer 0 plans no range and a total of 0.
    if (passes == 0) {
        plan.total = plan.nbRecords;
        if (plan.nbRecords > 0)
            plan.ranges.push_back({1, plan.nbRecords});
        return plan;
    }
    // After any wrap, the whole memory is read oldest first. With passes 1 and pointer 170, the
    // ranges are 11..7710, then 1..10.
    plan.total = EEPROMMaxRecords;
    if (plan.nbRecords < EEPROMMaxRecords)
        plan.ranges.push_back({plan.nbRecords + 1, EEPROMMaxRecords});
    if (plan.nbRecords > 0)
        plan.ranges.push_back({1, plan.nbRecords});
    return plan;
}

std::optional<std::vector<RecordRange>> RecordsWrittenBetween(std::uint32_t pointerBefore,
                                                              std::uint32_t passesBefore,
                                                              std::uint32_t pointerAfter,
                                                              std::uint32_t passesAfter) {
    // Clamped so a pointer past the memory cannot produce a range beyond record 7710.
    const std::uint32_t before = std::min(pointerBefore / EEPROMRecordSize, EEPROMMaxRecords);
    const std::uint32_t after = std::min(pointerAfter / EEPROMRecordSize, EEPROMMaxRecords);
    std::vector<RecordRange> ranges;
    // Same wrap count: pointers 34 then 85 give records 3..5. Equal pointers give an empty list,
    // which differs from none.
    if (passesAfter == passesBefore) {
        if (after < before)
            return std::nullopt;
        if (after > before)
            ranges.push_back({before + 1, after});
        return ranges;
    }
    // Exactly one wrap is accepted, and only if the pointer has not passed its earlier place.
    // Before 7700 and after 3 give 7701..7710, then 1..3. Equal pointers give the whole memory.
    if (passesAfter != passesBefore + 1 || after > before)
        return std::nullopt;
    if (before < EEPROMMaxRecords)
        ranges.push_back({before + 1, EEPROMMaxRecords});
    if (after > 0)
        ranges.push_back({1, after});
    return ranges;
}

RecordBytes RecordBytesOf(PayloadBytes payload) {
    if (payload.size() < EEPROMRecordSize)
        throw ERangeError();
    RecordBytes record{};
    std::copy_n(payload.begin(), EEPROMRecordSize, record.begin());
    return record;
}

OrderBytes RecordRequest(std::uint32_t recordNumber) {
    // Record n starts at byte (n-1)*17. Record 3 is address 34, sent as 0x00, 0x00, 0x22.
    const std::uint32_t address = (recordNumber - 1) * EEPROMRecordSize;
    return {OrderCode::ReadRecord, static_cast<std::uint8_t>((address >> 16) & 0xFF),
            static_cast<std::uint8_t>((address >> 8) & 0xFF),
            static_cast<std::uint8_t>(address & 0xFF)};
}

Byte LightDividerOfCode(unsigned code) {
    static constexpr Byte dividers[4] = {1, 2, 10, 100};
    // Masking with 3 keeps any code inside the four entries.
    return dividers[code & 3];
}

Byte LightGainOfCode(unsigned code) {
    static constexpr Byte gains[4] = {1, 10, 100, 1};
    return gains[code & 3];
}

void DecodeMemoryRecord(PayloadBytes record, std::uint16_t intervalSeconds,
                        const TSetupInfos_Hardware &hw, TcapteursInfos &point) {
    const PayloadReader r(record);
    // Bytes 1, 2 and 3 share their top bits with other fields: rain flag, light divider and light
    // gain. They are masked off before the BCD date is decoded.
    const Byte r1 = r.at(1), r2 = r.at(2), r3 = r.at(3), r6 = r.at(6);
    point.DateSysteme =
        EncodeDateTime(2000 + BcdToByte(r.at(0)), BcdToByte(r1 & 0x7F), BcdToByte(r2 & 0x3F),
                       BcdToByte(r3 & 0x3F), BcdToByte(r.at(4)), BcdToByte(r.at(5)), 0);
    point.ValueTempDeg = static_cast<Single>(RawToAmbientTemp(r.le16(12)));
    point.Humidity = static_cast<Single>(RawToHumidity(r.le16(10), hw.RH_Correction));
    // Needs the humidity and temperature set just above, so it must stay after them.
    point.DewPoint = static_cast<Single>(DewPointCalc(point.Humidity, point.ValueTempDeg));
    point.ValueTempFceDeg = 0;
    point.ValueSkyVolts = static_cast<Single>(RawToVolts(r.le16(8)));
    point.ValueSkyDeg = static_cast<Single>(SkyVoltsToDeg(point.ValueSkyVolts));
    point.ValueCanVolts = 0;
    point.ValueCanDeg = 0;
    point.PowerVolts = 0;
    point.PowerRainDet = 0;
    // The top bit of byte 1 is inverted: 1 gives RainStatus 0, and 0 gives 1.
    point.RainStatus = static_cast<Byte>(1 - (r1 >> 7));
    point.DeltaTempDeg = point.ValueSkyDeg - point.ValueTempDeg;

    // Bit 6 of byte 6 marks a missing gust. The low nibble is the direction index, and bit 7 is
    // the ninth bit of the speed.
    point.ValidWindGUST = (r6 & 0x40) == 0;
    if (point.ValidWindGUST) {
        point.DirSpeedMax_deg = static_cast<Single>(WindIndexToDeg(r6 & 0x0F));
        // Example: byte 6 = 0x83 and byte 7 = 44 give 256 + 44 = 300, passed to TenthToValue.
        point.WindSpeedMax_ms =
            static_cast<Single>(TenthToValue(static_cast<Word>(256 * (r6 >> 7) + r.at(7))));
    } else {
        point.DirSpeedMax_deg = -1;
        point.WindSpeedMax_ms = -1;
    }

    const std::uint32_t counter = r.le24(14);
    // An all-ones 24-bit counter marks a record without a light value.
    point.ValidLight = counter != 0xFFFFFF;
    point.Lumex = 0;
    if (!point.ValidLight)
        return;
    if (intervalSeconds == 0) {
        // No rate without the time it was counted over: the record keeps its other values.
        point.ValidLight = false;
        return;
    }
    point.DividLight = LightDividerOfCode(r2 >> 6);
    point.GainLight = LightGainOfCode(r3 >> 6);
    // Example: counter 6000 over 60 s, divider 10, gain 100 gives 6000 / 60 * 10 / 100 = 10.
    const double rate =
        static_cast<double>(counter) / intervalSeconds * point.DividLight / point.GainLight;
    // LightLog10 receives the rate, the hardware light offset and the point's validity flag.
    point.Lumex = LightLog10(rate, hw.OffsetLevelLight, point.ValidLight);
}

bool SameMemoryRecord(const TcapteursInfos &a, const TcapteursInfos &b) {
    // The comparison rules are entirely SameHeadRecord's.
    return SameHeadRecord(a, b);
}

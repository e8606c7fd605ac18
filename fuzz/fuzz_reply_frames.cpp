// The head's side of the line, as bytes: the port object reads reply frames from them the way it
// reads the serial line, for one order after another, and each reply accepted is decoded by its
// order's decoder, then carried where a reading goes (light level, information file, weather
// line). The project's own exceptions are what bad replies must give; anything else is a finding.
//
// Input: for each exchange, the order's code (a byte that is no order code picks one by its
// value), then the bytes the head puts on the line for it.
#include "fuzz/FuzzCheck.h"

#include "model/Errors.h"
#include "model/InfoDataFile.h"
#include "model/Records.h"
#include "observatory/WeatherFile.h"
#include "sensorlink/ComObjRs232.h"
#include "sensorlink/LightLevel.h"
#include "sensorlink/MemoryRecord.h"
#include "sensorlink/OrderCodec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// A line whose incoming bytes are the fuzz input; a read that asks for more than is left gets
// what is left, as a read that times out does. Bytes come only to a read that waits for them:
// the head answers requests, nothing is in the line before one. Writes always go through.
class BytesLine final : public SerialLine {
public:
    BytesLine(const std::uint8_t *data, std::size_t size)
        : m_data(data)
        , m_size(size) {}
    void drainOutput(std::chrono::milliseconds) override {}
    std::size_t write(const std::uint8_t *, std::size_t size, std::chrono::milliseconds) override {
        return size;
    }
    std::size_t read(std::uint8_t *data, std::size_t size,
                     std::chrono::milliseconds timeout) override {
        if (timeout.count() == 0)
            return 0;
        const std::size_t n = std::min(size, m_size - m_at);
        if (n > 0)
            std::memcpy(data, m_data + m_at, n);
        m_at += n;
        return n;
    }
    int descriptor() const override { return -1; }
    bool exhausted() const { return m_at == m_size; }
    std::uint8_t takeByte() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// The orders whose replies are decoded, and one that only wants an acknowledgement.
constexpr std::uint8_t kOrders[] = {
    OrderCode::Version,    OrderCode::Gains,      OrderCode::Readings,
    OrderCode::Wind,       OrderCode::States,     OrderCode::Light,
    OrderCode::AnalogWind, OrderCode::ReadRecord, OrderCode::SetDate,
};

struct Decoded {
    TSetupInfos setup;
    TcapteursInfos reading;
    LightPrevious light;
    std::uint16_t interval = 60;
};

void decodeReply(std::uint8_t code, const TArrayByte &payload, Decoded &d) {
    switch (code) {
    case OrderCode::Version: {
        ApplyVersionText(payload, d.setup.SetupInfos_HW);
        ApplyVersionState(payload, d.setup);
        const MemoryState memory = DecodeMemoryState(payload);
        d.interval = memory.interval;
        const DownloadPlan plan = PlanDownload(memory.pointer, memory.passes);
        FUZZ_CHECK(plan.total <= EEPROMMaxRecords);
        return;
    }
    case OrderCode::Gains:
        ApplyGainsReply(payload, d.setup.SetupInfos_HW);
        return;
    case OrderCode::Readings:
        ApplyReadingsReply(payload, d.setup.SetupInfos_HW.RH_Correction, d.reading);
        return;
    case OrderCode::Wind:
        ApplyWindReply(payload, d.reading);
        return;
    case OrderCode::AnalogWind:
        ApplyAnalogWindReply(payload, d.reading);
        return;
    case OrderCode::States:
        ApplyStatesReply(payload, d.reading, d.setup.SetupInfos_HW);
        return;
    case OrderCode::Light: {
        const LightCounterReply reply = DecodeLightReply(payload);
        const LightLevelResult level = ComputeLightLevel(reply, 60.0, d.light, 0.0025);
        d.light = LightPrevious{reply.counter, reply.gain, reply.divider};
        if (level.valid)
            d.reading.Lumex = level.lumex;
        return;
    }
    case OrderCode::ReadRecord:
        DecodeMemoryRecord(payload, d.interval, d.setup.SetupInfos_HW, d.reading);
        return;
    default:
        return;
    }
}

// What observatory software receives from a reading: both must be made or refused cleanly.
void publish(const Decoded &d) {
    BuildInfoDataText(d.reading);
    const TClarityData clarity;
    const TClarityIIData clarityII;
    for (TFileVersionDataCS layout : {VavuvArezovI_File, VavuvArezovII_File}) {
        try {
            const std::string line =
                BuildVavuvArezovLine(d.reading, layout, d.reading.DateSysteme, clarity, clarityII);
            FUZZ_CHECK(line.size() == (layout == VavuvArezovI_File ? 67u : 112u));
        } catch (const Exception &) {
        }
    }
}

std::uint8_t orderOf(std::uint8_t byte) {
    for (std::uint8_t code : kOrders)
        if (code == byte)
            return code;
    return kOrders[byte % std::size(kOrders)];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    auto owned = std::make_unique<BytesLine>(data, size);
    BytesLine *line = owned.get();
    TComTimings timings;
    timings.LateReplyLimit = std::chrono::milliseconds(0);
    timings.LateReplyGuard = std::chrono::milliseconds(0);
    timings.ReplyAloneGuard = std::chrono::milliseconds(0);
    TComObjRs232 port(timings);
    port.OpenOnLine(1, std::move(owned));

    Decoded decoded;
    while (!line->exhausted()) {
        const std::uint8_t code = orderOf(line->takeByte());
        TArrayByte payload;
        try {
            port.SendOrder_ReceiveFeedBack({code}, payload);
        } catch (const Exception &) {
            continue;
        }
        // A reply accepted fits the reply buffer, and holds every byte its order reads.
        FUZZ_CHECK(payload.size() + 3 <= kReplyBufferSize);
        if (const auto used = ReplyPayloadUsed(code))
            FUZZ_CHECK(payload.size() >= *used);
        try {
            decodeReply(code, payload, decoded);
            publish(decoded);
        } catch (const Exception &) {
        }
    }
    return 0;
}

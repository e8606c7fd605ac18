#include "sensorlink/SensorOrders.h"

#include "model/Conversions.h"
#include "model/InfoDataFile.h"
#include "model/Locks.h"
#include "model/Log.h"
#include "model/ModelUtilities.h"
#include "model/NumberText.h"
#include "sensorlink/ComMessages.h"
#include "sensorlink/HeadClock.h"
#include "sensorlink/LightLevel.h"
#include "sensorlink/OrderCodec.h"
#include "sensorlink/Simulation.h"

#include <chrono>
#include <limits>
#include <mutex>

namespace {

const char *const kPhotodiodeLog = "Photodiode.log";

bool expertLog() {
    return SetupInfos.Log.VerboseLevel == LogExpert;
}

TArrayByte sendOrder(TOrderContext &context, const TArrayByte &order) {
    TArrayByte reply;
    context.Port().SendOrder_ReceiveFeedBack(order, reply);
    return reply;
}

// A potentiometer at 0 would be an infinite gain: the log line shows INF rather than failing.
double stage1Gain(std::int32_t pot) {
    if (pot <= 0 || pot > 255)
        return std::numeric_limits<double>::infinity();
    return PotToGainStage1(static_cast<Byte>(pot));
}

double stage2Gain(std::int32_t pot) {
    return PotToGainStage2(static_cast<Byte>(pot & 0xFF));
}

void logVersionDetails(const TSetupInfos &s) {
    const auto &hw = s.SetupInfos_HW;
    const auto &rc = s.RoofCloserCriterias;
    const double gain1 = stage1Gain(hw.Gain_stage1_IR.Value);
    const double gain2 = stage2Gain(hw.Gain_stage2_IR.Value);
    LogMessage(Format("Record time    = %d sec", hw.InterVal_Rec_EEPROM.Value));
    LogMessage(Format("EEPROM adress  = %d sec", hw.AdresseEEPROM.Value));
    LogMessage(Format("EEPROM loops   = %d ", hw.NbloopsData.Value));
    LogMessage(Format("Sec Since boot = %d ", hw.DateSinceBoot.Value));
    LogMessage("Heater disabled= " + BoolToText(hw.DisableHeater.Value));
    LogMessage("Alarm Enabled  = " + BoolToText(rc.Enabled.Value));
    LogMessage(Format("RH Alarm       = %d%% ", static_cast<int>(rc.RH.Value)));
    LogMessage(Format("Wind Alarm     = %d km/h", static_cast<int>(rc.Wind.Value)));
    LogMessage(Format("Sky Temp Alarm = %1.1f °C", rc.TempSky.Value));
    LogMessage("Light Alarm    = " + BoolToText(rc.Light.Value));
    LogMessage(Format("Gain stage 1   = %d -> %1.1fx ", hw.Gain_stage1_IR.Value, gain1));
    LogMessage(Format("Gain stage 2   = %d -> %1.1fx ", hw.Gain_stage2_IR.Value, gain2));
    LogMessage(Format("Gain overall   = %1.1fx ", gain1 * gain2));
}

// CS_Data is never held across an exchange: the window waits for it to copy the reading, and a
// slow head would freeze the window for as long as the head makes it wait.
void readVersion(TOrderContext &context) {
    LogMessage("Start getting VERSION DATA");
    const TArrayByte reply = sendOrder(context, {OrderCode::Version});
    std::string version;
    {
        std::lock_guard<std::mutex> data(CS_Data);
        ApplyVersionText(reply, SetupInfos.SetupInfos_HW);
        ApplyVersionState(reply, SetupInfos);
        version = SetupInfos.SetupInfos_HW.Version;
    }
    LogMessage("Version " + version);
    const TArrayByte gains = sendOrder(context, {OrderCode::Gains});
    TSetupInfos snapshot;
    {
        std::lock_guard<std::mutex> data(CS_Data);
        ApplyGainsReply(gains, SetupInfos.SetupInfos_HW);
        snapshot = SetupInfos;
    }
    if (expertLog())
        logVersionDetails(snapshot);
    // The version travels with the message: the window need not read the shared record.
    context.PostMessage(WM_COMVERSION, 0, 0, snapshot.SetupInfos_HW.Version);
    LogMessage("End getting VERSION DATA");
}

// Each reply is decoded into a copy and the copy published whole: a reply that fails to decode
// leaves the live reading as it was. Only order lists write the reading, one at a time (they
// hold the port), so the copy cannot miss another writer's values.
void readWeather(TOrderContext &context, HeadMemoryKeeper &memory) {
    TcapteursInfos reading;
    double rhCorrection = 0;
    {
        std::lock_guard<std::mutex> data(CS_Data);
        reading = CapteursInfos;
        rhCorrection = SetupInfos.SetupInfos_HW.RH_Correction;
    }
    auto publish = [&reading] {
        std::lock_guard<std::mutex> data(CS_Data);
        CapteursInfos = reading;
    };

    ApplyReadingsReply(sendOrder(context, {OrderCode::Readings}), rhCorrection, reading);
    publish();
    if (!ApplyWindReply(sendOrder(context, {OrderCode::Wind}), reading))
        ApplyAnalogWindReply(sendOrder(context, {OrderCode::AnalogWind}), reading);
    publish();

    const TArrayByte states = sendOrder(context, {OrderCode::States});
    {
        std::lock_guard<std::mutex> data(CS_Data);
        ApplyStatesReply(states, reading, SetupInfos.SetupInfos_HW);
        CapteursInfos = reading;
    }
    if (expertLog()) {
        LogMessage(Format("TempExt (°C)          = %2.2f", reading.ValueTempDeg));
        LogMessage(Format("TempRainSensor (°C)   = %1.2f", reading.ValueTempFceDeg));
        LogMessage(Format("TempDetectorIR (°C)   = %1.2f", reading.ValueCanDeg));
        LogMessage(Format("PowerDry (%%)          = %d", static_cast<int>(reading.PowerRainDet)));
        LogMessage(Format("PowerIn (V)           = %1.2f", reading.PowerVolts));
    }
    WriteInfoDataFile(reading);
    memory.NoteLiveReading(reading.DateSysteme);
}

void logLightDetails(const TcapteursInfos &r, const LightLevelResult &level) {
    WriteLogLine(kPhotodiodeLog, Format("Counter          = %d", r.LightValueAbs));
    WriteLogLine(kPhotodiodeLog, Format("GainLight        = %d", static_cast<int>(r.GainLight)));
    WriteLogLine(kPhotodiodeLog, Format("DividLight       = %d", static_cast<int>(r.DividLight)));
    WriteLogLine(kPhotodiodeLog, "Gain changed     = " + BoolToText(!level.comparable));
    WriteLogLine(kPhotodiodeLog, Format("Ticks Delta (raw)= %d", level.delta));
    if (!level.comparable) {
        WriteLogLine(kPhotodiodeLog, "Gain changed/negative data !\r\n");
        return;
    }
    WriteLogLine(kPhotodiodeLog, Format("Delta T (sec)    = %2.1f", level.seconds));
    WriteLogLine(kPhotodiodeLog, Format("Ticks/sec (raw)  = %1.3f", level.rate * 100));
    WriteLogLine(kPhotodiodeLog, Format("LumexLog         = %1.3f", level.lumex));
    WriteLogLine(kPhotodiodeLog, Format("Magnitude        = %1.2f", LightToMagnitude(level.lumex)));
    WriteLogLine(kPhotodiodeLog, "Data above Dark C= " + BoolToText(level.valid) + "\r\n");
}

void readLight(TOrderContext &context, const PcClock &clock) {
    // The counter's interval runs from reply to reply: timed when the reply came, not when the
    // link took it (it may first listen for bytes right after it).
    TArrayByte reply;
    PcTime at;
    context.Port().SendOrder_ReceiveFeedBack({OrderCode::Light}, reply, [&] { at = clock(); });
    const LightCounterReply reading = DecodeLightReply(reply);
    TcapteursInfos live;
    LightLevelResult level;
    {
        std::lock_guard<std::mutex> data(CS_Data);
        const LightPrevious previous{LightPrevCounter, LightPrevGain, LightPrevDivid};
        // Measured on the time since boot: a change of the PC's clock between two readings
        // (summer time, a time server) must not stretch, shrink or reverse the interval, and
        // the head's counter goes on while the PC sleeps, so the interval must count the sleep.
        const double seconds = LightPrevTick
                                   ? std::chrono::duration<double>(at.boot - *LightPrevTick).count()
                                   : (at.wall - LightPrevDate) * 86400.0;
        level = ComputeLightLevel(reading, seconds, previous,
                                  SetupInfos.SetupInfos_HW.OffsetLevelLight);
        CapteursInfos.LightValueAbs = reading.counter;
        CapteursInfos.GainLight = reading.gain;
        CapteursInfos.DividLight = reading.divider;
        CapteursInfos.ValidLight = level.valid;
        CapteursInfos.Lumex = level.lumex;
        LightDeltaCounter = level.deltaCounter;
        LightPrevDate = at.wall;
        LightPrevTick = at.boot;
        LightPrevCounter = reading.counter;
        LightPrevGain = reading.gain;
        LightPrevDivid = reading.divider;
        live = CapteursInfos;
    }
    if (expertLog())
        logLightDetails(live, level);
}

// Sets the head's clock, which resets its memory pointer: only the keeper of the memory calls
// it, when it may.
void sendClockOrder(TOrderContext &context) {
    LogMessage("Begin set date and reset EEPROM pointer");
    std::int32_t interval = 0;
    {
        std::lock_guard<std::mutex> data(CS_Data);
        interval = SetupInfos.SetupInfos_HW.InterVal_Rec_EEPROM.DefaultValue;
    }
    // Taken with the time sent: a later change of it means the head's clock must be set again.
    const int utcOffset = LocalUtcOffsetSeconds();
    sendOrder(context, SetDateRequest(Now(), interval));
    NoteHeadClockSet(utcOffset);
    {
        std::lock_guard<std::mutex> data(CS_Data);
        auto &hw = SetupInfos.SetupInfos_HW;
        // The head has just reset its memory pointer.
        hw.AdresseEEPROM.Value = 0;
        hw.AdresseEEPROM.Valid = true;
        hw.InterVal_Rec_EEPROM.Value = interval;
    }
    LogMessage(
        Format("Set PC Date & reset EEPROM pointer, recording EE intervall = %d sec", interval));
}

} // namespace

void SensorOrder::GetVersion(TOrderContext &context) {
    if (SimulationMode) {
        std::lock_guard<std::mutex> data(CS_Data);
        SetupInfos.SetupInfos_HW.Version = "1.11";
        SetupInfos.SetupInfos_HW.InterVal_Rec_EEPROM.Value = 3;
        return;
    }
    try {
        readVersion(context);
    } catch (...) {
        LogMessage("Getting VERSION DATA -> failed");
        throw;
    }
}

void SensorOrder::getSensorInfos(TOrderContext &context, HeadMemoryKeeper &memory) {
    if (SimulationMode) {
        TcapteursInfos reading;
        {
            // Under the lock like a real reading: the window copies the record meanwhile.
            std::lock_guard<std::mutex> data(CS_Data);
            SimulateWeatherReading(CapteursInfos, SimCounter, Now(), SimRandomDefault);
            reading = CapteursInfos;
        }
        WriteInfoDataFile(reading);
        ++SimCounter;
        return;
    }
    LogMessage("Start getting [Weather Data]");
    try {
        readWeather(context, memory);
    } catch (...) {
        LogMessage("End getting [Weather Data]");
        throw;
    }
    LogMessage("End getting [Weather Data]");
}

void SensorOrder::GetDate(TOrderContext &context) {
    if (SimulationMode) {
        std::lock_guard<std::mutex> data(CS_Data);
        SetupInfos.SetupInfos_HW.LastDateSyst.Value = Now();
        SetupInfos.SetupInfos_HW.LastDateSyst.Valid = true;
        return;
    }
    try {
        const TArrayByte reply = sendOrder(context, {OrderCode::Readings});
        const TDateTime clock = DecodeHeadClock(reply);
        {
            std::lock_guard<std::mutex> data(CS_Data);
            SetupInfos.SetupInfos_HW.LastDateSyst.Value = clock;
            SetupInfos.SetupInfos_HW.LastDateSyst.Valid = true;
        }
        LogMessage("Get System Date =" + DateToStr(clock) + " " + TimeToStr(clock));
    } catch (...) {
        std::lock_guard<std::mutex> data(CS_Data);
        SetupInfos.SetupInfos_HW.LastDateSyst.Valid = false;
        throw;
    }
}

void SensorOrder::SetDate(TOrderContext &context, HeadMemoryKeeper &memory) {
    if (SimulationMode)
        return;
    memory.ResetMemory([&context] { sendClockOrder(context); });
}

void SensorOrder::GetVersion_Wait(TOrderContext &context) {
    if (SimulationMode)
        return;
    constexpr int attempts = 10;
    for (int attempt = 1;; ++attempt) {
        LogMessage(Format("Version get_wait -> %d", attempt));
        try {
            sendOrder(context, {OrderCode::Version});
            LogMessage(Format("Version get_wait OK -> %d", attempt));
            return;
        } catch (...) {
            LogMessage(Format("Version get_wait FAILED -> %d, wait 10s ", attempt));
            if (attempt == attempts || !context.Pause(context.Timings().VersionWaitPause))
                throw;
        }
    }
}

void SensorOrder::GetLightLevel(TOrderContext &context, const PcClock &clock) {
    if (SimulationMode) {
        std::lock_guard<std::mutex> data(CS_Data);
        SimulateLightReading(CapteursInfos, SimCounter, SimRandomDefault);
        return;
    }
    LogMessage("Start getting [light Data]");
    try {
        readLight(context, clock);
    } catch (...) {
        LogMessage("End getting [Light Data]");
        throw;
    }
    LogMessage("End getting [Light Data]");
}

void SensorOrder::Setup(TOrderContext &context) {
    LogMessage("Start setup Order");
    TSetupInfos setup;
    {
        std::lock_guard<std::mutex> data(CS_Data);
        setup = SetupInfos;
    }
    sendOrder(context, SetupRequest(setup));
    LogMessage("End Setup order -> DisableHeater=" +
               BoolToText(setup.SetupInfos_HW.DisableHeater.DefaultValue));
}

void SensorOrder::RearmTrig(TOrderContext &context) {
    sendOrder(context, {OrderCode::RearmTrig});
}

void SensorOrder::SetIR(TOrderContext &context) {
    std::int32_t stage1 = 0, stage2 = 0;
    {
        std::lock_guard<std::mutex> data(CS_Data);
        stage1 = SetupInfos.SetupInfos_HW.Gain_stage1_IR.Value;
        stage2 = SetupInfos.SetupInfos_HW.Gain_stage2_IR.Value;
    }
    const TArrayByte request = SetIRRequest(stage1, stage2);
    const double gain1 = stage1Gain(stage1);
    const double gain2 = stage2Gain(stage2);
    LogMessage(Format("Set Gain stage 1   = %d -> %1.1fx ", stage1, gain1));
    LogMessage(Format("Set Gain stage 2   = %d -> %1.1fx ", stage2, gain2));
    LogMessage(Format("Set Gain overall   = %1.1fx ", gain1 * gain2));
    sendOrder(context, request);
}

void SensorOrder::CalibratePD(TOrderContext &context) {
    LogMessage("Start getting [light Data for calibration]");
    const TArrayByte reply = sendOrder(context, {OrderCode::Light});
    const LightCounterReply reading = DecodeLightReply(reply);
    TCalibrationPD &calibration = context.CalibrationPD();
    calibration.DateMes = Now();
    calibration.Counter = reading.counter;
    calibration.GainLight = reading.gain;
    calibration.DividLight = reading.divider;
    LogMessage("End getting [Light Data for Calibration]");
}

void TSensorOrders::Run(Tcommand order, TOrderContext &context) {
    try {
        runOrder(order, context);
    } catch (...) {
        // A reading missed or the head not heard: it records on meanwhile, and what it records
        // now is only in its memory until a download reads it.
        m_memory->MarkUnread();
        throw;
    }
}

void TSensorOrders::downloadLeavingTheReadingsGo(TOrderContext &context) {
    try {
        SensorOrder::DownLoadData(context, *m_memory);
    } catch (const std::exception &e) {
        if (context.Closing())
            throw; // the close or the sleep stops the list here
        // The records stay in the head, unread, and no clock order resets it until a download
        // has read them all: the readings need not wait for that.
        m_memory->DownloadFailed();
        LogMessage(std::string("EEPROM download failed, the records stay in the head -> ") +
                   e.what());
        context.PostMessage(WM_COMERROR, 0, 0, e.what());
    }
}

void TSensorOrders::runOrder(Tcommand order, TOrderContext &context) {
    switch (order) {
    case TCom_GetVersion:
        return SensorOrder::GetVersion(context);
    case TCom_getSensorInfos:
        return SensorOrder::getSensorInfos(context, *m_memory);
    case TCom_DownLoadData:
        return downloadLeavingTheReadingsGo(context);
    case TCom_GetDate:
        return SensorOrder::GetDate(context);
    case TCom_SetDate:
        return SensorOrder::SetDate(context, *m_memory);
    case TCom_GetVersion_Wait:
        return SensorOrder::GetVersion_Wait(context);
    case TCom_GetLightLevel:
        return SensorOrder::GetLightLevel(context, m_clock);
    case TCom_Setup:
        return SensorOrder::Setup(context);
    case TCom_RearmTrig:
        return SensorOrder::RearmTrig(context);
    case TCom_SetIR:
        return SensorOrder::SetIR(context);
    case TCom_CalibratePD:
        return SensorOrder::CalibratePD(context);
    }
}

namespace {
std::mutex g_installedLock;
std::shared_ptr<HeadMemoryKeeper> g_installedMemory;
} // namespace

void InstallSensorOrders() {
    auto memory = std::make_shared<HeadMemoryKeeper>();
    {
        std::lock_guard<std::mutex> guard(g_installedLock);
        g_installedMemory = memory;
    }
    SetOrderExecutor(std::make_shared<TSensorOrders>(std::move(memory)));
}

std::shared_ptr<HeadMemoryKeeper> InstalledHeadMemory() {
    std::lock_guard<std::mutex> guard(g_installedLock);
    if (!g_installedMemory)
        g_installedMemory = std::make_shared<HeadMemoryKeeper>();
    return g_installedMemory;
}

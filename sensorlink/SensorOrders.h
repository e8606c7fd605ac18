// The orders of an order list: what each sends to the sensor head, what it reads back and which
// shared records it writes, and the simulated readings of simulation mode.
#pragma once

#include "model/PcClock.h"
#include "sensorlink/ComThread.h"
#include "sensorlink/HeadMemoryKeeper.h"

#include <memory>
#include <utility>

// Each order runs in a communication thread holding CS_ComPort and raises to stop its list.
namespace SensorOrder {
void GetVersion(TOrderContext &context);
// Notes the reading's time with the keeper of the head's memory.
void getSensorInfos(TOrderContext &context, HeadMemoryKeeper &memory);
void GetDate(TOrderContext &context);
// Sent only when the keeper lets the head's memory be reset; otherwise left out.
void SetDate(TOrderContext &context, HeadMemoryKeeper &memory);
void GetVersion_Wait(TOrderContext &context);
// The reading's time stamp and interval are read on `clock`.
void GetLightLevel(TOrderContext &context, const PcClock &clock);
void Setup(TOrderContext &context);
void RearmTrig(TOrderContext &context);
void SetIR(TOrderContext &context);
void CalibratePD(TOrderContext &context);
// The memory download (MemoryDownload.cpp); raises when it could not read every record.
void DownLoadData(TOrderContext &context, HeadMemoryKeeper &memory);
} // namespace SensorOrder

// True while a memory download adds the head's records to the history (the data page's
// maintenance waits for it: the indexes it shows would move under it).
bool MemoryDownloadRunning();

// Runs every order of Tcommand. An order that fails marks the head's memory unread. A download
// that fails does not stop its list: the records stay in the head, the clock order after it is
// left out, and the readings go on.
class TSensorOrders final : public TOrderExecutor {
public:
    // `memory` is the keeper of the head's memory; the light order reads the PC's time on
    // `clock`.
    explicit TSensorOrders(std::shared_ptr<HeadMemoryKeeper> memory, PcClock clock = SystemPcTime)
        : m_memory(std::move(memory))
        , m_clock(std::move(clock)) {}
    void Run(Tcommand order, TOrderContext &context) override;

private:
    void runOrder(Tcommand order, TOrderContext &context);
    void downloadLeavingTheReadingsGo(TOrderContext &context);

    std::shared_ptr<HeadMemoryKeeper> m_memory;
    PcClock m_clock;
};

// Makes the sensor orders the executor of every order list, with a keeper of the head's memory
// that knows nothing yet, as at a program's start (module start-up).
void InstallSensorOrders();
// The keeper of the head's memory the installed orders use: the window plans its lists on it.
std::shared_ptr<HeadMemoryKeeper> InstalledHeadMemory();

// The orders of an order list: what each sends to the sensor head, what it reads back and which
// shared records it writes, and the simulated readings of simulation mode.
#pragma once

#include "model/PcClock.h"
#include "sensorlink/ComThread.h"

#include <memory>
#include <utility>

// Each order runs in a communication thread holding CS_ComPort and raises to stop its list.
namespace SensorOrder {
void GetVersion(TOrderContext &context);
void getSensorInfos(TOrderContext &context);
void GetDate(TOrderContext &context);
void SetDate(TOrderContext &context);
void GetVersion_Wait(TOrderContext &context);
// The reading's time stamp and interval are read on `clock`.
void GetLightLevel(TOrderContext &context, const PcClock &clock);
void Setup(TOrderContext &context);
void RearmTrig(TOrderContext &context);
void SetIR(TOrderContext &context);
void CalibratePD(TOrderContext &context);
// The memory download (MemoryDownload.cpp).
void DownLoadData(TOrderContext &context);
} // namespace SensorOrder

// True while a memory download adds the head's records to the history (the data page's
// maintenance waits for it: the indexes it shows would move under it).
bool MemoryDownloadRunning();

// Runs every order of Tcommand. An order that fails marks the head's memory unread.
class TSensorOrders final : public TOrderExecutor {
public:
    // The light order reads the PC's time on `clock`.
    explicit TSensorOrders(PcClock clock = SystemPcTime)
        : m_clock(std::move(clock)) {}
    void Run(Tcommand order, TOrderContext &context) override;

private:
    void runOrder(Tcommand order, TOrderContext &context);

    PcClock m_clock;
};

// Makes the sensor orders the executor of every order list (module start-up).
void InstallSensorOrders();

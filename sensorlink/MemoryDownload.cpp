// The memory download: every record stored by the head since its pointer was last reset.
#include "sensorlink/SensorOrders.h"

#include "model/DataFiles.h"
#include "model/Errors.h"
#include "model/Folders.h"
#include "model/Locks.h"
#include "model/Log.h"
#include "model/NumberText.h"
#include "sensorlink/ComMessages.h"
#include "sensorlink/MemoryRecord.h"

#include <chrono>
#include <mutex>
#include <set>
#include <string>

namespace {

const std::string kReadErrorText =
    "Erreur de lecture des données EEPROM, erreur de conversion, index : ";

constexpr int kRecordAttempts = 6;

// One record, with up to six attempts and a pause between them.
TArrayByte readRecord(TOrderContext &context, std::uint32_t n) {
    const TArrayByte request = RecordRequest(n);
    for (int tries = 0;;) {
        try {
            TArrayByte reply;
            context.Port().SendOrder_ReceiveFeedBackQuick(request, reply);
            return reply;
        } catch (const std::exception &e) {
            ++tries;
            LogMessage("EEPROM COM error #" + std::to_string(tries) +
                       " at index=" + std::to_string(n));
            const bool lastTry = tries >= kRecordAttempts;
            if (lastTry)
                LogMessage("EEPROM Read COM error -> Fatal");
            if (lastTry || !context.Pause(context.Timings().DownloadRetryPause))
                throw Exception(kReadErrorText + std::to_string(n) + " -> " + e.what());
        }
    }
}

class Download {
public:
    explicit Download(TOrderContext &context)
        : m_context(context) {}

    void run() {
        TArrayByte version;
        m_context.Port().SendOrder_ReceiveFeedBack({OrderCode::Version}, version);
        const MemoryState state = DecodeMemoryState(version);
        LogMessage("EEPROM nb records     = " + std::to_string(state.pointer / EEPROMRecordSize));
        LogMessage("EEPROM rec int. (sec) = " + std::to_string(state.interval));
        LogMessage("EEPROM overflowpasses = " + std::to_string(state.passes));
        LogMessage("EEPROM PointerAddr    = " + std::to_string(state.pointer));
        const DownloadPlan plan = PlanDownload(state.pointer, state.passes);
        m_interval = state.interval;
        m_total = plan.total;
        {
            std::lock_guard<std::mutex> data(CS_Data);
            EEPROMNbRecords = plan.nbRecords;
            m_point = CapteursInfos;
            m_hardware = SetupInfos.SetupInfos_HW;
        }
        if (plan.total == 0)
            return;

        const auto start = std::chrono::steady_clock::now();
        for (const RecordRange &range : plan.ranges)
            for (std::uint32_t n = range.first; n <= range.last; ++n) {
                if (m_context.Closing())
                    return stopForClosing(n);
                store(n, readRecord(m_context, n));
            }

        saveMonths();
        m_context.PostMessage(WM_COMPROGRESS, m_total, m_total);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds > 0)
            LogMessage(Format("%d/%d Read, Time to read EEPROM : %1.2f sec, record per sec : %2.1f",
                              m_count, m_total, seconds, m_total / seconds));
    }

private:
    // Each month the downloaded points fall in, merged with its file when memory does not hold
    // the month whole: a download across a month's end (or from a head whose clock is off)
    // loses nothing, and no empty month in between is written.
    void saveMonths() {
        for (const auto &[year, month] : m_months)
            SaveDataFiles(DataPath, 1, DataStation, LastDate{EncodeDate(year, month, 1)});
    }

    void store(std::uint32_t n, const TArrayByte &record) {
        TcapteursInfos point = m_point;
        try {
            DecodeMemoryRecord(record, m_interval, m_hardware, point);
        } catch (const std::exception &e) {
            LogMessage("EEPROM read error (not a COM error) at index [=" + std::to_string(n) +
                       "] -> " + e.what());
            throw Exception(kReadErrorText + std::to_string(n) + " -> " + e.what());
        }
        m_point = point;
        {
            std::lock_guard<std::mutex> data(CS_Data);
            CapteursInfos = point;
        }
        {
            // The window reads the history meanwhile: it only ever grows under its lock.
            std::lock_guard<std::mutex> history(DataStation.Lock);
            AppendToHistory(DataStation.Points, point);
        }
        const DateParts day = DecodeDate(point.DateSysteme);
        m_months.insert({day.year, day.month});
        ++m_count;
        if (m_count % 10 == 0)
            m_context.PostMessage(WM_COMPROGRESS, m_count, m_total);
        if (m_count % 100 == 0)
            LogMessage("100 more datas read successfuly");
    }

    // Shutdown asked the list to stop: keep what was read, then stop the list.
    void stopForClosing(std::uint32_t n) {
        if (m_count > 0)
            saveMonths();
        throw Exception("Lecture des données EEPROM interrompue, index : " + std::to_string(n));
    }

    TOrderContext &m_context;
    TcapteursInfos m_point;
    TSetupInfos_Hardware m_hardware;
    std::uint16_t m_interval = 0;
    std::uint32_t m_total = 0;
    std::uint32_t m_count = 0;
    std::set<std::pair<int, int>> m_months; // (year, month) of the points read
};

} // namespace

void SensorOrder::DownLoadData(TOrderContext &context) {
    if (SimulationMode)
        return;
    LogMessage("Start get EEPROM Datas");
    try {
        Download(context).run();
    } catch (...) {
        LogMessage("End retrieving EEPROM Datas");
        throw;
    }
    LogMessage("End retrieving EEPROM Datas");
}

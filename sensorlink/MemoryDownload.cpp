// The memory download: every record stored by the head since its pointer was last reset.

#include "model/InterfaceText.h"
#include "sensorlink/SensorOrders.h"

#include "model/DataFiles.h"
#include "model/Errors.h"
#include "model/Folders.h"
#include "model/HistoryOrder.h"
#include "model/Locks.h"
#include "model/Log.h"
#include "model/NumberText.h"
#include "sensorlink/ComMessages.h"
#include "sensorlink/HeadMemory.h"
#include "sensorlink/MemoryRecord.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace {

std::string readErrorText() {
    return TrText("Messages",
                  "Erreur de lecture des données EEPROM, erreur de conversion, index : ");
}

constexpr int kRecordAttempts = 6;
// Points read join the history this many at a time: each merge may move the newer part of the
// history, so it is not done for every record.
constexpr std::size_t kMergeEvery = 100;

// Shutdown or sleep asked the list to stop: record n and the ones after it stay in the head.
[[noreturn]] void stopBefore(std::uint32_t n) {
    throw Exception(TrText("Messages", "Lecture des données EEPROM interrompue, index : ") +
                    std::to_string(n));
}

std::atomic<int> g_downloadsRunning{0};

// Counts a download from its first exchange to its end, whichever way it ends.
class RunningDownload {
public:
    RunningDownload() { ++g_downloadsRunning; }
    ~RunningDownload() { --g_downloadsRunning; }
    RunningDownload(const RunningDownload &) = delete;
    RunningDownload &operator=(const RunningDownload &) = delete;
};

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
            if (tries >= kRecordAttempts) {
                LogMessage("EEPROM Read COM error -> Fatal");
                throw Exception(readErrorText() + std::to_string(n) + " -> " + e.what());
            }
            // A pause cut short by a close or a sleep is a stop, not a read error.
            if (!context.Pause(context.Timings().DownloadRetryPause))
                stopBefore(n);
        }
    }
}

class Download {
public:
    explicit Download(TOrderContext &context)
        : m_context(context) {}

    void run() {
        MarkHeadMemoryUnread();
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
        if (plan.total == 0) {
            MarkHeadMemoryRead();
            return;
        }

        const auto start = std::chrono::steady_clock::now();
        try {
            for (const RecordRange &range : plan.ranges)
                for (std::uint32_t n = range.first; n <= range.last; ++n) {
                    if (m_context.Closing())
                        stopBefore(n);
                    store(n, readRecord(m_context, n));
                }
        } catch (...) {
            // Stopped or failed: what was read is kept all the same. The head keeps its pointer
            // (no clock is set after this), so the next download reads these records again and
            // the history drops the copies.
            keepWhatWasRead();
            throw;
        }
        saveWhatWasRead();
        MarkHeadMemoryRead();
        m_context.PostMessage(WM_COMPROGRESS, m_total, m_total);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds > 0)
            LogMessage(Format("%d/%d Read, Time to read EEPROM : %1.2f sec, record per sec : %2.1f",
                              m_count, m_total, seconds, m_total / seconds));
    }

private:
    void mergeIntoHistory() {
        const std::span<const TcapteursInfos> pending =
            std::span<const TcapteursInfos>(m_read).subspan(m_merged);
        MergeIntoHistory(DataStation, pending);
        m_merged = m_read.size();
    }

    // Every point read joins the history, which marks its month not saved yet; the save then
    // writes every such month (merged with its file unless the history holds it whole).
    void saveWhatWasRead() {
        mergeIntoHistory();
        if (m_read.empty())
            return;
        SaveDataFiles(DataPath, 0, DataStation);
    }

    // The same on the way out of a stop or a failure, whose own message must reach the list.
    void keepWhatWasRead() {
        try {
            saveWhatWasRead();
        } catch (const std::exception &e) {
            LogMessage(std::string("EEPROM datas read not saved -> ") + e.what());
        }
    }

    void store(std::uint32_t n, const TArrayByte &record) {
        TcapteursInfos point = m_point;
        try {
            DecodeMemoryRecord(record, m_interval, m_hardware, point);
        } catch (const std::exception &e) {
            LogMessage("EEPROM read error (not a COM error) at index [=" + std::to_string(n) +
                       "] -> " + e.what());
            throw Exception(readErrorText() + std::to_string(n) + " -> " + e.what());
        }
        m_point = point;
        {
            std::lock_guard<std::mutex> data(CS_Data);
            CapteursInfos = point;
        }
        m_read.push_back(point);
        ++m_count;
        if (m_read.size() - m_merged >= kMergeEvery)
            mergeIntoHistory();
        if (m_count % 10 == 0)
            m_context.PostMessage(WM_COMPROGRESS, m_count, m_total);
        if (m_count % 100 == 0)
            LogMessage("100 more datas read successfuly");
    }

    TOrderContext &m_context;
    TcapteursInfos m_point;
    TSetupInfos_Hardware m_hardware;
    std::uint16_t m_interval = 0;
    std::uint32_t m_total = 0;
    std::uint32_t m_count = 0;
    std::vector<TcapteursInfos> m_read; // every point read, in the order read
    std::size_t m_merged = 0;           // of which the first ones are in the history
};

} // namespace

bool MemoryDownloadRunning() {
    return g_downloadsRunning.load() > 0;
}

void SensorOrder::DownLoadData(TOrderContext &context) {
    if (SimulationMode) {
        MarkHeadMemoryRead(); // no head: nothing is ever stored for later
        return;
    }
    LogMessage("Start get EEPROM Datas");
    const RunningDownload running;
    try {
        Download(context).run();
    } catch (...) {
        LogMessage("End retrieving EEPROM Datas");
        throw;
    }
    LogMessage("End retrieving EEPROM Datas");
}

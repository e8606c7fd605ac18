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
#include "sensorlink/HeadMemoryKeeper.h"
#include "sensorlink/MemoryRecord.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

std::string readErrorText() {
    return TrText("Messages", "Erreur de lecture des données EEPROM, index : ");
}

constexpr int kRecordAttempts = 6;
// Times a download asks the head again for records it wrote while it was being read.
constexpr int kCatchUpRounds = 10;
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
    Download(TOrderContext &context, HeadMemoryKeeper &memory)
        : m_context(context)
        , m_memory(memory) {}

    void run() {
        m_coveredUntil = m_memory.DownloadStarts();
        MemoryState state = readState();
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
            m_memory.DownloadEnded({});
            return;
        }

        const auto start = std::chrono::steady_clock::now();
        m_memory.DownloadReadsRecords();
        try {
            readRanges(plan.ranges);
            readRecordsWrittenMeanwhile(state);
        } catch (...) {
            // Stopped or failed: what was read is kept all the same. The head keeps its pointer
            // (no clock is set after this), so the next download reads these records again and
            // stores each of them once (storedBefore).
            keepWhatWasRead();
            throw;
        }
        saveWhatWasRead();
        m_memory.DownloadEnded(m_records);
        m_context.PostMessage(WM_COMPROGRESS, m_total, m_total);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds > 0)
            LogMessage(Format("%d/%d Read, Time to read EEPROM : %1.2f sec, record per sec : %2.1f",
                              m_count, m_total, seconds, m_total / seconds));
    }

private:
    MemoryState readState() {
        TArrayByte version;
        m_context.Port().SendOrder_ReceiveFeedBack({OrderCode::Version}, version);
        return DecodeMemoryState(version);
    }

    void readRanges(const std::vector<RecordRange> &ranges) {
        for (const RecordRange &range : ranges)
            for (std::uint32_t n = range.first; n <= range.last; ++n) {
                if (m_context.Closing())
                    stopBefore(n);
                store(n, readRecord(m_context, n));
            }
    }

    // The head records on while a download reads it, with no reading of the monitor to cover
    // that time, and the clock order that follows would erase those records: they are read too,
    // until the head has written none since its pointer was last asked.
    void readRecordsWrittenMeanwhile(MemoryState before) {
        for (int round = 0; round < kCatchUpRounds; ++round) {
            const MemoryState now = readState();
            const auto written =
                RecordsWrittenBetween(before.pointer, before.passes, now.pointer, now.passes);
            if (!written) {
                LogMessage("EEPROM pointer moved from " + std::to_string(before.pointer) + " to " +
                           std::to_string(now.pointer) + " during the download");
                return;
            }
            if (written->empty())
                return;
            std::uint32_t added = 0;
            for (const RecordRange &range : *written)
                added += range.last - range.first + 1;
            LogMessage("EEPROM records written during the download = " + std::to_string(added));
            m_total += added;
            {
                std::lock_guard<std::mutex> data(CS_Data);
                EEPROMNbRecords = std::min(now.pointer / EEPROMRecordSize, EEPROMMaxRecords);
            }
            readRanges(*written);
            before = now;
        }
    }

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
        if (m_readAgain > 0)
            LogMessage("EEPROM records stored before = " + std::to_string(m_readAgain));
        if (m_covered > 0)
            LogMessage("EEPROM records of a time the live readings cover = " +
                       std::to_string(m_covered));
        if (m_skipped > 0)
            LogMessage("EEPROM records that could not be decoded, skipped = " +
                       std::to_string(m_skipped));
        if (m_read.empty())
            return;
        SaveDataFilesOrLeaveToNextSave(DataPath, 0, DataStation);
    }

    // The same on the way out of a stop or a failure, whose own message must reach the list.
    void keepWhatWasRead() {
        try {
            saveWhatWasRead();
        } catch (const std::exception &e) {
            LogMessage(std::string("EEPROM datas read not saved -> ") + e.what());
        }
    }

    void store(std::uint32_t n, const TArrayByte &reply) {
        TcapteursInfos point = m_point;
        RecordBytes record{};
        try {
            DecodeMemoryRecord(reply, m_interval, m_hardware, point);
            record = RecordBytesOf(reply);
        } catch (const std::exception &e) {
            // One damaged slot (never written, or written half) must not stop the download: the
            // records after it would stay unread, and the head unreset, until its memory wraps.
            const TArrayByte bytes(reply.begin(),
                                   reply.begin() +
                                       std::min<std::size_t>(reply.size(), EEPROMRecordSize));
            LogMessage("EEPROM record at index " + std::to_string(n) + " cannot be decoded <" +
                       HexBytes(bytes) + "> -> " + e.what() + " : skipped");
            ++m_skipped;
            countOne();
            return;
        }
        m_point = point;
        {
            std::lock_guard<std::mutex> data(CS_Data);
            CapteursInfos = point;
        }
        m_records.push_back(record);
        if (m_coveredUntil && point.DateSysteme <= *m_coveredUntil) {
            // Made while the monitor was taking readings: the history has that time already.
            ++m_covered;
        } else {
            // A record stored before joins as the point stored then: the history and the file
            // take it as the exact copy it is, and keep it once.
            const std::optional<TcapteursInfos> before = storedBefore(record, point);
            m_readAgain += before ? 1 : 0;
            m_read.push_back(before.value_or(point));
            m_memory.NoteRecordStored(record, m_read.back());
            if (m_read.size() - m_merged >= kMergeEvery)
                mergeIntoHistory();
        }
        countOne();
    }

    void countOne() {
        ++m_count;
        if (m_count % 10 == 0)
            m_context.PostMessage(WM_COMPROGRESS, m_count, m_total);
        if (m_count % 100 == 0)
            LogMessage("100 more datas read successfuly");
    }

    // A record is decoded with the live reading and the settings of the moment, so one read
    // again (after a download that failed or was stopped) can differ from the point stored for
    // it before, when a light poll or a new humidity correction came between: this program knows
    // the records it read by their bytes. A record an earlier run stored is known by its point,
    // in the history or in its month's file when the history does not hold the month, decoded
    // the same way (with other settings then, it is stored again: a second point, never a lost
    // one).
    std::optional<TcapteursInfos> storedBefore(const RecordBytes &record,
                                               const TcapteursInfos &point) {
        if (std::optional<TcapteursInfos> known = m_memory.PointStoredForRecord(record))
            return known;
        const DateParts day = DecodeDate(point.DateSysteme);
        const std::string file = DataFileName(DataPath, day.year, day.month);
        {
            std::lock_guard<std::mutex> lock(DataStation.Lock);
            if (const TcapteursInfos *found = sameRecordIn(DataStation.Points, point))
                return *found;
            // A month the history holds whole has nothing more in its file.
            if (MonthHeldWhole(DataStation, DataPath, day.year, day.month))
                return std::nullopt;
        }
        if (const TcapteursInfos *found = sameRecordIn(monthFile(file), point))
            return *found;
        return std::nullopt;
    }

    // Among points in time order.
    static const TcapteursInfos *sameRecordIn(const std::vector<TcapteursInfos> &points,
                                              const TcapteursInfos &point) {
        const auto [from, to] = std::equal_range(points.begin(), points.end(), point, EarlierPoint);
        const auto found = std::find_if(
            from, to, [&point](const TcapteursInfos &p) { return SameMemoryRecord(point, p); });
        return found != to ? &*found : nullptr;
    }

    // The points of a month's file as this download first found it, in time order; none when
    // there is no file or it cannot be read (the save says why).
    const std::vector<TcapteursInfos> &monthFile(const std::string &name) {
        const auto [file, first] = m_files.try_emplace(name);
        if (first) {
            try {
                if (std::filesystem::exists(name))
                    file->second = ReadDataFile(name);
            } catch (const std::exception &e) {
                LogMessage(name + " not searched for records stored before -> " + e.what());
            }
            SortByTime(file->second);
        }
        return file->second;
    }

    TOrderContext &m_context;
    HeadMemoryKeeper &m_memory;
    TcapteursInfos m_point;
    TSetupInfos_Hardware m_hardware;
    std::uint16_t m_interval = 0;
    std::uint32_t m_total = 0;
    std::uint32_t m_count = 0;
    std::vector<TcapteursInfos> m_read; // every point read, in the order read
    std::size_t m_merged = 0;           // of which the first ones are in the history
    std::uint32_t m_readAgain = 0;      // records found stored before
    std::uint32_t m_covered = 0;        // records of a time the live readings cover
    std::uint32_t m_skipped = 0;        // records that could not be decoded
    std::optional<TDateTime> m_coveredUntil;
    std::vector<RecordBytes> m_records;                         // every record read
    std::map<std::string, std::vector<TcapteursInfos>> m_files; // by file name
};

} // namespace

bool MemoryDownloadRunning() {
    return g_downloadsRunning.load() > 0;
}

void SensorOrder::DownLoadData(TOrderContext &context, HeadMemoryKeeper &memory) {
    if (SimulationMode) {
        memory.DownloadEnded({}); // no head: nothing is ever stored for later
        return;
    }
    LogMessage("Start get EEPROM Datas");
    const RunningDownload running;
    try {
        Download(context, memory).run();
    } catch (...) {
        LogMessage("End retrieving EEPROM Datas");
        throw;
    }
    LogMessage("End retrieving EEPROM Datas");
}

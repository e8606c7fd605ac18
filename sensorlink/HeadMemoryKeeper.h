// The one keeper of the head's memory: which of its records this monitor has read, which it has
// stored, up to when the live readings cover what the head recorded, and the rule that guards
// the memory. Setting the head's clock resets its memory pointer and gives up every record it
// holds, so the clock order goes out only through ResetMemory(), which sends it only when every
// record made since the last reset has been read and every point of the history is on disk.
// Otherwise the head stays the backup: the order is left out and tried at the next chance.
#pragma once

#include "model/DateTime.h"
#include "model/Records.h"
#include "sensorlink/MemoryRecord.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class HeadMemoryKeeper {
public:
    // Saves the history; returns why some of its points are still not on disk, empty when
    // every one is.
    using SaveHistory = std::function<std::string()>;
    // The usual save: every month holding points not yet in its file, into the data folder.
    static std::string SaveHistoryToDataFiles();

    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // `now` times the downloads that fail.
    explicit HeadMemoryKeeper(SaveHistory save = SaveHistoryToDataFiles, Now now = Clock::now);
    HeadMemoryKeeper(const HeadMemoryKeeper &) = delete;
    HeadMemoryKeeper &operator=(const HeadMemoryKeeper &) = delete;

    // What order lists are planned on.
    // True from the start, from a sleep and from any failed order (the head records on while
    // nobody reads it) until a download has read every record.
    bool HoldsUnreadRecords() const;
    // Every record is read, but the clock order that should reset the memory was left out.
    bool ResetOwed() const;
    // Whether the weather poll starting now tries that clock order again: owed, and the history
    // saved whole since it was left out (a month that cannot be written is not tried at every
    // poll, the periodic save tries it).
    bool RetryResetAtThisWeatherPoll() const;
    // Whether the weather poll starting now downloads: records are unread, and no download
    // failed lately. After a failed download the weather polls are the readings' alone for as
    // long as it made them wait, twice that after a second failure in a row, and so on up to
    // kLongestWaitForDownload: a head whose memory cannot be read still gives its readings.
    bool DownloadAtThisWeatherPoll();
    static constexpr std::chrono::minutes kLongestWaitForDownload{15};

    // What happened.
    // The head records on with nobody reading it: what it records now is unread. Marked again
    // while unread, the earlier mark holds.
    void MarkUnread();
    // A weather reading taken from the head, stamped by the head's own clock.
    void NoteLiveReading(TDateTime headTime);
    // A save wrote every month that held points not on disk.
    void NoteHistorySaved();

    // The download, in the communication thread.
    // Marks the memory unread until DownloadEnded; returns the head's time up to which the live
    // readings cover what it recorded (a record stamped later is unread), none when no record
    // is covered.
    std::optional<TDateTime> DownloadStarts();
    // The point stored for a record with these very bytes read since the memory was last reset.
    std::optional<TcapteursInfos> PointStoredForRecord(const RecordBytes &record) const;
    void NoteRecordStored(const RecordBytes &record, const TcapteursInfos &point);
    // The download read every record of the memory (recordsRead, those it could decode): the
    // ones it did not read are no longer there.
    void DownloadEnded(const std::vector<RecordBytes> &recordsRead);
    // It asks the head for its records now: the head answered for its pointer.
    void DownloadReadsRecords();
    // It stopped before the end: what was not read stays unread. Only a download that failed at
    // the records (a head that answers, a memory that does not) leaves the next polls to the
    // readings: when the head answers nothing, the readings fail all the same.
    void DownloadFailed();

    // The clock order, in the communication thread that sends it. Saves the history, then calls
    // sendClockOrder only when the memory may be reset; otherwise logs why (once while the
    // reason stays the same) and returns false. What sendClockOrder raises goes to the caller,
    // the memory then counted unread (the head may or may not have reset it).
    bool ResetMemory(const std::function<void()> &sendClockOrder);

private:
    void leaveOut(const std::string &why);

    SaveHistory m_save;
    Now m_now;
    mutable std::mutex m_lock;
    bool m_unread = true;
    bool m_resetOwed = false;
    bool m_savedSinceLeftOut = false;
    std::optional<TDateTime> m_lastLive;     // since the clock was last set
    std::optional<TDateTime> m_coveredUntil; // while unread
    std::map<RecordBytes, TcapteursInfos> m_stored;
    int m_failedDownloads = 0;                           // in a row
    std::optional<Clock::time_point> m_recordsAskedFrom; // of the download running
    std::optional<Clock::time_point> m_noDownloadBefore;
    std::string m_lastLeftOut; // why the last clock order was left out
};

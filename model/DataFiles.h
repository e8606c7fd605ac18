// The history on disk: one binary file per calendar month, rewritten atomically, merged with
// the file for any month memory does not hold whole, and the one-time conversion of "Data.bin".
#pragma once

#include "model/DataRecordCodec.h"
#include "model/DateTime.h"
#include "model/Errors.h"
#include "model/Records.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Dates passed by role, so the first and the last point cannot be swapped by mistake:
// MonthsSpanned(FirstDate{first}, LastDate{last}).
struct FirstDate {
    explicit FirstDate(TDateTime value)
        : Value(value) {}
    TDateTime Value;
};
struct LastDate {
    explicit LastDate(TDateTime value)
        : Value(value) {}
    TDateTime Value;
};

// The most points one month's file can hold: in the longest month (31 days and the hour repeated
// when the clocks go back), one record of the head a second (its shortest recording interval)
// and one reading at every weather poll (20 s, every poll stored). A larger file is damaged:
// no more than this is read of it.
constexpr std::size_t kLongestMonthSeconds = 31 * 86400 + 3600;
constexpr std::size_t kMaxMonthFilePoints = kLongestMonthSeconds + kLongestMonthSeconds / 20;
constexpr std::size_t kMaxMonthFileBytes =
    kDataFileHeaderSize + kDataRecordSize * kMaxMonthFilePoints;

// Some months could not be written (nor read, nor set aside); every other month was. Each one
// stays marked, so the next save tries it again.
class EMonthsNotSaved : public EInOutError {
public:
    struct Month {
        Month(std::string fileName, std::string reason)
            : FileName(std::move(fileName))
            , Reason(std::move(reason)) {}
        std::string FileName;
        std::string Reason; // names the file, and where its points went instead
        // The last save before the history goes: the file beside it its points went to, or how
        // many of its points in memory no file could take.
        std::string KeptIn;
        std::size_t PointsNotKept = 0;
    };
    explicit EMonthsNotSaved(std::vector<Month> months);
    const std::vector<Month> &Months() const { return m_months; }
    // Of every month, the points no file could take.
    std::size_t PointsNotKept() const;

private:
    std::vector<Month> m_months;
};

// What a close that cannot write a month's file adds to its name for the file it keeps the
// month's points in instead (then 1, 2... after it when the name is taken).
inline constexpr const char *kPendingSuffix = ".pending";

// Dir + "2024_03.bin" (Dir gets its "/" when it has none).
std::string DataFileName(const std::string &Dir, int year, int month);

// (year of Last - year of First) x 12 + month of Last - month of First + 1: 1 for two dates of
// one month, 0 when Last lies in the month before First; below that an ERangeError.
Cardinal MonthsSpanned(FirstDate First, LastDate Last);

// Records of 17 bytes below the head's memory pointer.
Cardinal EepromRecordCount(Cardinal Address);

// Removes the fewest points that keep the history in time order (equal times both stay), so one
// point with a wrong date never takes the rest of the history with it; points without a usable
// date go too. Logs each one; returns how many were removed.
Cardinal CheckChronology(TTDataStation &Data);

// Rewrites the monthly files of the NbMonths months up to the current one (none for 0) and of
// every month holding points not saved yet, whatever the clock says, from the points of Data,
// grouped by year and month wherever they lie in the history. A month whose file Data holds
// whole is written from memory (deletions persist, an emptied month is written with no point),
// unless neither its points nor its file changed since they were last written or read; any
// other month is merged with its file first (in time order, exact duplicates dropped), and a
// point of another month found in that file goes to its own month's file, leaving this one once
// it is there. A head record read again while its month could not be searched (decoded with other
// live values, see SameHeadRecord) is not written beside the file's own. Each file is copied to
// ".back", then replaced atomically. Each month is saved on its own, the newest first: one whose
// file cannot be read, set aside or written stays marked for the next save (also when all its
// points were thought in its file) and keeps no other month from being written; EMonthsNotSaved
// names those afterwards. Takes CS_DataFiles, then Data.Lock only to take its points.
void SaveDataFiles(const std::string &Dir, Cardinal NbMonths, TTDataStation &Data);
// The same with the newest month given: the months up to that of NewestMonth (the conversion of
// "Data.bin": SaveDataFiles(dir, MonthsSpanned(FirstDate{first}, LastDate{last}), Data,
// LastDate{last})).
void SaveDataFiles(const std::string &Dir, Cardinal NbMonths, TTDataStation &Data,
                   LastDate NewestMonth);
// The same for a save nobody waits on (the end of a memory download): the months that could not
// be written are logged and stay marked, the next save tries them again and reports them. False
// when there were any.
bool SaveDataFilesOrLeaveToNextSave(const std::string &Dir, Cardinal NbMonths, TTDataStation &Data);

// The last save before the history goes (the close, the end of the session): SaveDataFiles, and
// the points in memory of every month whose file could not be written go to a new file beside
// it, Dir + "YYYY_MM.bin" + kPendingSuffix or the next free name after it, which the next load
// merges (the older such files of the month go once it is written). EMonthsNotSaved then says,
// month by month, where the points went, or how many no file could take.
void SaveDataFilesBeforeExit(const std::string &Dir, Cardinal NbMonths, TTDataStation &Data);

// Months (MonthIndex) holding points not yet on disk: not in their monthly file, nor in a file
// kept beside it that the next load merges. Takes Data.Lock.
std::set<std::int64_t> MonthsNotSaved(const TTDataStation &Data);

// The history holds every point of that month's file in Dir: the file has nothing more. The
// caller holds Data.Lock.
bool MonthHeldWhole(const TTDataStation &Data, const std::string &Dir, int year, int month);

// Bytes the saves keep between them for reuse: about the file images of the last save, however
// many saves came before.
std::size_t SaveBuffersKeptBytes();

// What an edit of the history in memory changed, for the save that follows it.
struct THistoryEdit {
    // (year, month) of every point the edit removed or changed.
    std::set<std::pair<int, int>> Months;
    // A point without a usable date was removed or changed.
    bool Undated = false;
    // The points taken out: taken out of their month's file too.
    std::vector<TcapteursInfos> Removed;
    // The change made to the points kept, made to the points of the month's file too.
    std::function<void(TcapteursInfos &)> Rewrite;

    // Adds the month of date; a date no month can hold sets Undated.
    void Touch(TDateTime date);
};

// An edit the user made to the history, saved at once: runs edit on the points under
// Data.Lock, then rewrites, through the save's own writer and with the months holding points not
// saved yet, the file of every month in its Months, and when Undated every file that holds points
// without a usable date, whatever else it holds. A month held whole is written from memory, with
// no point when the edit emptied it (the periodic save never writes an empty history); any other
// month is merged with its file after Removed and Rewrite were applied to the file's points, so
// what the edit took out does not come back from the file. Takes CS_DataFiles for the whole;
// false, with nothing edited, when an outer frame of this thread holds it. What the edit raises
// leaves the history and the files as they were; EMonthsNotSaved names the months whose files
// could not be written (the others were).
bool EditHistoryAndSave(const std::string &Dir, TTDataStation &Data,
                        const std::function<THistoryEdit(std::vector<TcapteursInfos> &)> &edit);

// Empties the history in memory (at shutdown): the months are then no longer held whole, so a
// point appended afterwards is merged into its file rather than written over it. Takes
// CS_DataFiles, so it waits for a save running in another thread; false (nothing emptied) when
// this thread is inside a save further up its stack, which writes the history as it stands, or
// when a point is not on disk yet (a save must come first): in its month's file, or in a file
// kept beside it.
bool ClearHistory(TTDataStation &Data);

// Converts AppPath + "Data.bin" when it exists (past its declared count only the sound points
// of the months from its earliest point to Today's; the file is kept as ".kept" when anything
// lies there or a point was discarded, deleted otherwise); otherwise loads the files of the last
// NbMonths months (clamped to 1..12), oldest first, into Data, in time order. A damaged file gives
// the whole records it holds; past its declared count (or past the most a month's file can hold)
// only the sound points of its month, the file being kept aside under a ".damaged" name when
// anything else lies there. A point of another month's file is loaded once, and its month marked
// for the next save. A file of the wrong format is skipped, the others still load, and then an
// Exception names it (" n'a pas le bon format !"); so does a file that cannot be read, or that
// cannot be kept aside (its points load, and no save writes over its tail). Then the files a close
// kept beside months it could not write (any month's, see SaveDataFilesBeforeExit) join the
// history, their months marked for the next save, which removes them once it wrote the months.
void LoadDataFiles(const std::string &Dir, Word NbMonths, TTDataStation &Data);
void LoadDataFiles(const std::string &Dir, Word NbMonths, TTDataStation &Data, TDateTime Today);

// What the loader made of one monthly file.
struct LoadedDataFile {
    bool Intact = false;             // its size is that of its count
    bool OwnMonthOnly = true;        // every point it holds lies in its own month
    bool Undated = false;            // some point it gave has no usable date
    bool InOrder = true;             // the points it gave are in time order
    Cardinal DeclaredCount = 0;      // as its header says
    std::size_t DeclaredRecords = 0; // whole records within that count
    std::size_t PastCount = 0;       // whole records after them
    std::size_t Recovered = 0;       // of those, the sound points of its month it gave
    bool LeftOut = false;            // bytes past the declared records gave no point
    std::size_t Repeated = 0;        // of those past them, exact copies of its points
    bool Oversized = false; // larger than a month's file can be: read up to kMaxMonthFileBytes
    std::vector<TcapteursInfos> OtherMonths; // points of other months, not given
};
// One monthly file's bytes as LoadDataFiles takes them, without the file: the points of its
// month (and any without a usable date) are appended to `points`, those of other months are
// returned apart; a record past the declared count is given only when it is a sound point of
// the month (dated inside it, every value finite) and no exact copy of a point the file gave
// already (a tail repeating its records). A damage is logged under `name`. Raises
// Exception with name + " n'a pas le bon format !" for a wrong signature, appending nothing.
LoadedDataFile LoadDataFileImage(const std::string &name, int year, int month,
                                 std::span<const std::uint8_t> image,
                                 std::vector<TcapteursInfos> &points);

// One monthly file: its declared points, whole records only (a damage is logged), no more read
// of it than a month's file can hold. Raises Exception with name + " n'a pas le bon format !"
// for a wrong signature, EInOutError when it cannot be read (missing, no regular file...).
std::vector<TcapteursInfos> ReadDataFile(const std::string &name);

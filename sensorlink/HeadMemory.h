// What this monitor knows of the head's memory: whether it may hold records not downloaded yet,
// up to when the live readings already cover what it recorded, and which records were read
// since the clock order last reset it. Setting the head's clock resets its memory pointer and so
// gives up what it holds: no clock is set while records are unread.
#pragma once

#include "model/DateTime.h"
#include "model/Records.h"
#include "sensorlink/MemoryRecord.h"

#include <optional>
#include <vector>

// True from the program's start, from a sleep and from any failed order to the head (the head
// records on while nobody reads it) until a memory download has read and saved every record;
// also from the start of each download until it has.
bool HeadMemoryHoldsUnreadRecords();
// The head goes on recording with nobody reading: its records made after the newest live
// reading are unread. Marked again while unread, the earlier mark holds.
void MarkHeadMemoryUnread();
void MarkHeadMemoryRead();
// A weather reading taken from the head, stamped by the head's own clock.
void NoteLiveReading(TDateTime headTime);
// The clock order reset the head's memory: none of its records can be covered or read before.
void NoteHeadMemoryReset();
// While records are unread: the head's time up to which the live readings taken since its clock
// was set cover what it recorded (a record stamped later is unread). None: no record is covered.
std::optional<TDateTime> LiveReadingsCoverUntil();

// The point stored for a record with these very bytes read since the memory was last reset.
std::optional<TcapteursInfos> PointStoredForRecord(const RecordBytes &record);
void NoteRecordStored(const RecordBytes &record, const TcapteursInfos &point);
// After a download that read the whole memory: the records it did not read are no longer there.
void KeepOnlyRecordsRead(const std::vector<RecordBytes> &records);

// Back to what a program that just started knows (tests that play a new start in one process).
void ForgetHeadMemory();

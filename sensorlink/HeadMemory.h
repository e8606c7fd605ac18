// Whether the head's memory may hold records this monitor has not downloaded, and which records
// were read since the clock order last reset it. Setting the head's clock resets its memory
// pointer and so gives those records up: the close and the suspend set the clock only when none
// remain.
#pragma once

#include "model/Records.h"
#include "sensorlink/MemoryRecord.h"

#include <optional>
#include <vector>

// True from the program's start until a memory download has read and saved every record, from
// the start of each download until it has, and again once the PC has gone to sleep (the head
// then records with nobody listening).
bool HeadMemoryHoldsUnreadRecords();
void MarkHeadMemoryUnread();
void MarkHeadMemoryRead();
// The clock order reset the head's memory: none of its records can have been read before.
void NoteHeadMemoryReset();

// The point stored for a record with these very bytes read since the memory was last reset.
std::optional<TcapteursInfos> PointStoredForRecord(const RecordBytes &record);
void NoteRecordStored(const RecordBytes &record, const TcapteursInfos &point);
// After a download that read the whole memory: the records it did not read are no longer there.
void KeepOnlyRecordsRead(const std::vector<RecordBytes> &records);

// Back to what a program that just started knows (tests that play a new start in one process).
void ForgetHeadMemory();

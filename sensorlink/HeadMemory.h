// Whether the head's memory may hold records this monitor has not downloaded. Setting the head's
// clock resets its memory pointer and so gives those records up: the close and the suspend set
// the clock only when none remain.
#pragma once

// True from the program's start until a memory download has read and saved every record, from
// the start of each download until it has, and again once the PC has gone to sleep (the head
// then records with nobody listening).
bool HeadMemoryHoldsUnreadRecords();
void MarkHeadMemoryUnread();
void MarkHeadMemoryRead();

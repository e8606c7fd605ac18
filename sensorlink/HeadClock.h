// The PC's offset from UTC when the head's clock was last set. The head counts on from the local
// time it was given, so once the offset has changed (a daylight-saving change) its time stamps
// are off by the difference until its clock is set again.
#pragma once

#include <optional>

void NoteHeadClockSet(int utcOffsetSeconds);
// None until this program has set the head's clock (never in simulation: no head to set).
std::optional<int> HeadClockUtcOffset();

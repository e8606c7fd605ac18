// Carries out what the evaluation of a reading decided: sounds, the relay program, the stored
// point and the weather file, in that order.
#pragma once

#include "monitor/ReadingEvaluator.h"

#include <string>
#include <vector>

// Returns the error texts of what failed (a relay program that cannot start); everything else
// still happens, so one broken program never stops storing or publishing readings.
std::vector<std::string> CarryOutReading(const ReadingOutcome &outcome,
                                         const TcapteursInfos &reading);

// The history's size and newest rain state, read under its lock.
HistoryTail ReadHistoryTail();

// The text of an error of the evaluation, as it is logged and shown.
std::string EvaluationErrorText(const std::string &message);

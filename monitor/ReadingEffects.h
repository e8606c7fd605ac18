// Carries out what the evaluation of a reading decided: sounds, the relay program, the stored
// point and the weather file, in that order.
#pragma once

#include "monitor/ReadingEvaluator.h"

#include <string>

struct ReadingEffectsResult {
    // The relay program was run, and why it could not start (empty when it started).
    bool ProgramTried = false;
    std::string ProgramError;
    // Why the weather file was not written; empty when it was, or when none is configured.
    std::string WeatherFileFailure;
};

// Everything happens even when a part fails, so one broken program never stops storing or
// publishing readings. Each try of the relay program and each failure of it is logged.
ReadingEffectsResult CarryOutReading(const ReadingOutcome &outcome, const TcapteursInfos &reading);

// The history's size and newest rain state, read under its lock.
HistoryTail ReadHistoryTail();

// The text of an error of the evaluation, as it is logged and shown.
std::string EvaluationErrorText(const std::string &message);

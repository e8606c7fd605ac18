// The configuration dialog's tables between item indexes and settings, and its duration texts.
#pragma once

#include "model/Records.h"

#include <string>

// "Intervalle d'enregistrement" of the head's memory: 10 s to 1 h; another index gives 60 s,
// another number of seconds the index of 30 s.
int IndexToRecIntervalSec(int index);
int RecIntervalSecToIndex(int seconds);

// Days the graphs show: 1 day to "toutes" (36500); another index gives 0, another span the
// index of 24 hours.
double IndexToDisplayDays(int index);
int DisplayDaysToIndex(int days);

// Polls per stored point (UnderSampleDataFactor): 1 to 30; another index gives 2, another
// factor the index of 3.
Word IndexToUnderSample(int index);
int UnderSampleToIndex(int factor);

// The log level by item index: 0 "Basique", 1 "Expert".
TlogVerbose IndexToLogVerbose(int index);
int LogVerboseToIndex(TlogVerbose level);
std::string LogVerboseToStr(TlogVerbose level);

// The time the head's 131071-byte memory lasts with 17-byte records at this interval.
double EepromRecordDurationSec(int intervalSec);
// "5.4 Jours" above one day, else "21.42 Heures".
std::string DurationToStr(double seconds);
// The recording duration shown for an item of the interval list.
std::string RecordDurationText(int intervalIndex);

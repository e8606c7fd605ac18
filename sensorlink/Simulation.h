// Invented readings of simulation mode ("/Sim=1"): no port, values with fixed ranges and sine
// shapes so the window has something to show without a head.
#pragma once

#include "model/Records.h"

#include <functional>

// Uniform integer from 0 to n - 1.
using SimRandom = std::function<int(int n)>;

// Step counter of the simulated weather readings, raised by one after each of them.
extern Cardinal SimCounter;

// The random source of the simulation, seeded from the clock once.
int SimRandomDefault(int n);

// One simulated weather reading, written over `reading` (the drying power, the light fields and
// everything else not listed stay as they are). `step` is SimCounter.
void SimulateWeatherReading(TcapteursInfos &reading, Cardinal step, TDateTime now,
                            const SimRandom &random);
// One simulated light counter reading: the counter grows by 10 to 12 a step, never a valid level.
void SimulateLightReading(TcapteursInfos &reading, Cardinal step, const SimRandom &random);

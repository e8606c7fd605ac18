// One reading with every field the data pages show set to a value easy to check in text:
// 8.25 °C, sky -18.5 °C, a light level of 0.5 (11.15 magnitudes), a gust of 2.5 m/s (9.0 km/h)
// from 225°, 67.5 % humidity, no rain.
#pragma once

#include "model/Records.h"

inline TcapteursInfos ShownReading(TDateTime t, bool validLight = true) {
    TcapteursInfos p;
    p.DateSysteme = t;
    p.ValueTempDeg = 8.25f;
    p.ValueSkyDeg = -18.5f;
    p.ValidLight = validLight;
    p.Lumex = 0.5;
    p.ValidWindGUST = true;
    p.DirSpeedMax_deg = 225;
    p.WindSpeedMax_ms = 2.5f;
    p.Humidity = 67.5f;
    return p;
}

/*
 * Builds the information file's text from one reading and writes it under DataPath. Each line is
 * formatted in UTF-8, turned into Latin-1 by toLatin1 and ended with CR LF. The wind gust and
 * light lines read NoData when the reading's validity flags are clear.
 */
#include "model/InfoDataFile.h"

#include "model/AtomicFile.h"
#include "model/Conversions.h"
#include "model/Folders.h"
#include "model/ModelUtilities.h"
#include "model/NumberText.h"

namespace {

// The names are written in UTF-8 here and stored as Latin-1, as readers of the file expect.
std::string toLatin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    // A lead byte 0xC2 or 0xC3 starts a two-byte UTF-8 character in U+0080..U+00FF; a lead byte
    // that ends the text, or any other byte, is copied as it is.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[++i]);
            // After 0xC2 the next byte already is the Latin-1 byte; after 0xC3 adding 0x40 gives
            // it. For example, "°" (C2 B0) becomes B0 and "é" (C3 A9) becomes E9.
            out += static_cast<char>(c == 0xC2 ? next : next + 0x40);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace

std::string BuildInfoDataText(const TcapteursInfos &r) {
    const DateParts d = DecodeDate(r.DateSysteme);
    const TimeParts t = DecodeTime(r.DateSysteme);
    std::string text;
    auto line = [&text](const std::string &utf8) { text += toLatin1(utf8) + "\r\n"; };
    line("Fileversion          = 1.01");
    line(Format("DateYear             = %d", d.year));
    line(Format("DateMonth            = %d", d.month));
    line(Format("DateDay              = %d", d.day));
    line(Format("DateHour             = %d", t.hour));
    line(Format("DateMin              = %d", t.minute));
    line(Format("DateSec              = %d", t.second));
    line(Format("TempExt (°C)         = %2.2f", r.ValueTempDeg));
    // "%%" leaves one literal "%" in the text, so the line reads "Humidity (%RH)".
    line(Format("Humidity (%%RH)       = %1.1f", r.Humidity));
    line(Format("DewPoint (°C)        = %1.2f", r.DewPoint));
    line(Format("TempRainSensor (°C)  = %1.2f", r.ValueTempFceDeg));
    line(Format("TempSkyIR   (°C)     = %1.2f", r.ValueSkyDeg));
    line(Format("TempDetectorIR (°C)  = %1.2f", r.ValueCanDeg));
    line(r.RainStatus != 0 ? "RainFall             = Yes" : "RainFall             = No");
    if (r.ValidWindGUST) {
        // The gust is kept in m/s, and times 3.6 gives km/h: 10 m/s is written as 36.0.
        line(Format("WindSpeedGust (km/h) = %1.1f", r.WindSpeedMax_ms * 3.6));
        line(Format("WinDirection (°)     = %1.0f", r.DirSpeedMax_deg));
    } else {
        line("WindSpeedGust (km/h) = NoData");
        line("WinDirection (°)     = NoData");
    }
    // The value is truncated toward zero to fit %d.
    line(Format("PowerDry (%%)         = %d", static_cast<int>(r.PowerRainDet)));
    line(Format("PowerIn (V)          = %1.2f", r.PowerVolts));
    if (r.ValidLight) {
        line("LighLevel (Log a.u)  = " + FloatToAutoText(r.Lumex));
        line("LighLevel (Mag/sec²) = " + FloatToAutoText(LightToMagnitude(r.Lumex)));
    } else {
        line("LighLevel (Log a.u)  = NoData");
        line("LighLevel (Mag/sec²) = NoData ");
    }
    return text;
}

void WriteInfoDataFile(TcapteursInfos reading) {
    WriteFileAtomically(DataPath + "infodata.txt", BuildInfoDataText(reading));
}

#include "monitor/CsvExport.h"

#include "model/AtomicFile.h"
#include "model/Conversions.h"
#include "model/DateTime.h"
#include "model/ModelUtilities.h"
#include "model/NumberText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <mutex>

namespace {

// Room for one line: a date, ten numbers and their separators.
constexpr std::size_t kLineBytes = 128;

void appendField(std::string &line, double value, int decimals) {
    AppendFixed(line, value, decimals);
    line.push_back(';');
}

void appendLine(std::string &out, const TcapteursInfos &p) {
    AppendDateTimeText(out, p.DateSysteme);
    out.push_back(';');
    appendField(out, p.DateSysteme, 6);
    appendField(out, p.ValueTempDeg, 2);
    appendField(out, p.ValueSkyDeg, 2);
    appendField(out, static_cast<double>(p.ValueSkyDeg) - p.ValueTempDeg, 2);
    char rain[4];
    out.append(rain, std::to_chars(rain, rain + sizeof rain, p.RainStatus).ptr);
    out.push_back(';');
    appendField(out, (p.Lumex + 3) * 10, 2);
    appendField(out, LightToMagnitude(p.Lumex), 2);
    // The gust fields are written as stored, valid or not.
    appendField(out, p.DirSpeedMax_deg, 1);
    appendField(out, MsToKmh(p.WindSpeedMax_ms), 1);
    appendField(out, p.Humidity, 1);
    out += "\r\n";
}

} // namespace

std::string CsvFileName(const std::string &chosen) {
    const std::size_t nameStart =
        chosen.rfind('/') == std::string::npos ? 0 : chosen.rfind('/') + 1;
    const std::size_t dot = chosen.rfind('.');
    if (dot != std::string::npos && dot >= nameStart) {
        std::string extension = chosen.substr(dot);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (extension == ".CSV")
            return chosen;
    }
    return chosen + ".csv";
}

std::string CsvHeaderLine() {
    const std::string fields[] = {"Date",
                                  "Date",
                                  "Temp °C",
                                  "Tp Ciel °C",
                                  "Tp Ciel-Temp °C",
                                  "Pluie",
                                  "Lumière",
                                  "Lumiere (Mag)",
                                  "Dir. Vent (°)",
                                  "Vent (" + SpeedUnitText() + ")",
                                  "Humidité (%)"};
    std::string line;
    for (const std::string &field : fields)
        line += field + ";";
    return line + "\r\n";
}

std::string CsvExportText(const std::vector<TcapteursInfos> &points) {
    // The points written, newest first.
    std::vector<const TcapteursInfos *> written;
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(points.size()) - 1; i >= 0; --i) {
        const TcapteursInfos &p = points[static_cast<std::size_t>(i)];
        if (!p.ValidLight)
            continue;
        if (!IsInDisplayRange(points, i))
            break;
        written.push_back(&p);
    }
    std::string text = CsvHeaderLine();
    text.reserve(text.size() + written.size() * kLineBytes);
    for (const TcapteursInfos *p : written)
        appendLine(text, *p);
    return text;
}

void ExportHistoryCsv(const std::string &fileName, const TTDataStation &Data) {
    std::string text;
    {
        std::lock_guard lock(Data.Lock);
        text = CsvExportText(Data.Points);
    }
    WriteFileAtomically(fileName, text);
}

std::string CsvExportErrorText(const std::string &reason) {
    return "Erreur lors de l'export CSV : " + reason;
}

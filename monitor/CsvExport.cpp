#include "monitor/CsvExport.h"

#include "model/AtomicFile.h"
#include "model/Conversions.h"
#include "model/DateTime.h"
#include "model/InterfaceText.h"
#include "model/ModelUtilities.h"
#include "model/NumberText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// Room for one line: a date and ten numbers of the longest text each can have, and separators.
constexpr std::size_t kLineRoom = 24 + 10 * (kFixedTextRoom + 1) + 4;
// What a line usually takes, to reserve the text.
constexpr std::size_t kTypicalLine = 104;
// Lines worth a thread of their own, and the most threads an export takes.
constexpr std::size_t kLinesPerRun = 50000;
constexpr std::size_t kMaxRuns = 4;

// A value that is not a number is a missing one: an empty field.
char *field(char *p, double value, int decimals) {
    if (std::isfinite(value))
        p = WriteFixed(p, value, decimals);
    *p++ = ';';
    return p;
}

// One point's line at p; returns its end.
char *writeLine(char *p, const TcapteursInfos &point) {
    p = WriteDateTimeText(p, point.DateSysteme);
    *p++ = ';';
    p = field(p, point.DateSysteme, 6);
    p = field(p, point.ValueTempDeg, 2);
    p = field(p, point.ValueSkyDeg, 2);
    p = field(p, static_cast<double>(point.ValueSkyDeg) - point.ValueTempDeg, 2);
    p = std::to_chars(p, p + 3, point.RainStatus).ptr;
    *p++ = ';';
    p = field(p, (point.Lumex + 3) * 10, 2);
    p = field(p, LightToMagnitude(point.Lumex), 2);
    // The gust fields are written as stored, valid or not; a direction no head gives is none.
    p = field(p, IsWindDirection(point.DirSpeedMax_deg) ? point.DirSpeedMax_deg : NAN, 1);
    p = field(p, MsToKmh(point.WindSpeedMax_ms), 1);
    p = field(p, point.Humidity, 1);
    *p++ = '\r';
    *p++ = '\n';
    return p;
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

std::vector<std::string> CsvExportPieces(const std::vector<TcapteursInfos> &points) {
    // The points written, newest first, those dated after the newest point (while the PC's
    // clock was ahead) included. Those without a usable date are left out: a line is a reading
    // at its time.
    std::vector<const TcapteursInfos *> written;
    const std::size_t dated = DatedPointsEnd(points);
    const TDateTime newest = NewestPointDate(points);
    for (std::size_t i = dated; i > 0; --i) {
        const TcapteursInfos &p = points[i - 1];
        if (!p.ValidLight)
            continue;
        if (!IsWithinDays(p, newest, SetupInfos.RangeDateDisplay))
            break;
        written.push_back(&p);
    }
    // A year of one-minute points is half a million lines: made in a few runs side by side.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t runs =
        std::clamp<std::size_t>(written.size() / kLinesPerRun, 1, std::min(cores, kMaxRuns));
    std::vector<std::string> pieces(runs + 1);
    pieces[0] = CsvHeaderLine();
    std::vector<std::exception_ptr> failures(runs);
    const auto makeRun = [&](std::size_t run) {
        try {
            const std::size_t from = written.size() * run / runs;
            const std::size_t to = written.size() * (run + 1) / runs;
            std::string &text = pieces[run + 1];
            text.reserve((to - from) * kTypicalLine);
            char line[kLineRoom];
            for (std::size_t i = from; i < to; ++i)
                text.append(line, static_cast<std::size_t>(writeLine(line, *written[i]) - line));
        } catch (...) {
            failures[run] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t run = 1; run < runs; ++run)
            helpers.emplace_back(makeRun, run);
        makeRun(0);
    }
    for (const std::exception_ptr &failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    return pieces;
}

std::string CsvExportText(const std::vector<TcapteursInfos> &points) {
    std::string text;
    for (const std::string &piece : CsvExportPieces(points))
        text += piece;
    return text;
}

void ExportHistoryCsv(const std::string &fileName, const TTDataStation &Data) {
    std::vector<std::string> pieces;
    {
        std::lock_guard lock(Data.Lock);
        pieces = CsvExportPieces(Data.Points);
    }
    WriteFileAtomically(fileName, pieces);
}

std::string CsvExportErrorText(const std::string &reason) {
    return TrText("CsvExport", "Erreur lors de l'export CSV : ") + reason;
}

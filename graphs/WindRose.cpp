#include "graphs/WindRose.h"

#include "model/InterfaceText.h"

#include "graphs/DrawingPrimitives.h"
#include "graphs/JpegWriter.h"
#include "model/Conversions.h"
#include "model/DateTime.h"
#include "model/Locks.h"
#include "model/Log.h"
#include "model/ModelUtilities.h"
#include "model/NumberText.h"
#include "model/Records.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>

namespace {

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kSpokeGrey = qRgb(51, 51, 51);
const QRgb kRecentGust = qRgb(255, 64, 64);
const QRgb kDayGust = qRgb(96, 64, 64);
const QRgb kGustText = qRgb(255, 0, 0);
const QRgb kTimeGreen = qRgb(0, 255, 0);

double secondsNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double toRadians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// A gust the rose can place: valid, with a speed and a direction that are numbers. Any other is
// a missing value, as a gust the head did not measure.
bool placeable(const TcapteursInfos &p) {
    return p.ValidWindGUST && std::isfinite(p.WindSpeedMax_ms) &&
           IsWindDirection(p.DirSpeedMax_deg);
}

// How far past the rim the newest gust's arrow reaches at most, in rims: well past the picture's
// corners, so that a gust the rose cannot hold still points out of it.
constexpr double kArrowReach = 8;

} // namespace

void WindRose::SpeedDirToXY(double Speed, double Dir, int &X, int &Y) const {
    const double r = Speed / MaxSpeed_kmh * Rayon;
    X = RoundToInt(Xc + static_cast<double>(Round(-r * std::cos(Dir + std::numbers::pi / 2))));
    Y = RoundToInt(Yc + static_cast<double>(Round(-r * std::sin(Dir + std::numbers::pi / 2))));
}

void WindRose::SaveToFile(const std::string &Fn, int Compressionlevel) {
    paintIfOutOfDate();
    SaveImageToJpeg(m_image, Fn, Compressionlevel);
}

void WindRose::Display() {
    const double start = secondsNow();
    if (putOff())
        return;
    {
        const std::shared_ptr<bool> alive = m_alive;
        // The main thread keeps processing events while another thread holds the history; when
        // an outer frame of this thread holds it, reading it here is allowed.
        PumpingLock lock(DataStation.Lock);
        if (!*alive)
            return;
        m_paintError.reset();
        try {
            paint(start);
        } catch (const std::exception &e) {
            // A rim speed that is not positive, a text that does not format: logged, shown
            // later by the on-screen control, never from inside the painting.
            const std::string message = e.what();
            LogMessage("Wind display error -> " + message);
            m_paintError = TrText("Messages", "Erreur d'affichage -> ") + message;
        }
        m_lastPaintFailed = m_paintError.has_value();
        m_canvas->pen = CanvasPen{};
    }
    if (onPictureChanged)
        onPictureChanged();
}

void WindRose::paint(double startSeconds) {
    Canvas &c = *m_canvas;
    c.pen = CanvasPen{};
    c.font = Canvas::defaultFont();
    c.brush = {kBlack, BrushStyle::Solid};
    c.pen.color = kBlack;
    c.rectangle(0, 0, Width(), Height());

    Lx = Width();
    Xc = Width() / 2;
    Yc = Width() / 2;
    Rayon = Width() / 2 - 8;

    c.pen.color = kSpokeGrey;
    for (int i = 0; i < 16; ++i) {
        const double a = toRadians(i * 22.5);
        c.moveTo(Xc, Yc);
        c.lineTo(Xc + RoundToInt(std::cos(a) * Rayon), Yc + RoundToInt(std::sin(a) * Rayon));
    }
    c.pen.color = kWhite;
    c.brush.style = BrushStyle::Clear;
    c.ellipse(Xc - Rayon, Yc - Rayon, Xc + Rayon + 1, Yc + Rayon + 1);

    const std::vector<TcapteursInfos> &points = DataStation.Points;
    // Ages count from the newest point. The points dated after it (while the PC's clock was
    // ahead) are no gust of the day before it, and the undated ones have no age: none shows.
    const TDateTime now = Now();
    const std::size_t newestEnd = NewestPointEnd(points, now);
    const double newestDate = newestEnd == 0 ? 0.0 : points[newestEnd - 1].DateSysteme;
    // Only gusts of the last day and of the display range count or show: the last points up to
    // the newest, found by halving.
    const std::size_t lastDay =
        FirstPointWithin(points, std::min(SetupInfos.RangeDateDisplay, 1.0), now);
    if (Autoscale) {
        MaxSpeed_kmh = 0;
        if (DisplayGUST) {
            for (std::size_t i = lastDay; i < newestEnd; ++i) {
                const TcapteursInfos &p = points[i];
                if (!placeable(p) || !(newestDate - p.DateSysteme < 1.0))
                    continue;
                MaxSpeed_kmh = std::max(MaxSpeed_kmh, MsToKmh(p.WindSpeedMax_ms));
            }
        }
        if (MaxSpeed_kmh == 0)
            MaxSpeed_kmh = 10.0;
    } else {
        MaxSpeed_kmh = Def_MaxSpeed_kmh;
    }

    if (DisplayGUST && newestEnd > 0) {
        for (std::size_t i = lastDay; i < newestEnd; ++i) {
            const TcapteursInfos &p = points[i];
            if (!placeable(p))
                continue;
            const double age = newestDate - p.DateSysteme;
            const double v = MsToKmh(p.WindSpeedMax_ms);
            if (age > 1.0 || v > MaxSpeed_kmh)
                continue;
            const bool recent = age < 1.0 / 12;
            int x = 0, y = 0;
            SpeedDirToXY(v, toRadians(p.DirSpeedMax_deg), x, y);
            const QRgb color = recent ? kRecentGust : kDayGust;
            c.pen.color = color;
            c.brush = {color, recent ? BrushStyle::Solid : BrushStyle::Clear};
            if (recent)
                c.ellipse(x - 2, y - 2, x + 3, y + 3);
            else
                c.ellipse(x - 2, y - 2, x + 2, y + 2);
        }
        const TcapteursInfos &newest = points[newestEnd - 1];
        if (placeable(newest)) {
            const double kmh = MsToKmh(newest.WindSpeedMax_ms);
            if (newest.WindSpeedMax_ms > 0) {
                int x = 0, y = 0;
                SpeedDirToXY(std::min(kmh, kArrowReach * MaxSpeed_kmh),
                             toRadians(newest.DirSpeedMax_deg), x, y);
                c.pen.color = kWhite;
                c.pen.width = 2;
                DrawArrowHead(Xc, Yc, x, y, 20, c, pmCopy);
                c.moveTo(Xc, Yc);
                c.lineTo(x, y);
                c.pen.width = 1;
            }
            c.brush = {kBlack, BrushStyle::Solid};
            c.fontColor = kGustText;
            // The compass point in the interface's language ("O" is "W" in English).
            const std::string direction =
                TrText("ReadingView", WindDirToText(newest.DirSpeedMax_deg).c_str());
            const std::string first = Format("%1.0f " + SpeedUnitText() + "  " + direction, kmh);
            c.textOut(10, Lx - 2 * c.textHeight(first) - 4, first);
            const std::string second = DateTimeToStr(newest.DateSysteme);
            c.textOut(10, Lx - c.textHeight(second) - 2, second);
        }
    }

    c.brush = {kBlack, BrushStyle::Solid};
    c.fontColor = kWhite;
    c.textOut(10, 3, "[2h]");

    c.pen.color = kWhite;
    const std::array<std::pair<const char *, std::array<int, 2>>, 4> letters = {{
        {QT_TRANSLATE_NOOP("ReadingView", "N"), {Xc, Yc - Rayon + 5}},
        {QT_TRANSLATE_NOOP("ReadingView", "S"), {Xc, Yc + Rayon - 5}},
        {QT_TRANSLATE_NOOP("ReadingView", "O"), {Xc - Rayon + 5, Yc}},
        {QT_TRANSLATE_NOOP("ReadingView", "E"), {Xc + Rayon - 5, Yc}},
    }};
    for (const auto &[french, centre] : letters) {
        const std::string letter = TrText("ReadingView", french);
        const int cx = centre[0], cy = centre[1];
        c.rectangle(cx - 12, cy - 8, cx + 12, cy + 8);
        c.textOut(cx - c.textWidth(letter) / 2, cy - c.textHeight(letter) / 2, letter);
    }

    const std::string scale =
        Format(TrText("Messages", "Echelle Max/24h: %1.0f ") + SpeedUnitText(), MaxSpeed_kmh);
    c.textOut(Lx - c.textWidth(scale) - 2, Lx - c.textHeight(scale) - 2, scale);

    if (DebugMode) {
        const std::string text = Format("(%1.3f s)", secondsNow() - startSeconds);
        c.fontColor = kTimeGreen;
        c.textOut(Width() - c.textWidth(text) - 5, 3, text);
    }
}

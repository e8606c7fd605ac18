/*
 * Maps between plot pixels and the graph's date and value ranges, and lays out the ticks of both
 * axes. The pixel maps use DX and DY, or 250 when either is zero, together with the margins: row
 * m.top+1 is MaxY and column m.left+1 is MinX. ValueAxisTicks finds power-of-ten steps by probing
 * ValueToPixY. TimeAxisTicks walks the columns and compares the dates of each column and the next.
 * A tick goes where a day, hour, minute or second boundary falls between them. Labels come from
 * Format and the translated month and day names.
 */
#include "graphs/GraphScale.h"

#include "model/Errors.h"
#include "model/InterfaceText.h"
#include "model/NumberText.h"

#include <QtGlobal>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Keeps the sign: -1.25 gives -0.25.
double fraction(double x) {
    return x - std::trunc(x);
}

// How many units of 1/k day lie before t.
double unitCount(double t, double unitsPerDay) {
    return std::trunc(t * unitsPerDay);
}

bool boundary(double tP, double tN, double unitsPerDay) {
    return unitCount(tP, unitsPerDay) != unitCount(tN, unitsPerDay);
}

std::string twoDigits(int v) {
    // Pads to two digits: 7 gives "07".
    return Format("%.2d", v);
}

} // namespace

double PixToValueY(const TgraphicSetupSky &tg, const GraphMargins &m, double row) {
    const double h = tg.DY == 0 ? 250.0 : tg.DY;
    // Rows grow downwards: with top 10 and h 200, row 11 gives MaxY and row 211 gives MinY.
    return tg.MinY + (m.top + 1 + h - row) * (tg.MaxY - tg.MinY) / h;
}

double PixToDateX(const TgraphicSetupSky &tg, const GraphMargins &m, double column) {
    const double w = tg.DX == 0 ? 250.0 : tg.DX;
    // Column m.left+1 gives MinX and column m.left+1+w gives MaxX.
    return tg.MinX + (column - m.left - 1) / w * (tg.MaxX - tg.MinX);
}

int CheckedPixel(std::int64_t value) {
    if (!FitsPixel(value))
        throw ERangeError();
    return static_cast<int>(value);
}

TgraphicSetupSky SelectionToSetup(const TgraphicSetupSky &current, const GraphMargins &m, int X0,
                                  int Y0, int X1, int Y1) {
    // The top row of the selection becomes MaxY and the bottom row MinY; the result keeps every
    // other field of the current setup.
    if (X0 > X1)
        std::swap(X0, X1);
    if (Y0 > Y1)
        std::swap(Y0, Y1);
    TgraphicSetupSky result = current;
    result.MinX = PixToDateX(current, m, X0);
    result.MaxX = PixToDateX(current, m, X1);
    result.MaxY = PixToValueY(current, m, Y0);
    result.MinY = PixToValueY(current, m, Y1);
    return result;
}

void SetPlotSize(TgraphicSetupSky &tg, const GraphMargins &m, int width, int height) {
    // The plot spans the size minus both margins and two pixels; for example, width 640 with
    // margins 50 and 10 gives DX 578.
    tg.DY = height - m.bottom - m.top - 2;
    tg.DX = width - m.right - m.left - 2;
}

// Returns the smallest exponent from -9 upwards whose step 10^e spans more than minPixels rows.
// For 0 to 100 over 200 rows and minPixels 15, e = 0 spans 2 rows and e = 1 spans 20, so the
// result is 1. A kPixelError from any probe gives no step.
std::optional<int> ValueStepExponent(const TgraphicSetupSky &tg, const GraphMargins &m,
                                     int minPixels) {
    const std::int64_t base = ValueToPixY(tg, m, tg.MinY);
    if (base == kPixelError)
        return std::nullopt;
    // Beyond 10^308 the step is no longer a number: no plot can need it.
    for (int e = -9; e <= 308; ++e) {
        const std::int64_t other = ValueToPixY(tg, m, tg.MinY + std::pow(10.0, e));
        if (other == kPixelError)
            return std::nullopt;
        if (base - other > minPixels)
            return e;
    }
    return std::nullopt;
}

std::vector<ValueTick> ValueAxisTicks(const TgraphicSetupSky &tg, const GraphMargins &m,
                                      const std::string &unitFormat) {
    std::vector<ValueTick> ticks;
    const std::optional<int> major = ValueStepExponent(tg, m, 15);
    const std::optional<int> minor = ValueStepExponent(tg, m, 3);
    if (!major || !minor)
        return ticks;
    const int e = *major;
    const double majorStep = std::pow(10.0, e);
    const double minorStep = std::pow(10.0, *minor);
    // Decimals follow the major step: e = -2 gives "%1.2f", and e >= 0 gives no decimals; the unit
    // text is appended to the pattern itself.
    const std::string pattern =
        (e >= 0 ? std::string("%1.0f") : "%1." + std::to_string(-e) + "f") + unitFormat;
    const int first = m.top + 1;
    const std::int64_t last = first + Round(tg.DY);
    int zeroRows = 0;
    // Each row's value is compared with the previous row's value, and a tick goes where the
    // truncated quotient by the step changes, that is, where a multiple of the step lies between
    // the two rows.
    for (std::int64_t r = first; r <= last; ++r) {
        const double vP = PixToValueY(tg, m, static_cast<double>(r - 1));
        const double v = PixToValueY(tg, m, static_cast<double>(r));
        // Truncation towards zero gives 0 on both sides of zero, so a crossing of zero is detected
        // by sign instead. An exact zero can make two neighbouring rows qualify, and only the
        // first crossing row is kept.
        const bool crossesZero = vP * v <= 0;
        if (crossesZero && ++zeroRows > 1)
            continue; // the zero line gets one tick, not two
        if (crossesZero || std::trunc(vP / majorStep) != std::trunc(v / majorStep)) {
            ticks.push_back({static_cast<int>(r), true, Format(pattern, v)});
        } else if (*minor != e && std::trunc(vP / minorStep) != std::trunc(v / minorStep)) {
            ticks.push_back({static_cast<int>(r), false, {}});
        }
    }
    return ticks;
}

std::string ShortMonthName(int month) {
    static const std::array<const char *, 12> names = {
        QT_TRANSLATE_NOOP("GraphScale", "Jan"), QT_TRANSLATE_NOOP("GraphScale", "Fev"),
        QT_TRANSLATE_NOOP("GraphScale", "Mar"), QT_TRANSLATE_NOOP("GraphScale", "Avr"),
        QT_TRANSLATE_NOOP("GraphScale", "Mai"), QT_TRANSLATE_NOOP("GraphScale", "Jui"),
        QT_TRANSLATE_NOOP("GraphScale", "Jul"), QT_TRANSLATE_NOOP("GraphScale", "Aou"),
        QT_TRANSLATE_NOOP("GraphScale", "Sep"), QT_TRANSLATE_NOOP("GraphScale", "Oct"),
        QT_TRANSLATE_NOOP("GraphScale", "Nov"), QT_TRANSLATE_NOOP("GraphScale", "Dec")};
    // Names are only marked for translation above and translated here in the "GraphScale" context;
    // a month outside 1 to 12 gives an empty string.
    return (month >= 1 && month <= 12)
               ? TrText("GraphScale", names[static_cast<std::size_t>(month - 1)])
               : "";
}

std::string ShortDayName(int dayOfWeek) {
    static const std::array<const char *, 7> names = {
        QT_TRANSLATE_NOOP("GraphScale", "Di"), QT_TRANSLATE_NOOP("GraphScale", "Lu"),
        QT_TRANSLATE_NOOP("GraphScale", "Ma"), QT_TRANSLATE_NOOP("GraphScale", "Me"),
        QT_TRANSLATE_NOOP("GraphScale", "je"), QT_TRANSLATE_NOOP("GraphScale", "Ve"),
        QT_TRANSLATE_NOOP("GraphScale", "Sa")};
    // dayOfWeek 1 selects the first name; a value outside 1 to 7 gives an empty string.
    return (dayOfWeek >= 1 && dayOfWeek <= 7)
               ? TrText("GraphScale", names[static_cast<std::size_t>(dayOfWeek - 1)])
               : "";
}

std::string FormatDatePattern(const std::string &pattern, double date) {
    const DateParts d = DecodeDate(date);
    const TimeParts t = DecodeTime(date);
    std::string out;
    bool afterHour = false;
    // The fields are matched in this order at each position and other characters are copied. "mm"
    // is the month until an "hh" has been written and the minute after it, so "dd/mm/yyyy hh:mm"
    // yields the month first and the minute second.
    for (std::size_t i = 0; i < pattern.size();) {
        auto starts = [&](const char *field) {
            return pattern.compare(i, std::strlen(field), field) == 0;
        };
        if (starts("yyyy")) {
            out += Format("%.4d", d.year);
            i += 4;
        } else if (starts("dd")) {
            out += twoDigits(d.day);
            i += 2;
        } else if (starts("hh")) {
            out += twoDigits(t.hour);
            afterHour = true;
            i += 2;
        } else if (starts("mm")) {
            out += twoDigits(afterHour ? t.minute : d.month);
            i += 2;
        } else {
            out += pattern[i];
            ++i;
        }
    }
    return out;
}

TimeAxis TimeAxisTicks(const TgraphicSetupSky &tg, const GraphMargins &m, int width) {
    TimeAxis axis;
    const double s = tg.MaxX - tg.MinX;
    // A plot without width has no column-to-date conversion; a sub-second window no ticks.
    if (tg.DX == 0 || !(s > 1.0 / 86400) || !std::isfinite(s))
        return axis;
    // Pixel width of a date interval, measured through DateToPixX, so the density checks below use
    // the same rounding as the plot.
    auto px = [&](double a, double b) {
        return static_cast<double>(DateToPixX(tg, m, b) - DateToPixX(tg, m, a));
    };
    const double pxDay = px(1, 2);
    const double pxHour = px(1.0 / 24, 2.0 / 24);
    const double pxMin = px(1.0 / 1440, 2.0 / 1440);
    const double pxSec = px(1.0 / 86400, 2.0 / 86400);
    // 0 to 0.25 day: the width of six hours.
    const double px6h = px(0, 0.25);
    if (s > 15)
        axis.rangePattern = "yyyy";
    else if (s > 1)
        axis.rangePattern = "mm/yyyy";
    else if (s > 1.0 / 24)
        axis.rangePattern = "dd/mm/yyyy";
    else if (s > 1.0 / 1440) {
        axis.rangePattern = "dd/mm/yyyy hh";
        axis.rangeSuffix = "h";
    } else
        axis.rangePattern = "dd/mm/yyyy hh:mm";

    // The same map as PixToDateX, with DX known to be nonzero here.
    auto columnDate = [&](int c) { return tg.MinX + (c - m.left - 1) / tg.DX * s; };
    auto hourOf = [](double t) { return fraction(t) * 24; };
    auto minuteOf = [](double t) { return fraction(fraction(t) * 24) * 60; };
    // Minutes are counted straight from the date, and the leftover fraction of a minute is turned
    // into seconds.
    auto secondOf = [](double t) { return fraction(t * 1440) * 60; };

    // Each column from m.left to width - m.right - 1 is compared with the next, so a tick goes in
    // the column just before the boundary's date.
    for (int c = m.left; c <= width - m.right - 1; ++c) {
        const double tP = columnDate(c);
        const double tN = columnDate(c + 1);
        std::optional<std::string> majorLabel;
        bool minorTick = false;
        std::optional<std::string> smallLabel;
        if (s > 15) {
            const DateParts dP = DecodeDate(tP), dN = DecodeDate(tN);
            if (dP.month != dN.month || dP.year != dN.year)
                majorLabel = ShortMonthName(dN.month);
            else {
                // Over 15 days, day ticks appear only when days are more than 2 pixels apart, and
                // every fifth day gets a label only when days are more than 5 pixels apart.
                minorTick = boundary(tP, tN, 1) && pxDay > 2;
                if (pxDay > 5 && dN.day % 5 == 0 && dN.day != dP.day)
                    smallLabel = Format("%d", dN.day);
            }
        } else if (s > 1) {
            if (boundary(tP, tN, 1)) {
                // The translated day name becomes part of the Format pattern, after the day
                // number.
                majorLabel = Format("%d " + ShortDayName(DayOfWeek(tN)), DecodeDate(tN).day);
            } else {
                // Hourly ticks when hours are more than 20 pixels apart, otherwise six-hourly
                // ticks (4 per day) when six hours span more than 20 pixels.
                if (pxHour > 20)
                    minorTick = boundary(tP, tN, 24);
                else if (px6h > 20)
                    minorTick = boundary(tP, tN, 4);
                if ((pxHour > 20 && boundary(tP, tN, 6)) ||
                    (pxHour <= 20 && px6h > 30 && boundary(tP, tN, 4)))
                    smallLabel = Format("%1.0fh", hourOf(tN));
            }
        } else if (s > 1.0 / 24) {
            if (boundary(tP, tN, 24)) {
                const double hour = hourOf(tN);
                // Every hour is labelled when hours are more than 20 pixels apart, otherwise only
                // even hours; an odd hour still gets a major tick with an empty label.
                majorLabel = (pxHour > 20 || static_cast<std::int64_t>(std::trunc(hour)) % 2 == 0)
                                 ? Format("%1.0fh", hour)
                                 : std::string();
            } else {
                // 96 per day: quarter hours.
                minorTick = pxHour > 15 && boundary(tP, tN, 96);
                if (pxHour > 100 && boundary(tP, tN, 96))
                    smallLabel = Format("%1.0fm", minuteOf(tN));
            }
        } else if (s > 1.0 / 144) {
            // 144 per day: ten-minute marks.
            if (boundary(tP, tN, 144))
                majorLabel = Format("%1.0fm", minuteOf(tN));
            else
                minorTick = pxMin > 10 && boundary(tP, tN, 1440);
        } else if (s > 1.0 / 1440) {
            if (boundary(tP, tN, 1440)) {
                majorLabel = Format("%1.0fm", minuteOf(tN));
            } else {
                minorTick = pxSec > 2 && boundary(tP, tN, 86400);
                // 8640 per day: a label every ten seconds.
                if (pxSec > 5 && boundary(tP, tN, 8640))
                    smallLabel = Format("%1.0fs", secondOf(tN));
            }
        } else {
            if (boundary(tP, tN, 86400))
                majorLabel = (pxSec > 15 || boundary(tP, tN, 43200))
                                 ? Format("%1.0fs", secondOf(tN))
                                 : std::string();
        }
        // A major tick takes the whole column; a minor tick and a small label can share one.
        if (majorLabel) {
            axis.ticks.push_back({c, TimeTickKind::Major, *majorLabel});
            continue;
        }
        if (minorTick)
            axis.ticks.push_back({c, TimeTickKind::Minor, {}});
        if (smallLabel)
            axis.ticks.push_back({c, TimeTickKind::SmallLabel, *smallLabel});
    }
    return axis;
}

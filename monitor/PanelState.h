// What one condition panel of the information tab shows: text, colour code and hint.
#pragma once

#include <QtGlobal>

#include <cstdint>
#include <string>

// The colour code of the condition panels: bad, intermediate, good, grey night, unavailable.
enum class PanelColour : std::uint8_t { Red, Orange, Lime, YellowGreen, Neutral };

struct Rgb {
    int Red = 0, Green = 0, Blue = 0;
    bool operator==(const Rgb &) const = default;
};

// The RGB value of a colour code; Neutral has none (the button-face colour of the style).
constexpr Rgb PanelRgb(PanelColour colour) {
    switch (colour) {
    case PanelColour::Red:
        return {255, 0, 0};
    case PanelColour::Orange:
        return {255, 186, 1};
    case PanelColour::Lime:
        return {0, 255, 0};
    case PanelColour::YellowGreen:
        return {216, 250, 1};
    case PanelColour::Neutral:
        break;
    }
    return {-1, -1, -1};
}

struct PanelState {
    std::string Text;
    PanelColour Colour = PanelColour::Neutral;
    std::string Hint;
    bool operator==(const PanelState &) const = default;
};

// The view's texts are kept in French, as the source of the translation: the window shows them
// in the interface's language (context "ReadingView"), also again after a language switch.
inline const char *const kNotAvailable = QT_TRANSLATE_NOOP("ReadingView", "Pas disponible");

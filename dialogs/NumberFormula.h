// The rules of the numeric edit, free of widgets: the formula evaluator and the check of a
// typed text against the edit's type and bounds.
#pragma once

#include "model/Errors.h"

#include <string>
#include <string_view>

// A text that is no valid number or formula; the message is "Entrée incorrecte !".
class EFormuleError : public Exception {
public:
    EFormuleError();
};

// Whether a numeric edit must hold an integer or any number.
enum class TTypeValue { Int = 0, Float = 1 };

// The value of a number or formula of the four operations and parentheses, "." as separator.
// Operators have no precedence and apply from left to right (2+3*4 is 20); a "(" combines only
// the two numbers after it ((1+2)*3 is 9, 2*(1+2+3) is 9), a closing ")" is ignored. Blanks,
// exponents, a sign after an operator, a lone number in parentheses, a division by zero and a
// formula of more than 100 tokens raise EFormuleError.
double EvaluateFormula(std::string_view text);

// What a numeric edit makes of its text when it loses the focus.
struct NumberTextCheck {
    bool accepted = true;
    // Accepted: the text to write back (normalised). Refused: the message to show.
    std::string text;
};

// Checks `text` as a numeric edit of `type` with bounds `minValue`..`maxValue` (inclusive,
// active only when they differ). An empty text is accepted as it is. An integer edit refuses a
// fraction or a value outside 32 bits with "<text> n'est pas une valeur entière valide !"; a
// float edit takes a plain number (1E-3 included) before trying a formula and writes back its
// float text (FloatToStr).
NumberTextCheck CheckNumberText(std::string_view text, TTypeValue type, double minValue,
                                double maxValue);

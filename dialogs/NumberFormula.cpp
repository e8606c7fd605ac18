/*
 * Evaluates a small arithmetic formula of numbers, + - * / and parentheses, and checks an edit's
 * text against an integer or float type and optional bounds. EvaluateFormula scans the text right
 * to left, pushing ReadToken's tokens onto a fixed-size FormulaStack and folding them with
 * ReduceFormula and apply; malformed input throws EFormuleError. CheckNumberText wraps the
 * evaluator, turns that exception into a refusal carrying its translated message, and returns the
 * normalised text on success.
 */
#include "dialogs/NumberFormula.h"

#include "model/InterfaceText.h"

#include "model/NumberText.h"

#include <QtGlobal>

#include <cmath>
#include <limits>

namespace {

// QT_TRANSLATE_NOOP only marks the text for extraction; it is translated when EFormuleError is
// built through TrText.
const char *const kBadEntry = QT_TRANSLATE_NOOP("Messages", "Entrée incorrecte !");

// One entry of the evaluator's stack: an operator or a number.
struct TFormulaToken {
    bool IsOperator = false;
    unsigned char Op = 0; // 0 "+", 1 "-", 2 "*", 3 "/"
    double Value = 0;
};

// The evaluator scans from the last character to the first, so the top of the stack is the
// leftmost token read so far.
class FormulaStack {
public:
    // A formula of more tokens than this throws EFormuleError rather than writing past the array.
    static constexpr int kCapacity = 100;

    void push(const TFormulaToken &token) {
        if (m_depth >= kCapacity)
            throw EFormuleError();
        m_entries[m_depth++] = token;
    }
    int depth() const { return m_depth; }
    const TFormulaToken &fromTop(int index) const { return m_entries[m_depth - 1 - index]; }
    // Pops `count` entries and pushes the one number that replaces them; callers check the depth
    // first.
    void replaceTop(int count, double value) {
        m_depth -= count;
        m_entries[m_depth++] = TFormulaToken{false, 0, value};
    }

private:
    TFormulaToken m_entries[kCapacity];
    int m_depth = 0;
};

bool isOperator(char c) {
    return c == '+' || c == '-' || c == '*' || c == '/';
}

unsigned char operatorCode(char c) {
    switch (c) {
    case '+':
        return 0;
    case '-':
        return 1;
    case '*':
        return 2;
    default:
        return 3;
    }
}

// Reads the token that ends at text[pos - 1] and moves pos to the character left of it.
TFormulaToken ReadToken(std::string_view text, std::size_t &pos) {
    const char c = text[pos - 1];
    if (isOperator(c)) {
        --pos;
        return TFormulaToken{true, operatorCode(c), 0};
    }
    const std::size_t end = pos;
    // A number is the run of digits and dots left of pos; any other character, such as a letter or
    // a space, leaves the run empty and throws.
    while (pos > 0 && ((text[pos - 1] >= '0' && text[pos - 1] <= '9') || text[pos - 1] == '.'))
        --pos;
    double value = 0;
    if (pos == end || !TryStrToFloat(text.substr(pos, end - pos), value))
        throw EFormuleError();
    return TFormulaToken{false, 0, value};
}

double apply(double x, unsigned char op, double y) {
    double result = 0;
    switch (op) {
    case 0:
        result = x + y;
        break;
    case 1:
        result = x - y;
        break;
    case 2:
        result = x * y;
        break;
    default:
        // Division by zero and any result that is infinite or NaN throw, so a formula never yields
        // a non-finite value.
        if (y == 0)
            throw EFormuleError();
        result = x / y;
        break;
    }
    if (!std::isfinite(result))
        throw EFormuleError();
    return result;
}

void ReduceFormula(FormulaStack &stack) {
    // The top of the stack is the leftmost operand, so x op y reads in text order. Folding happens
    // only at '(' and at the end, so operators apply left to right without precedence: "1+2*3"
    // stacks 3,*,2,+,1, folds 1+2 to 3, then 3*3 to 9.
    if (stack.depth() >= 3) {
        const TFormulaToken &x = stack.fromTop(0);
        const TFormulaToken &op = stack.fromTop(1);
        const TFormulaToken &y = stack.fromTop(2);
        if (x.IsOperator || !op.IsOperator || y.IsOperator)
            throw EFormuleError();
        stack.replaceTop(3, apply(x.Value, op.Op, y.Value));
    } else if (stack.depth() == 2) {
        // A sign in front of the whole formula.
        const TFormulaToken &sign = stack.fromTop(0);
        const TFormulaToken &number = stack.fromTop(1);
        if (!sign.IsOperator || sign.Op > 1 || number.IsOperator)
            throw EFormuleError();
        // Example: "-5" stacks 5 then '-', giving -5; a leading '*' or '/' throws.
        stack.replaceTop(2, sign.Op == 1 ? -number.Value : number.Value);
    } else {
        // Fewer than two entries cannot be folded, which is the case for "()" or a '(' with
        // nothing on its right.
        throw EFormuleError();
    }
}

std::string integerText(double value) {
    return std::to_string(Round(value));
}

} // namespace

EFormuleError::EFormuleError()
    : Exception(TrText("Messages", kBadEntry)) {}

double EvaluateFormula(std::string_view text) {
    FormulaStack stack;
    std::size_t pos = text.size();
    while (pos > 0) {
        const char c = text[pos - 1];
        // ')' is skipped; the matching '(' folds once, so "2*(3+4)" folds 3+4 to 7 at '(' and then
        // 2*7 to 14 at the end.
        if (c == ')') {
            --pos;
        } else if (c == '(') {
            ReduceFormula(stack);
            --pos;
        } else {
            stack.push(ReadToken(text, pos));
        }
    }
    while (stack.depth() >= 2)
        ReduceFormula(stack);
    // Exactly one number must remain once every fold is done.
    if (stack.depth() != 1 || stack.fromTop(0).IsOperator)
        throw EFormuleError();
    return stack.fromTop(0).Value;
}

NumberTextCheck CheckNumberText(std::string_view text, TTypeValue type, double minValue,
                                double maxValue) {
    // Empty text is accepted with no text returned, so the edit keeps its empty contents.
    if (text.empty())
        return {true, std::string()};
    // Equal bounds mean none, which is how TNumberEdit passes 0 and 0 for a confirmed text.
    const bool bounded = maxValue != minValue;
    try {
        if (type == TTypeValue::Int) {
            const double value = EvaluateFormula(text);
            // Int type: the formula must give a whole number within int range, so "10/2" returns
            // "5" while "7/2" is refused.
            const double nearest = std::nearbyint(value);
            if (nearest != value || nearest < std::numeric_limits<int>::min() ||
                nearest > std::numeric_limits<int>::max())
                return {false, std::string(text) +
                                   TrText("Messages", " n'est pas une valeur entière valide !")};
            const int n = static_cast<int>(nearest);
            if (bounded && n > maxValue)
                return {false, TrText("Messages", "Nombre trop grand par rapport à :") +
                                   integerText(maxValue)};
            if (bounded && n < minValue)
                return {false, TrText("Messages", "Nombre trop petit par rapport à  :") +
                                   integerText(minValue)};
            return {true, std::to_string(n)};
        }
        double value = 0;
        // Float type: a plain number is read directly and only otherwise evaluated as a formula;
        // either way the returned text is FloatToStr of the value.
        if (!TryStrToFloat(text, value))
            value = EvaluateFormula(text);
        if (bounded && value > maxValue)
            return {false,
                    TrText("Messages", "Nombre trop grand par rapport à :") + FloatToStr(maxValue)};
        if (bounded && value < minValue)
            return {false, TrText("Messages", "Nombre trop petit par rapport à  :") +
                               FloatToStr(minValue)};
        return {true, FloatToStr(value)};
    } catch (const EFormuleError &error) {
        return {false, error.Message()};
    }
}

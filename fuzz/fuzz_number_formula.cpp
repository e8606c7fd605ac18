// What a person types into a numeric edit: the formula evaluator, and the check the edit makes
// when it loses the focus. A text the edit accepted and wrote back must be accepted again as it
// stands.
#include "fuzz/FuzzCheck.h"

#include "dialogs/NumberFormula.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
    try {
        const double value = EvaluateFormula(text);
        (void)value;
    } catch (const EFormuleError &) {
    }
    // The first byte picks the edit: its type and whether it has bounds.
    const TTypeValue type = (data[0] & 1) != 0 ? TTypeValue::Float : TTypeValue::Int;
    const bool bounded = (data[0] & 2) != 0;
    const double low = bounded ? -50 : 0, high = bounded ? 1000 : 0;
    const NumberTextCheck check = CheckNumberText(text, type, low, high);
    if (check.accepted) {
        const NumberTextCheck again = CheckNumberText(check.text, type, low, high);
        FUZZ_CHECK(again.accepted && again.text == check.text);
    }
    return 0;
}

#include "webpublish/ServerText.h"

#include "model/TextEscape.h"

#include <cstddef>

namespace {

const char *const kMask = "*****";

std::string masked(std::string_view text, std::string_view password) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(password); at != std::string_view::npos;
         at = text.find(password, from)) {
        out.append(text.substr(from, at - from));
        out += kMask;
        from = at + password.size();
    }
    out.append(text.substr(from));
    return out;
}

} // namespace

std::string QuoteServerText(std::string_view text, std::string_view password) {
    if (password.empty())
        return EscapeUntrustedText(text);
    const std::string escaped = EscapeUntrustedText(masked(text, password));
    // A password holding what escaping rewrites may also stand in its escaped form, if the
    // server sent it so; one that escaping leaves alone was masked above.
    const std::string escapedPassword = EscapeUntrustedText(password);
    return escapedPassword == password ? escaped : masked(escaped, escapedPassword);
}

#include "webpublish/ServerText.h"

#include "model/TextEscape.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

const char *const kMask = "*****";

// A piece of the password this long, or the whole of a shorter one, is masked wherever it
// stands: a reply line clipped by libcurl keeps the ends of the password cut at the clip.
constexpr std::size_t kShortestPiece = 4;

// For each position of the text, the length of the longest piece of the password starting
// there: right to left, run[j] being the length of the common start of text[at..] and
// password[j..] (O(text x password), in one row).
std::vector<std::size_t> longestPieces(std::string_view text, std::string_view password) {
    std::vector<std::size_t> longest(text.size(), 0);
    std::vector<std::size_t> run(password.size() + 1, 0), next(password.size() + 1, 0);
    for (std::size_t at = text.size(); at-- > 0;) {
        std::size_t best = 0;
        for (std::size_t j = 0; j < password.size(); ++j) {
            run[j] = text[at] == password[j] ? next[j + 1] + 1 : 0;
            best = std::max(best, run[j]);
        }
        longest[at] = best;
        std::swap(run, next);
    }
    return longest;
}

// Every run of the text made of a piece of the password becomes one mask, leftmost and longest
// first: what stays in clear holds no piece of kShortestPiece characters.
std::string masked(std::string_view text, std::string_view password) {
    const std::size_t shortest = std::min(kShortestPiece, password.size());
    const std::vector<std::size_t> longest = longestPieces(text, password);
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (longest[at] >= shortest) {
            out += kMask;
            at += longest[at];
        } else {
            out += text[at++];
        }
    }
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

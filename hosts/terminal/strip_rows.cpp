#include "strip_rows.h"

#include <algorithm>
#include <cstdint>

namespace terminal {

namespace {

// One character as the terminal shows it, one column wide.
using Shown = std::string;

// The character `text` starts with, its length, or nothing where it is not well formed.
bool decode(std::string_view text, char32_t& u, std::size_t& length) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || text.size() < length) return false;
    u = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return false;
        u = (u << 6) | (byte(i) & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    return u >= kLeast[length] && !(u >= 0xD800 && u <= 0xDFFF) && u <= 0x10FFFF;
}

std::vector<Shown> characters(std::string_view text, bool utf8) {
    std::vector<Shown> out;
    while (!text.empty()) {
        char32_t u = 0;
        std::size_t length = 1;
        bool whole = decode(text, u, length);
        if (!whole) length = 1;
        if (!whole || u < 0x20 || (u >= 0x7F && u <= 0x9F))
            out.emplace_back("?");
        else if (utf8 || u < 0x80)
            out.emplace_back(text.substr(0, length));
        else
            out.emplace_back(u == 0x2192 ? ">" : u == 0x00B7 ? "|" : "?");
        text.remove_prefix(length);
    }
    return out;
}

std::string joined(std::vector<Shown>::const_iterator from, std::vector<Shown>::const_iterator to) {
    std::string out;
    for (; from != to; ++from) out += *from;
    return out;
}

}  // namespace

std::vector<std::string> strip_rows(std::string_view text, int width, int rows, bool utf8) {
    std::vector<std::string> out;
    if (width <= 0 || rows <= 0) return out;
    const std::vector<Shown> shown = characters(text, utf8);
    const auto columns = static_cast<std::size_t>(width);
    std::size_t at = 0;
    while (at < shown.size() && out.size() < static_cast<std::size_t>(rows)) {
        while (at < shown.size() && shown[at] == " ") ++at;
        if (at == shown.size()) break;
        std::size_t end = std::min(shown.size(), at + columns);
        if (end < shown.size() && shown[end] != " ") {
            // Back to the space before the word that would not fit, unless the word alone
            // is wider than the row.
            std::size_t space = end;
            while (space > at && shown[space - 1] != " ") --space;
            if (space > at) end = space;
        }
        std::size_t last = end;
        while (last > at && shown[last - 1] == " ") --last;
        out.push_back(joined(shown.begin() + static_cast<std::ptrdiff_t>(at), shown.begin() + static_cast<std::ptrdiff_t>(last)));
        at = end;
    }
    while (at < shown.size() && shown[at] == " ") ++at;
    if (at < shown.size() && !out.empty()) {
        // More than fits: the last row is filled to its end, which an ellipsis takes. Filled,
        // not cut back to a whole word: on a single row the most of a hint or a link shows.
        const std::string ellipsis = utf8 ? "\u2026" : "...";
        const std::size_t ellipsis_columns = utf8 ? 1 : 3;
        std::vector<Shown> last = characters(out.back(), utf8);
        last.push_back(" ");
        last.insert(last.end(), shown.begin() + static_cast<std::ptrdiff_t>(at), shown.end());
        last.resize(std::min(last.size(), columns > ellipsis_columns ? columns - ellipsis_columns : 0));
        out.back() = joined(last.begin(), last.end()) + ellipsis;
    }
    return out;
}

}  // namespace terminal

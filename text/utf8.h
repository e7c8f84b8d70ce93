// UTF-8 encoding of one character, for hosts that write text.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Appends the UTF-8 form of `u` (below U+10000, which is all the PC's glyphs need).
inline void append_utf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// The first character of UTF-8 text; U+FFFD where the text is empty or does not begin
// with a well-formed character.
inline char32_t first_character(std::string_view utf8) {
    if (utf8.empty()) return 0xFFFD;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    unsigned char lead = byte(0);
    std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || utf8.size() < length) return 0xFFFD;
    if (length == 1) return lead;
    char32_t u = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0xFFFD;
        u = (u << 6) | (byte(i) & 0x3F);
    }
    return u;
}

}  // namespace text

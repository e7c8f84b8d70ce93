// The glyphs of the PC's code page 437, for hosts that show the text page.
#pragma once

#include <cstdint>
#include <string>

namespace cp437 {

// The Unicode character that looks like `code` on the PC screen.
char32_t glyph(std::uint8_t code);
// The nearest plain ASCII character, for terminals without UTF-8.
char ascii(std::uint8_t code);
// Appends the UTF-8 form of glyph(code).
void append_utf8(std::string& out, std::uint8_t code);

}  // namespace cp437

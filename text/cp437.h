// The glyphs of the PC's code page 437, for the hosts that show the text page and the
// renderer's glyph tool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cp437 {

// The Unicode character that looks like `code` on the PC screen.
char32_t glyph(std::uint8_t code);
// The code a keyboard layout's character `u` types on the PC: the printable code (32 and
// up) whose glyph it is; nothing for a character the code page lacks.
std::optional<std::uint8_t> typed_code(char32_t u);
// The nearest plain ASCII character, for terminals without UTF-8.
char ascii(std::uint8_t code);
// UTF-8 text as the codes whose glyphs show it, for a front end that draws words beside the
// page in the PC's font: '?' for a character the code page lacks.
std::string from_utf8(std::string_view utf8);
// Appends the UTF-8 form of glyph(code).
void append_utf8(std::string& out, std::uint8_t code);

}  // namespace cp437

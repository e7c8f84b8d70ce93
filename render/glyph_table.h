// The VGA 9 x 16 font, rasterised when the program is built (see glyph_table_tool.cpp):
// for each of the 256 codes, 16 rows of 9 pixels.
#pragma once

#include <array>
#include <cstdint>

namespace render {

// Columns 0..7 of each row as one byte (bit 7 = leftmost column), as the adapter's
// character generator stores them, and the ninth column apart: bit `row` of ninth[code].
struct GlyphTable {
    std::array<std::uint8_t, 256 * 16> first_eight;
    std::array<std::uint16_t, 256> ninth;
};

extern const GlyphTable kGlyphs;

// Row `row` (0..15) of `code` as 9 bits, bit 8 = leftmost column, bit 0 = ninth column.
constexpr std::uint16_t glyph_row(const GlyphTable& table, std::uint8_t code, int row) {
    return static_cast<std::uint16_t>((table.first_eight[code * 16u + static_cast<unsigned>(row)] << 1) |
                                      ((table.ninth[code] >> row) & 1u));
}
inline std::uint16_t glyph_row(std::uint8_t code, int row) { return glyph_row(kGlyphs, code, row); }

}  // namespace render

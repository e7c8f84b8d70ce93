/*
 * Draws a line of text as palette indices, one glyph row at a time, from the font table the page
 * renderer also uses.
 */
#include "strip.h"

#include <algorithm>

#include "glyph_table.h"

namespace render {

namespace {
constexpr std::uint8_t kForeground = 7, kBackground = 0;
}

void render_strip(std::string_view codes, std::span<std::uint8_t, kStripBytes> out) {
    // Filling first lets the loop write lit pixels only, and leaves cells past a short text blank.
    std::fill(out.begin(), out.end(), kBackground);
    const std::size_t shown = std::min<std::size_t>(codes.size(), kColumns);
    for (std::size_t column = 0; column < shown; ++column) {
        const auto code = static_cast<std::uint8_t>(codes[column]);
        for (int line = 0; line < kCellHeight; ++line) {
            const std::uint16_t bits = glyph_row(code, line);
            std::uint8_t* pixel = out.data() + static_cast<std::size_t>(line) * kImageWidth + column * kCellWidth;
            // Bit 8 is leftmost: x = 0 shifts by 8, x = 8 by 0.
            for (int x = 0; x < kCellWidth; ++x)
                if ((bits >> (kCellWidth - 1 - x)) & 1u) pixel[x] = kForeground;
        }
    }
}

}  // namespace render

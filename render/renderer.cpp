#include "renderer.h"

#include <algorithm>

#include "glyph_table.h"

namespace render {

namespace {

constexpr std::uint64_t kFramesPerSecond = 70;
constexpr std::uint64_t kCursorFrames = 8;      // cursor: 8 frames on, 8 off
constexpr std::uint64_t kCharacterFrames = 16;  // blinking characters: 16 on, 16 off
constexpr int kNormalCursorTop = 14;            // the underline cursor: scan lines 14-15

constexpr std::uint64_t frame_at(std::uint64_t ms) { return ms * kFramesPerSecond / 1000; }
// The first millisecond that falls in `frame`.
constexpr std::uint64_t frame_start(std::uint64_t frame) {
    return (frame * 1000 + kFramesPerSecond - 1) / kFramesPerSecond;
}

// Scan lines [first, last) of a cell that the cursor covers, nothing when it shows none.
struct CursorLines {
    int first = 0, last = 0;
};

CursorLines cursor_lines(const TextScreen& screen, std::uint64_t display_ms) {
    if (!cursor_visible(display_ms)) return {};
    switch (screen.cursor_shape) {
        case CursorShape::block: return {0, kCellHeight};
        case CursorShape::normal: return {kNormalCursorTop, kCellHeight};
        case CursorShape::hidden: break;
    }
    return {};
}

}  // namespace

bool characters_visible(std::uint64_t display_ms) {
    return (frame_at(display_ms) / kCharacterFrames) % 2 == 0;
}

bool cursor_visible(std::uint64_t display_ms) { return (frame_at(display_ms) / kCursorFrames) % 2 == 0; }

std::uint64_t next_blink_change(std::uint64_t display_ms) {
    // The character phase flips only where the cursor's does too.
    return frame_start((frame_at(display_ms) / kCursorFrames + 1) * kCursorFrames);
}

void render_indexed(const TextScreen& screen, std::uint64_t display_ms, std::span<std::uint8_t, kIndexedBytes> out) {
    const bool blink_shown = characters_visible(display_ms);
    const CursorLines cursor = cursor_lines(screen, display_ms);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const std::size_t cell = static_cast<std::size_t>(row * kColumns + column) * 2;
            const std::uint8_t code = screen.page[cell];
            std::uint8_t attribute = screen.page[cell + 1];
            if (screen.mouse_cell && screen.mouse_cell->first == row && screen.mouse_cell->second == column)
                attribute = mouse_attribute(attribute);
            const std::uint8_t background = (attribute >> 4) & 0x07;
            const std::uint8_t foreground = attribute & 0x0F;
            // A blinking cell in its off phase shows only its background (the cursor still shows).
            const bool glyph_hidden = (attribute & 0x80) && !blink_shown;
            const bool has_cursor = row == screen.cursor_row && column == screen.cursor_column;

            std::uint8_t* pixel = out.data() + static_cast<std::size_t>(row * kCellHeight) * kImageWidth +
                                  static_cast<std::size_t>(column * kCellWidth);
            for (int line = 0; line < kCellHeight; ++line, pixel += kImageWidth) {
                // The cursor is drawn over the glyph in the cell's foreground colour.
                const bool cursor_line = has_cursor && line >= cursor.first && line < cursor.last;
                const unsigned bits = cursor_line ? 0x1FFu : (glyph_hidden ? 0u : glyph_row(code, line));
                for (int x = 0; x < kCellWidth; ++x)
                    pixel[x] = (bits >> (kCellWidth - 1 - x)) & 1u ? foreground : background;
            }
        }
    }
}

void indexed_to_rgb(std::span<const std::uint8_t> indexed, std::span<std::uint8_t> rgb) {
    const std::size_t pixels = std::min(indexed.size(), rgb.size() / 3);
    for (std::size_t i = 0; i < pixels; ++i) {
        const Rgb& colour = kVgaPalette[indexed[i] & 0x0F];
        rgb[i * 3] = colour.r;
        rgb[i * 3 + 1] = colour.g;
        rgb[i * 3 + 2] = colour.b;
    }
}

void render_rgb(const TextScreen& screen, std::uint64_t display_ms, std::span<std::uint8_t, kRgbBytes> out) {
    // The indices are drawn into the last third of `out` itself and spread front to back:
    // pixel i's three bytes end before index i + 1, so no index is overwritten unread.
    std::span<std::uint8_t, kIndexedBytes> indexed(out.data() + kRgbBytes - kIndexedBytes, kIndexedBytes);
    render_indexed(screen, display_ms, indexed);
    indexed_to_rgb(indexed, out);
}

}  // namespace render

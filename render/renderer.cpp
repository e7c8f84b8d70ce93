#include "renderer.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

// For each pattern of a glyph row's first eight columns (bit 7 leftmost), a mask holding
// 0xFF in the bytes of the lit pixels, in memory order: eight pixels are then blended at once.
constexpr std::array<std::uint64_t, 256> kPixelMasks = [] {
    std::array<std::uint64_t, 256> masks{};
    for (unsigned bits = 0; bits < 256; ++bits)
        for (unsigned x = 0; x < 8; ++x)
            if ((bits >> (7 - x)) & 1u) {
                const unsigned byte = std::endian::native == std::endian::little ? x : 7 - x;
                masks[bits] |= std::uint64_t{0xFF} << (byte * 8);
            }
    return masks;
}();

// The eight pixels of one row's first eight columns, and the ninth.
inline void put_row(std::uint8_t* pixel, unsigned bits, std::uint8_t foreground, std::uint8_t background) {
    constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
    const std::uint64_t mask = kPixelMasks[bits >> 1];
    const std::uint64_t eight = ((foreground * kEveryByte) & mask) | ((background * kEveryByte) & ~mask);
    std::memcpy(pixel, &eight, sizeof eight);
    pixel[8] = (bits & 1u) ? foreground : background;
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
    render_indexed_rows(screen, display_ms, 0, kRows, out);
}

void render_indexed_rows(const TextScreen& screen, std::uint64_t display_ms, int first_row, int rows,
                         std::span<std::uint8_t, kIndexedBytes> out) {
    const bool blink_shown = characters_visible(display_ms);
    const CursorLines cursor = cursor_lines(screen, display_ms);
    const int end_row = std::min(kRows, first_row + rows);
    for (int row = std::max(0, first_row); row < end_row; ++row) {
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
                put_row(pixel, bits, foreground, background);
            }
        }
    }
}

namespace {

// Each colour as four bytes: RGB and an opaque alpha.
constexpr std::array<std::array<std::uint8_t, 4>, 16> kFourBytes = [] {
    std::array<std::array<std::uint8_t, 4>, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = {kVgaPalette[i].r, kVgaPalette[i].g, kVgaPalette[i].b, 0xFF};
    return colours;
}();

}  // namespace

void indexed_to_rgb(std::span<const std::uint8_t> indexed, std::span<std::uint8_t> rgb) {
    // Each pixel is stored as four bytes whose fourth the next pixel overwrites: one store a
    // pixel instead of three. Only the last pixel is stored as three, to stay inside `rgb`.
    const std::size_t pixels = std::min(indexed.size(), rgb.size() / 3);
    if (pixels == 0) return;
    std::uint8_t* out = rgb.data();
    for (std::size_t i = 0; i + 1 < pixels; ++i) std::memcpy(out + i * 3, kFourBytes[indexed[i] & 0x0F].data(), 4);
    std::memcpy(out + (pixels - 1) * 3, kFourBytes[indexed[pixels - 1] & 0x0F].data(), 3);
}

void indexed_to_rgba(std::span<const std::uint8_t> indexed, std::span<std::uint8_t> rgba) {
    const std::size_t pixels = std::min(indexed.size(), rgba.size() / 4);
    for (std::size_t i = 0; i < pixels; ++i) std::memcpy(rgba.data() + i * 4, kFourBytes[indexed[i] & 0x0F].data(), 4);
}

// The indices are drawn into the tail of `out` itself and spread front to back: the bytes
// stored for pixel i end before index i + 1, so no index is overwritten unread.
void render_rgb(const TextScreen& screen, std::uint64_t display_ms, std::span<std::uint8_t, kRgbBytes> out) {
    std::span<std::uint8_t, kIndexedBytes> indexed(out.data() + kRgbBytes - kIndexedBytes, kIndexedBytes);
    render_indexed(screen, display_ms, indexed);
    indexed_to_rgb(indexed, out);
}

void render_rgba(const TextScreen& screen, std::uint64_t display_ms, std::span<std::uint8_t, kRgbaBytes> out) {
    std::span<std::uint8_t, kIndexedBytes> indexed(out.data() + kRgbaBytes - kIndexedBytes, kIndexedBytes);
    render_indexed(screen, display_ms, indexed);
    indexed_to_rgba(indexed, out);
}

}  // namespace render

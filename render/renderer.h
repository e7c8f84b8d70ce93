// The colour text page as the VGA showed it: 720 x 400 pixels, 9 x 16 cells, the VGA font
// and palette, blink in step with the 70 Hz display.
//
// A pure function of plain bytes: no SDL, no files, no machine, no globals beyond constant
// tables, so the window, the web page and the picture files all show the same pixels and
// it compiles for the browser as it is.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace render {

inline constexpr int kColumns = 80, kRows = 25;
inline constexpr int kCellWidth = 9, kCellHeight = 16;
inline constexpr int kImageWidth = kColumns * kCellWidth;    // 720
inline constexpr int kImageHeight = kRows * kCellHeight;     // 400
inline constexpr int kPageBytes = kColumns * kRows * 2;      // 4000
inline constexpr std::size_t kIndexedBytes = std::size_t{kImageWidth} * kImageHeight;
inline constexpr std::size_t kRgbBytes = kIndexedBytes * 3;
inline constexpr std::size_t kRgbaBytes = kIndexedBytes * 4;

struct Rgb {
    std::uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The 16 colours of the VGA's text palette; the index is the PC colour number.
inline constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The cursor's shapes, named as the machine names its own; a host maps one onto the other
// shape by shape (the renderer knows no machine).
enum class CursorShape : std::uint8_t { hidden = 0, block = 1, normal = 2 };

// What the adapter shows: the page (character byte, attribute byte per cell, row by row),
// the hardware cursor, and the mouse pointer's cell while the driver shows a pointer.
struct TextScreen {
    std::span<const std::uint8_t, kPageBytes> page;
    int cursor_row = 0, cursor_column = 0;
    CursorShape cursor_shape = CursorShape::normal;
    std::optional<std::pair<int, int>> mouse_cell;  // (row, column)
};

// Blink phases on the display's clock (milliseconds since it started). The VGA counts
// 70 Hz frames: blinking characters show for 16 frames and hide for 16; the cursor shows
// for 8 and hides for 8. Both are visible at 0.
bool characters_visible(std::uint64_t display_ms);
bool cursor_visible(std::uint64_t display_ms);
// The first millisecond after display_ms at which either phase flips: when a front end
// that only redraws on change must next redraw an unchanged page.
std::uint64_t next_blink_change(std::uint64_t display_ms);

// What the mouse driver's text pointer does to the cell under it: the colours inverted,
// intensity and blink kept.
constexpr std::uint8_t mouse_attribute(std::uint8_t attribute) { return attribute ^ 0x77; }

// The picture as palette indices (0..15), one byte per pixel, row by row: what indexed
// PNG and GIF files store.
void render_indexed(const TextScreen& screen, std::uint64_t display_ms, std::span<std::uint8_t, kIndexedBytes> out);
// Only text rows [first_row, first_row + rows) of that picture, into their place in `out`;
// the other pixels are left as they were. For a front end that redraws a band of rows.
void render_indexed_rows(const TextScreen& screen, std::uint64_t display_ms, int first_row, int rows,
                         std::span<std::uint8_t, kIndexedBytes> out);
// The same picture as 8-bit RGB triples, row by row.
void render_rgb(const TextScreen& screen, std::uint64_t display_ms, std::span<std::uint8_t, kRgbBytes> out);
// The same picture as RGBA bytes, alpha always 255: what a browser canvas's ImageData holds.
void render_rgba(const TextScreen& screen, std::uint64_t display_ms, std::span<std::uint8_t, kRgbaBytes> out);
// Indices to RGB or RGBA, for a caller that already rendered indices (any pixel count; the
// output may hold the indices in its tail, as render_rgb and render_rgba use it).
void indexed_to_rgb(std::span<const std::uint8_t> indexed, std::span<std::uint8_t> rgb);
void indexed_to_rgba(std::span<const std::uint8_t> indexed, std::span<std::uint8_t> rgba);

}  // namespace render

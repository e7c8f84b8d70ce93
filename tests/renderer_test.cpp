// The text-mode renderer: cells against pixels read from the font itself, blink and cursor
// timing, and the whole title screen against a committed hash.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "game.h"
#include "picture_changes.h"
#include "renderer.h"
#include "support.h"

namespace {

constexpr int kWidth = render::kCellWidth, kHeight = render::kCellHeight;

// The font's own pixels, straight from FreeType and without the generated table or the
// code page table: the case says which Unicode character it means.
class FontPixels {
public:
    FontPixels() {
        EXPECT_EQ(FT_Init_FreeType(&library_), 0);
        EXPECT_EQ(FT_New_Face(library_, TAPATAN_VGA_FONT, 0, &face_), 0) << TAPATAN_VGA_FONT;
        FT_Set_Pixel_Sizes(face_, 0, kHeight);
    }
    ~FontPixels() {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    FontPixels(const FontPixels&) = delete;
    FontPixels& operator=(const FontPixels&) = delete;

    // ink[y][x] for the character in a 9 x 16 cell whose baseline is the font's ascender.
    std::array<std::array<bool, kWidth>, kHeight> ink(char32_t character) {
        std::array<std::array<bool, kWidth>, kHeight> cell{};
        EXPECT_EQ(FT_Load_Char(face_, character, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
        const FT_GlyphSlot slot = face_->glyph;
        const int top = static_cast<int>(face_->size->metrics.ascender / 64) - slot->bitmap_top;
        for (int y = 0; y < static_cast<int>(slot->bitmap.rows); ++y)
            for (int x = 0; x < static_cast<int>(slot->bitmap.width); ++x) {
                const unsigned char byte = slot->bitmap.buffer[y * slot->bitmap.pitch + x / 8];
                if ((byte >> (7 - x % 8)) & 1) cell.at(static_cast<std::size_t>(top + y)).at(static_cast<std::size_t>(slot->bitmap_left + x)) = true;
            }
        return cell;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

struct Page {
    std::array<std::uint8_t, render::kPageBytes> bytes{};
    Page() {
        for (std::size_t i = 0; i < bytes.size(); i += 2) bytes[i + 1] = 0x07;
    }
    void put(int row, int column, std::uint8_t code, std::uint8_t attribute) {
        bytes[static_cast<std::size_t>(row * 160 + column * 2)] = code;
        bytes[static_cast<std::size_t>(row * 160 + column * 2 + 1)] = attribute;
    }
};

std::vector<std::uint8_t> render_indexed(const render::TextScreen& screen, std::uint64_t ms) {
    std::vector<std::uint8_t> image(render::kIndexedBytes);
    render::render_indexed(screen, ms, std::span<std::uint8_t, render::kIndexedBytes>(image));
    return image;
}

std::uint8_t pixel(const std::vector<std::uint8_t>& image, int x, int y) {
    return image[static_cast<std::size_t>(y * render::kImageWidth + x)];
}

TEST(Renderer, CellsShowTheFontInTheirColoursBlinkAndCursor) {
    using Shape = render::CursorShape;
    struct Case {
        const char* what;
        std::uint8_t code;
        char32_t character;  // what the code shows in code page 437
        std::uint8_t attribute;
        std::uint64_t ms;
        Shape cursor;  // the cursor sits on the cell unless hidden
        bool mouse;
        int ink, paper;        // expected colours
        bool glyph;            // the character's pixels show
        int cursor_from = 16;  // scan lines from here down are all ink
    } cases[] = {
        {"white on blue", 'A', U'A', 0x1F, 0, Shape::hidden, false, 15, 1, true},
        {"yellow on red", 'A', U'A', 0x4E, 0, Shape::hidden, false, 14, 4, true},
        {"a symbol of the low codes", 0x02, U'\u263B', 0x0E, 0, Shape::hidden, false, 14, 0, true},
        {"a line-drawing glyph", 0xC4, U'\u2500', 0x2A, 0, Shape::hidden, false, 10, 2, true},
        {"a double-line corner", 0xC9, U'\u2554', 0x1E, 0, Shape::hidden, false, 14, 1, true},
        {"bit 7 blinks, it does not brighten the background", 'A', U'A', 0xF1, 0, Shape::hidden, false, 1, 7, true},
        {"blinking, first 16 frames: shown", 'A', U'A', 0x9F, 228, Shape::hidden, false, 15, 1, true},
        {"blinking, next 16 frames: background only", 'A', U'A', 0x9F, 229, Shape::hidden, false, 15, 1, false},
        {"blinking, third 16 frames: shown again", 'A', U'A', 0x9F, 458, Shape::hidden, false, 15, 1, true},
        {"normal cursor: scan lines 14 and 15", 'A', U'A', 0x1F, 0, Shape::normal, false, 15, 1, true, 14},
        {"block cursor: the whole cell", 'A', U'A', 0x1F, 0, Shape::block, false, 15, 1, true, 0},
        {"cursor in its off phase", 'A', U'A', 0x1F, 115, Shape::normal, false, 15, 1, true},
        {"cursor back on after 16 frames", 'A', U'A', 0x1F, 229, Shape::block, false, 15, 1, true, 0},
        {"cursor over a blinking cell in its off phase", 'A', U'A', 0x9F, 229, Shape::normal, false, 15, 1, false, 14},
        {"mouse pointer: colours inverted", 'A', U'A', 0x1F, 0, Shape::hidden, true, 8, 6, true},
        {"mouse pointer keeps blink", 'A', U'A', 0x9F, 229, Shape::hidden, true, 8, 6, false},
    };
    FontPixels font;
    constexpr int kRow = 12, kColumn = 40;
    for (const Case& c : cases) {
        Page page;
        page.put(kRow, kColumn, c.code, c.attribute);
        render::TextScreen screen{page.bytes, kRow, kColumn, c.cursor, std::nullopt};
        if (c.mouse) screen.mouse_cell = std::pair{kRow, kColumn};
        const auto image = render_indexed(screen, c.ms);
        const auto ink = font.ink(c.character);
        int mismatches = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool lit = y >= c.cursor_from || (c.glyph && ink[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
                mismatches += pixel(image, kColumn * kWidth + x, kRow * kHeight + y) != (lit ? c.ink : c.paper);
            }
        EXPECT_EQ(mismatches, 0) << c.what;
        // The neighbours are untouched: blank light grey on black is all black.
        EXPECT_EQ(pixel(image, kColumn * kWidth - 1, kRow * kHeight), 0) << c.what;
        EXPECT_EQ(pixel(image, (kColumn + 1) * kWidth, kRow * kHeight + 15), 0) << c.what;
    }
}

TEST(Renderer, LineDrawingJoinsItsNeighbourAcrossTheNinthColumn) {
    Page page;
    // ═ ─ beside each other, and a letter, whose ninth column stays empty.
    page.put(3, 10, 0xCD, 0x0F);
    page.put(3, 11, 0xCD, 0x0F);
    page.put(3, 12, 0xC4, 0x0F);
    page.put(3, 13, 0xC4, 0x0F);
    page.put(3, 14, 'H', 0x0F);
    const auto image = render_indexed({page.bytes, 0, 0, render::CursorShape::hidden, std::nullopt}, 0);
    int joined_lines = 0;
    for (int y = 3 * kHeight; y < 4 * kHeight; ++y) {
        for (int column : {10, 12}) {
            const int ninth = column * kWidth + 8;
            EXPECT_EQ(pixel(image, ninth, y), pixel(image, ninth - 1, y)) << "column " << column << " line " << y;
            EXPECT_EQ(pixel(image, ninth, y), pixel(image, ninth + 1, y)) << "column " << column << " line " << y;
            joined_lines += pixel(image, ninth, y) == 15;
        }
        EXPECT_EQ(pixel(image, 14 * kWidth + 8, y), 0) << "a letter's ninth column, line " << y;
    }
    EXPECT_EQ(joined_lines, 3);  // the double line's two and the single line's one
}

TEST(Renderer, BlinkPhasesFollowTheSeventyHertzFrames) {
    struct Case {
        std::uint64_t ms;
        bool characters, cursor;
        std::uint64_t next_change;
    } cases[] = {
        {0, true, true, 115},      // frame 8 begins at 114.3 ms
        {114, true, true, 115},    {115, true, false, 229},  {228, true, false, 229},
        {229, false, true, 343},   {457, false, false, 458}, {458, true, true, 572},
        {1000, true, true, 1029},  // frame 70: a third of the way into the fifth cycle of 16
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render::characters_visible(c.ms), c.characters) << c.ms;
        EXPECT_EQ(render::cursor_visible(c.ms), c.cursor) << c.ms;
        EXPECT_EQ(render::next_blink_change(c.ms), c.next_change) << c.ms;
    }
    // Nothing flips between one change and the next.
    for (std::uint64_t ms = 0; ms < 2000; ms = render::next_blink_change(ms)) {
        const std::uint64_t next = render::next_blink_change(ms);
        EXPECT_EQ(render::cursor_visible(next - 1), render::cursor_visible(ms)) << ms;
        EXPECT_NE(render::cursor_visible(next), render::cursor_visible(ms)) << ms;
    }
}

// FNV-1a over the palette indices.
std::uint64_t image_hash(const std::vector<std::uint8_t>& image) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::uint8_t byte : image) hash = (hash ^ byte) * 0x100000001b3ull;
    return hash;
}

// A front end that redraws only the changed band of rows over its last picture shows what
// a whole redraw would: here at the title's blink flip, and nothing outside the band moves.
TEST(Renderer, ABandOfRowsDrawnOverTheLastPictureIsTheWholePicture) {
    const auto title = testing_support::run_program("", [] { pc::main(); });
    const render::TextScreen screen{title.video, title.cursor.row, title.cursor.column,
                                    static_cast<render::CursorShape>(title.cursor.shape), std::nullopt};
    constexpr std::uint64_t kCharacterFlip = 229;
    auto picture = render_indexed(screen, 0);
    const host::RowBand band =
        host::changed_rows(host::picture_state(screen, 0), host::picture_state(screen, kCharacterFlip));
    ASSERT_LT(band.count, render::kRows);  // the title blinks in a few rows only
    render::render_indexed_rows(screen, kCharacterFlip, band.first, band.count,
                                std::span<std::uint8_t, render::kIndexedBytes>(picture));
    EXPECT_EQ(picture, render_indexed(screen, kCharacterFlip));

    std::vector<std::uint8_t> untouched(render::kIndexedBytes, 0xEE);
    render::render_indexed_rows(screen, 0, 5, 2, std::span<std::uint8_t, render::kIndexedBytes>(untouched));
    const auto rows = [&](int first, int last) {
        return std::vector<std::uint8_t>(untouched.begin() + first * kHeight * render::kImageWidth,
                                         untouched.begin() + last * kHeight * render::kImageWidth);
    };
    EXPECT_EQ(rows(0, 5), std::vector<std::uint8_t>(5 * kHeight * render::kImageWidth, 0xEE));
    EXPECT_EQ(rows(7, 25), std::vector<std::uint8_t>(18 * kHeight * render::kImageWidth, 0xEE));
    const auto whole = render_indexed(screen, 0);
    EXPECT_TRUE(std::equal(whole.begin() + 5 * kHeight * render::kImageWidth, whole.begin() + 7 * kHeight * render::kImageWidth,
                           untouched.begin() + 5 * kHeight * render::kImageWidth));
}

TEST(Renderer, TitleScreenIsTheCommittedPicture) {
    const auto title = testing_support::run_program("", [] { pc::main(); });
    const render::TextScreen screen{title.video, title.cursor.row, title.cursor.column,
                                    static_cast<render::CursorShape>(title.cursor.shape), std::nullopt};
    const auto indexed = render_indexed(screen, 0);
    // A deliberate change to what a player sees updates this; look at the picture first:
    // `build/tapatan --script - --png DIR </dev/null` writes it as DIR/0001.png.
    constexpr std::uint64_t kTitleHash = 0x9682c46faa86e22c;
    EXPECT_EQ(image_hash(indexed), kTitleHash) << std::hex << image_hash(indexed);

    // The RGB and RGBA pictures are the same one in the palette's colours.
    std::vector<std::uint8_t> rgb(render::kRgbBytes), rgba(render::kRgbaBytes);
    std::vector<std::uint8_t> expected_rgb, expected_rgba;
    render::render_rgb(screen, 0, std::span<std::uint8_t, render::kRgbBytes>(rgb));
    render::render_rgba(screen, 0, std::span<std::uint8_t, render::kRgbaBytes>(rgba));
    for (std::uint8_t index : indexed) {
        const render::Rgb colour = render::kVgaPalette[index];
        expected_rgb.insert(expected_rgb.end(), {colour.r, colour.g, colour.b});
        expected_rgba.insert(expected_rgba.end(), {colour.r, colour.g, colour.b, 0xFF});
    }
    EXPECT_TRUE(rgb == expected_rgb);
    EXPECT_TRUE(rgba == expected_rgba);
}

}  // namespace

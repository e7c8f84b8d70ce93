// Draws the menu icons from the game's own screen: the board with player 1's face placed on
// the centre point, as a transcript of the headless runner has it, rendered by the text-mode
// renderer and cut to a square around the face, so the icon shows the very pixels a player
// sees: the face in its black cell between the green bars of the grid, 16 pixels square,
// enlarged by whole pixels to each size (a multiple of 16), so every size shows the same
// picture.
//   tapatan_icon_tool TRANSCRIPT OUT_DIR SIZE...   writes OUT_DIR/SIZE.png
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "indexed_image.h"
#include "png_file.h"
#include "renderer.h"

namespace {

constexpr std::uint8_t kFace = 2;  // player 1's symbol
constexpr int kBoardTop = 6, kBoardBottom = 18;

// The page of the transcript's first snapshot: 25 lines of glyphs after the "snap" line,
// then 25 lines of hex, each cell's character byte and attribute byte.
std::optional<std::vector<std::uint8_t>> first_page(std::istream& in) {
    std::string line;
    while (std::getline(in, line) && line.rfind("snap ", 0) != 0) {}
    if (!in) return std::nullopt;
    for (int row = 0; row < render::kRows; ++row) std::getline(in, line);
    std::vector<std::uint8_t> page;
    for (int row = 0; row < render::kRows; ++row) {
        if (!std::getline(in, line) || line.size() != 4 * render::kColumns) return std::nullopt;
        for (std::size_t i = 0; i < line.size(); i += 2) {
            std::uint8_t byte = 0;
            if (std::from_chars(line.data() + i, line.data() + i + 2, byte, 16).ec != std::errc{}) return std::nullopt;
            page.push_back(byte);
        }
    }
    return page;
}

// The side of the square cut from the screen: the height of a cell.
constexpr int kCutSide = render::kCellHeight;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: tapatan_icon_tool TRANSCRIPT OUT_DIR SIZE...\n";
        return 2;
    }
    std::ifstream transcript(argv[1]);
    auto page = first_page(transcript);
    if (!page) {
        std::cerr << "tapatan_icon_tool: no snapshot in " << argv[1] << "\n";
        return 1;
    }
    std::optional<std::pair<int, int>> face;  // (row, column) on the board
    for (int row = kBoardTop; row <= kBoardBottom && !face; ++row)
        for (int column = 0; column < render::kColumns && !face; ++column)
            if ((*page)[static_cast<std::size_t>((row * render::kColumns + column) * 2)] == kFace) face = {row, column};
    if (!face) {
        std::cerr << "tapatan_icon_tool: no face on the board in " << argv[1] << "\n";
        return 1;
    }

    std::vector<std::uint8_t> screen(render::kIndexedBytes);
    const render::TextScreen text{.page = std::span<const std::uint8_t, render::kPageBytes>(page->data(), render::kPageBytes),
                                  .cursor_row = 0,
                                  .cursor_column = 0,
                                  .cursor_shape = render::CursorShape::hidden,
                                  .mouse_cell = std::nullopt};
    render::render_indexed(text, 0, std::span<std::uint8_t, render::kIndexedBytes>(screen.data(), screen.size()));
    // The face cell's centre, rounded to the right and down for even sides.
    const int centre_x = face->second * render::kCellWidth + render::kCellWidth / 2 + 1;
    const int centre_y = face->first * render::kCellHeight + render::kCellHeight / 2;

    for (int i = 3; i < argc; ++i) {
        const int size = std::stoi(argv[i]);
        if (size < kCutSide || size % kCutSide != 0) {
            std::cerr << "tapatan_icon_tool: " << size << " is not a multiple of " << kCutSide << "\n";
            return 2;
        }
        const int scale = size / kCutSide;
        const int left = centre_x - kCutSide / 2, top = centre_y - kCutSide / 2;
        pictures::IndexedImage icon{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size)};
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                icon.pixels[static_cast<std::size_t>(y * size + x)] =
                    screen[static_cast<std::size_t>((top + y / scale) * render::kImageWidth + left + x / scale)];
        const std::string path = std::string(argv[2]) + "/" + std::to_string(size) + ".png";
        if (auto error = pictures::write_png(path, icon)) {
            std::cerr << "tapatan_icon_tool: " << path << ": " << *error << "\n";
            return 1;
        }
    }
    return 0;
}

/*
 * Draws a text screen at its native size and enlarges it by repeating whole pixels, so the result
 * holds the same palette indices and no blended colours.
 */
#include "indexed_image.h"

#include <algorithm>

namespace pictures {

IndexedImage render_scaled(const render::TextScreen& screen, std::uint64_t display_ms, int scale) {
    std::vector<std::uint8_t> native(render::kIndexedBytes);
    render::render_indexed(screen, display_ms, std::span<std::uint8_t, render::kIndexedBytes>(native));
    if (scale == 1) return {render::kImageWidth, render::kImageHeight, std::move(native)};

    IndexedImage image{render::kImageWidth * scale, render::kImageHeight * scale, {}};
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    const auto width = static_cast<std::size_t>(image.width);
    for (int y = 0; y < render::kImageHeight; ++y) {
        // At scale 2, source row 5 goes to row 10, where source pixel 3 fills columns 6 and 7; row
        // 10 is then copied to row 11. Building one line and copying it saves widening the same
        // pixels again.
        std::uint8_t* line = image.pixels.data() + static_cast<std::size_t>(y * scale) * width;
        const std::uint8_t* source = native.data() + static_cast<std::size_t>(y) * render::kImageWidth;
        for (int x = 0; x < render::kImageWidth; ++x)
            std::fill_n(line + static_cast<std::size_t>(x * scale), scale, source[x]);
        for (int copy = 1; copy < scale; ++copy) std::copy_n(line, width, line + static_cast<std::size_t>(copy) * width);
    }
    return image;
}

}  // namespace pictures

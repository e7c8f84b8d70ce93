// A picture as VGA palette indices, one byte per pixel, row by row: what the renderer draws
// and what the indexed PNG and GIF files store.
#pragma once

#include <cstdint>
#include <vector>

#include "renderer.h"

namespace pictures {

struct IndexedImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    friend bool operator==(const IndexedImage&, const IndexedImage&) = default;
};

// The screen rendered at `display_ms`, each pixel enlarged to `scale` x `scale`.
IndexedImage render_scaled(const render::TextScreen& screen, std::uint64_t display_ms, int scale);

}  // namespace pictures

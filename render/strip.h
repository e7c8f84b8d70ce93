// The strip of words below the picture, for the front ends that draw pixels: one row of
// cells as wide as the picture, in the VGA font, light grey on black, so it reads as the
// PC's own lettering but stands outside the PC's 80 x 25 page.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "renderer.h"

namespace render {

inline constexpr int kStripHeight = kCellHeight;
inline constexpr std::size_t kStripBytes = std::size_t{kImageWidth} * kStripHeight;

// `codes`: code page 437 characters; beyond 80 they are cut. Palette indices out.
void render_strip(std::string_view codes, std::span<std::uint8_t, kStripBytes> out);

}  // namespace render

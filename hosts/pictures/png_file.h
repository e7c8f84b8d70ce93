// Indexed PNG files in the VGA palette (16 colours, 4 bits a pixel), through libpng.
#pragma once

#include <optional>
#include <string>

#include "indexed_image.h"

namespace pictures {

// Writes `image` to `path`; on failure, the reason.
std::optional<std::string> write_png(const std::string& path, const IndexedImage& image);

}  // namespace pictures

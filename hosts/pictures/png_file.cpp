/*
 * Writes an indexed picture as a PNG file, with the VGA palette as its colour map.
 */
#include "png_file.h"

#include <png.h>

#include <array>

namespace pictures {

std::optional<std::string> write_png(const std::string& path, const IndexedImage& image) {
    // libpng's simplified writer picks 4 bits a pixel for a 16-entry colour map.
    std::array<std::uint8_t, 16 * 3> colour_map{};
    // Entries are packed as red, green, blue, so colour 2 takes bytes 6 to 8. The map has room for
    // 16 colours and the palette must not exceed that.
    for (std::size_t i = 0; i < render::kVgaPalette.size(); ++i) {
        colour_map[i * 3] = render::kVgaPalette[i].r;
        colour_map[i * 3 + 1] = render::kVgaPalette[i].g;
        colour_map[i * 3 + 2] = render::kVgaPalette[i].b;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB_COLORMAP;
    png.colormap_entries = static_cast<png_uint_32>(render::kVgaPalette.size());
    // The row stride is the width because pixels are single bytes without padding between rows.
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), image.width, colour_map.data())) {
        std::string reason = png.message;
        png_image_free(&png);
        return reason;
    }
    return std::nullopt;
}

}  // namespace pictures

// What the script runner's picture options ask for: --png DIR, --gif FILE, --scale N.
#pragma once

#include <string>

namespace pictures {

struct PictureOptions {
    static constexpr int kLargestScale = 4;

    std::string png_directory;  // empty: no PNG files
    std::string gif_path;       // empty: no GIF
    int scale = 1;              // 1..kLargestScale: each pixel as scale x scale

    bool wanted() const { return !png_directory.empty() || !gif_path.empty(); }
};

}  // namespace pictures

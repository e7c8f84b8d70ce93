// What the script runner's picture options ask for: --png DIR, --gif FILE, --scale N.
#pragma once

#include <cstdint>
#include <string>

namespace pictures {

struct PictureOptions {
    static constexpr int kLargestScale = 4;
    // The most one run's GIF may hold: a game of an hour is a few megabytes, but a script
    // that waits on a blinking screen for days would fill a disk, a frame per blink.
    static constexpr std::uint64_t kLargestGif = 32 * 1024 * 1024;

    std::string png_directory;  // empty: no PNG files
    std::string gif_path;       // empty: no GIF
    int scale = 1;              // 1..kLargestScale: each pixel as scale x scale
    // The GIF stops with the first frame that takes it to this many bytes.
    std::uint64_t gif_limit = kLargestGif;

    bool wanted() const { return !png_directory.empty() || !gif_path.empty(); }
};

}  // namespace pictures

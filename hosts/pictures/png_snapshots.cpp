#include "png_snapshots.h"

#include <cstdio>

#include "indexed_image.h"
#include "png_file.h"
#include "quoted.h"

namespace pictures {

void PngSnapshots::snapshot(const render::TextScreen& screen) {
    if (error_) return;
    char name[24];
    std::snprintf(name, sizeof name, "/%04d.png", ++written_);
    const std::string path = directory_ + name;
    // Time 0 is when both the characters and the cursor show.
    if (auto failure = write_png(path, render_scaled(screen, 0, scale_))) error_ = text::file_name(path) + ": " + *failure;
}

}  // namespace pictures

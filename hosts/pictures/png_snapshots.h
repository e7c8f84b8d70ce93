// Every transcript snapshot as a numbered PNG: DIR/0001.png, DIR/0002.png, ... in order.
#pragma once

#include <optional>
#include <string>

#include "renderer.h"

namespace pictures {

class PngSnapshots {
public:
    PngSnapshots(std::string directory, int scale) : directory_(std::move(directory)), scale_(scale) {}

    // Writes the next file, blinking cells and the cursor in their visible phase, as a
    // player would pick a moment to look. After a failure it writes nothing more.
    void snapshot(const render::TextScreen& screen);
    const std::optional<std::string>& error() const { return error_; }

private:
    std::string directory_;
    int scale_;
    int written_ = 0;
    std::optional<std::string> error_;
};

}  // namespace pictures

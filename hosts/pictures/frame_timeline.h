// When a GIF's frames change and how long each is held. Pictures arrive with the moment
// they start to show; each becomes a frame held until the next, on the virtual clock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "indexed_image.h"

namespace pictures {

class FrameTimeline {
public:
    // Browsers slow frames shorter than this to a tenth of a second, so no frame is shorter.
    static constexpr std::uint64_t kShortestFrameMs = 20;

    // Receives each finished frame and its delay in hundredths of a second.
    using Emit = std::function<void(const IndexedImage& picture, int delay_cs)>;
    explicit FrameTimeline(Emit emit) : emit_(std::move(emit)) {}

    // From `t` on (never earlier than the last call's t), `picture` shows. A change less
    // than kShortestFrameMs after the frame began replaces that frame's picture instead.
    void show(std::uint64_t t, const IndexedImage& picture);
    // Nothing shows after `t`: the last frame is emitted, held at least kShortestFrameMs.
    void end(std::uint64_t t);

private:
    // Delays are differences of rounded clock readings, so their rounding never adds up:
    // the delays sum to the rounded length of the run.
    static int centiseconds(std::uint64_t t) { return static_cast<int>((t + 5) / 10); }

    struct Frame {
        std::uint64_t start;
        IndexedImage picture;
    };
    Emit emit_;
    std::optional<Frame> pending_;
};

}  // namespace pictures

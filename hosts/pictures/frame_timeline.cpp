/*
 * Holds one picture back until its successor or the end fixes its length, then emits it.
 */
#include "frame_timeline.h"

#include <algorithm>

namespace pictures {

void FrameTimeline::show(std::uint64_t t, const IndexedImage& picture) {
    if (!pending_) {
        pending_ = Frame{t, picture};
        return;
    }
    if (picture == pending_->picture) return;
    if (t - pending_->start < kShortestFrameMs) {
        // The start stays, so a run of quick changes cannot keep postponing the frame's end.
        pending_->picture = picture;
        return;
    }
    // Starts at 0, 25 and 50 give delays of 3 and 2, summing to 5.
    emit_(pending_->picture, centiseconds(t) - centiseconds(pending_->start));
    pending_ = Frame{t, picture};
}

void FrameTimeline::end(std::uint64_t t) {
    if (!pending_) return;
    constexpr int kShortestCs = static_cast<int>(kShortestFrameMs / 10);
    emit_(pending_->picture, std::max(centiseconds(t) - centiseconds(pending_->start), kShortestCs));
    pending_.reset();
}

}  // namespace pictures

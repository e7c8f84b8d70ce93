// The script runner's picture files: --png DIR (every snapshot) and --gif FILE (the run).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "gif_replay.h"
#include "picture_options.h"
#include "png_snapshots.h"
#include "run_observer.h"

namespace pictures {

class PictureRecorder final : public host::RunObserver {
public:
    // Makes the PNG directory if needed and creates the GIF, so an unwritable place is
    // found before anything runs: then nullptr and the reason in `error`.
    static std::unique_ptr<PictureRecorder> create(const PictureOptions& options, std::string& error);

    void program_paused(std::uint64_t t, const pc::Machine& machine) override;
    void snapshot_taken(std::uint64_t t, const pc::Machine& machine) override;
    void run_ended(std::uint64_t t, const pc::Machine& machine) override;

    // The first file that could not be written, with the reason.
    std::optional<std::string> error() const;

private:
    PictureRecorder() = default;
    std::optional<PngSnapshots> png_;
    std::unique_ptr<GifReplay> gif_;
    std::string gif_path_;
    std::uint64_t gif_limit_ = 0;
};

}  // namespace pictures

/*
 * Opens the picture files a run asks for and passes the run's events on to them. create makes or
 * checks each place first, so a bad path is reported before the run; PNG files are then written at
 * snapshots only, while the GIF also follows every pause. Call error after run_ended, since
 * finishing the GIF can still fail.
 */
#include "picture_recorder.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "fifo_reader.h"
#include "machine_screen.h"
#include "quoted.h"

namespace pictures {

std::unique_ptr<PictureRecorder> PictureRecorder::create(const PictureOptions& options, std::string& error) {
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<PictureRecorder> recorder(new PictureRecorder);
    if (!options.png_directory.empty()) {
        const std::filesystem::path directory(options.png_directory);
        std::error_code failure;
        std::filesystem::create_directories(directory, failure);
        // What counts is that a directory is there now, so one that already existed passes;
        // `failure` only words the message.
        if (!std::filesystem::is_directory(directory)) {
            error = "cannot make the picture directory " + text::file_name(options.png_directory) +
                    (failure ? ": " + failure.message() : ": not a directory");
            return nullptr;
        }
        // Adding a file to a directory takes both write and search permission.
        if (::access(directory.c_str(), W_OK | X_OK) != 0) {
            error = "cannot write in the picture directory " + text::file_name(options.png_directory);
            return nullptr;
        }
        recorder->png_.emplace(options.png_directory, options.scale);
    }
    if (!options.gif_path.empty()) {
        output::FifoReaderCheck fifo(options.gif_path);
        // Opening a FIFO for writing normally waits for a reader, so this is asked before the file
        // is created.
        if (fifo.nobody_reads()) {
            error = "cannot write the GIF " + text::file_name(options.gif_path) + ": " + output::kFifoWithoutReader;
            return nullptr;
        }
        // The size must match what render_scaled returns for the same scale.
        auto file = GifFile::create(options.gif_path, render::kImageWidth * options.scale,
                                    render::kImageHeight * options.scale, error);
        if (!file) {
            error = "cannot write the GIF " + text::file_name(options.gif_path) + ": " + error;
            return nullptr;
        }
        recorder->gif_ = std::make_unique<GifReplay>(std::move(*file), options.scale, options.gif_limit);
        recorder->gif_limit_ = options.gif_limit;
        recorder->gif_path_ = options.gif_path;
    }
    return recorder;
}

void PictureRecorder::program_paused(std::uint64_t t, const pc::Machine& machine) {
    if (gif_) gif_->sample(t, host::screen_of(machine));
}

void PictureRecorder::snapshot_taken(std::uint64_t t, const pc::Machine& machine) {
    if (png_) png_->snapshot(host::screen_of(machine));
    // The final snapshot follows the program's last words, which no call showed yet.
    if (gif_) gif_->sample(t, host::screen_of(machine));
}

void PictureRecorder::run_ended(std::uint64_t t, const pc::Machine&) {
    if (gif_) gif_->finish(t);
}

// Only one message comes out: a PNG failure goes before a GIF failure, and reaching the limit is
// told only when neither failed.
std::optional<std::string> PictureRecorder::error() const {
    if (png_ && png_->error()) return png_->error();
    if (gif_ && gif_->error()) return text::file_name(gif_path_) + ": " + *gif_->error();
    if (gif_ && gif_->stopped_at()) {
        // A limit of 33554432 reads as "32 MB", while 1000000 is no whole multiple of 1048576 and
        // reads as "1000000 bytes".
        std::string limit = gif_limit_ % (1 << 20) == 0 ? std::to_string(gif_limit_ >> 20) + " MB"
                                                        : std::to_string(gif_limit_) + " bytes";
        return text::file_name(gif_path_) + ": it reached the " + limit + " a GIF may hold, so it ends at t=" +
               std::to_string(*gif_->stopped_at()) + " (the run and its transcript went on to the end)";
    }
    return std::nullopt;
}

}  // namespace pictures

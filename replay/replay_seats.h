// What the command line put at the keyboard of an interactive front end: a replay to give,
// a recording to keep, or both. Every front end seats them the same way.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host_layer.h"
#include "recorder.h"
#include "recording_file.h"
#include "replay.h"

namespace replay {

class Seats {
public:
    // Reads the script to replay and starts the recording file (either may be absent) before
    // the front end takes the screen, so a file that cannot be used is told at once: throws
    // std::runtime_error with a message naming it. `recorded_by` goes into the recording's
    // first line ("tapatan 1.0.0 in the terminal").
    Seats(const std::optional<std::string>& replay_path, const std::optional<std::string>& record_path,
          std::string_view recorded_by);
    Seats(const Seats&) = delete;
    Seats& operator=(const Seats&) = delete;

    // The seating for the front end: the replay next to the front end (behind `inside`, if
    // given), the recorder outermost, where it sees every key the program gets. Valid while
    // this lives; call once per run.
    pc::Seating seating(pc::Seating inside = {});

    // The run ended with `status`: the recording's last line says how.
    void finish(int status);

private:
    std::optional<script::Script> script_;
    std::unique_ptr<RecordingFile> file_;
    std::unique_ptr<Replay> replay_;
    std::unique_ptr<Recorder> recorder_;
};

}  // namespace replay

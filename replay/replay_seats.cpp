/*
 * Loads the script and opens the recording at construction, then builds the chain of layers once
 * the front end exists. The recorder wraps the replay, so replayed keys are recorded like typed
 * ones. The layers are owned here and the seating captures this object, so it has to outlive the
 * run. After the run, finish asks the recorder how it was stopped and closes the recording with
 * that.
 */
#include "replay_seats.h"

#include <stdexcept>

namespace replay {

Seats::Seats(const std::optional<std::string>& replay_path, const std::optional<std::string>& record_path,
             std::string_view recorded_by) {
    if (replay_path) {
        auto loaded = script::load(replay_path->c_str());
        if (auto* error = std::get_if<std::string>(&loaded)) throw std::runtime_error(*error);
        script_ = std::move(std::get<script::Script>(loaded));
    }
    if (record_path) file_ = std::make_unique<RecordingFile>(*record_path, recorded_by);
}

pc::Seating Seats::seating(pc::Seating inside) {
    return [this, inside = std::move(inside)](pc::Host& front_end) -> pc::Host& {
        pc::Host* host = &pc::seat(inside, front_end);
        // The script is moved into the replay, so one seating uses it up.
        if (script_) host = (replay_ = std::make_unique<Replay>(*host, std::move(*script_))).get();
        if (file_) host = (recorder_ = std::make_unique<Recorder>(*host, *file_)).get();
        return *host;
    };
}

void Seats::finish(int status) {
    // A front end that never started leaves a file of its own as it was.
    if (!file_ || (!recorder_ && !file_->started())) return;
    std::string how = recorder_ ? "the program ended" : "the game never started";
    if (recorder_ && recorder_->stopped_by()) {
        const pc::Halt& halt = *recorder_->stopped_by();
        switch (halt.cause) {
            case pc::Halt::Cause::break_key: how = "Ctrl+C"; break;
            case pc::Halt::Cause::signal:
                // Statuses above 128 are read as 128 plus the signal number, so 143 is written as
                // signal 15.
                how = halt.status > 128 ? "signal " + std::to_string(halt.status - 128) : "stopped from outside";
                break;
            case pc::Halt::Cause::out_of_input: how = "no more keys"; break;
            case pc::Halt::Cause::exit: break;
        }
    }
    file_->comment(" end: " + how + ", status " + std::to_string(status));
}

}  // namespace replay

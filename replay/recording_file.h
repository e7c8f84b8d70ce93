// The file a recording goes to: a key script written line by line as the game goes, so a
// crash or a signal leaves everything up to then readable.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "keyboard.h"
#include "recording_sink.h"
#include "script.h"

namespace replay {

class RecordingFile final : public RecordingSink {
public:
    // Opens `path` for a recording that `what` makes (its first line says so, and when, in
    // UTC). A file of its own is emptied only when the recording's first line is written,
    // once the front end runs, so a run that never starts leaves it as it was (and one it
    // made, removed); anything else (a pipe, a device) gets the first line at once.
    // Throws std::runtime_error naming the file when it cannot be written, or is a FIFO
    // that nobody reads.
    RecordingFile(const std::string& path, std::string_view what);
    ~RecordingFile();
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // Whether the recording has begun: its first line is written.
    bool started() const { return started_; }
    // Appends one entry that came at `at` on the program's clock (never before the one
    // before it), on a line of its own, its wait the time since that one, and hands it to
    // the system at once. The first write that fails throws std::runtime_error naming the
    // file, leaving it cut back to its last whole line; from then on nothing more is
    // written, and nothing throws.
    void write(script::Entry entry, std::uint64_t at) override;
    // The program took `count` of the keys written so far from the keyboard, oldest first.
    void keys_read(std::size_t count) override;
    // The run stopped with keys still typed ahead: takes them back off the end of the file
    // (the program never saw them, so a replay must not give them), naming them in a comment.
    void take_back_unread() override;
    // A comment line (`text` without the '#').
    void comment(std::string_view text);

private:
    // Empties a file of its own and writes the first line, once.
    void start();
    void append(const std::string& line);
    // Where the next line goes; -1 where the file cannot seek (a pipe).
    std::int64_t position() const;

    std::string path_;
    std::string first_line_;
    int fd_ = -1;
    bool own_file_ = false;  // a regular file, which can be emptied and cut back
    bool created_ = false;   // made by this recording
    bool started_ = false;
    // Keys written but not yet read by the program: where each one's line starts.
    struct Unread {
        std::int64_t at;
        pc::Key key;
        std::uint64_t previous_ms;  // when the entry before its line came
    };
    std::deque<Unread> unread_;
    std::uint64_t last_ms_ = 0;  // when the last entry in the file came
    bool failed_ = false;
};

}  // namespace replay

// The file a recording goes to: a key script written line by line as the game goes, so a
// crash or a signal leaves everything up to then readable.
#pragma once

#include <cstdint>
#include <deque>
#include <fstream>
#include <string>
#include <string_view>

#include "keyboard.h"
#include "script.h"

namespace replay {

class RecordingFile {
public:
    // Starts `path` afresh with a comment line: `what` recorded it, and when (UTC).
    // Throws std::runtime_error naming the file when it cannot be written.
    RecordingFile(const std::string& path, std::string_view what);

    // Appends one entry on a line of its own and hands it to the system at once. The first
    // write that fails throws std::runtime_error naming the file, leaving it cut back to its
    // last whole line; from then on nothing more is written, and nothing throws.
    void write(const script::Entry& entry);
    // The program took `count` of the keys written so far from the keyboard, oldest first.
    void keys_read(std::size_t count);
    // The run stopped with keys still typed ahead: takes them back off the end of the file
    // (the program never saw them, so a replay must not give them), naming them in a comment.
    void take_back_unread();
    // A comment line (`text` without the '#').
    void comment(std::string_view text);

private:
    void append(const std::string& line);

    std::string path_;
    std::ofstream out_;
    // Keys written but not yet read by the program: where each one's line starts.
    struct Unread {
        std::streamoff at;
        pc::Key key;
    };
    std::deque<Unread> unread_;
    bool failed_ = false;
};

}  // namespace replay

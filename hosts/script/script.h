// Key scripts for the headless runner: what the keys are and when they arrive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "keyboard.h"

namespace script {

// One step of a script: the keys that enter the buffer together (one key, or a bracketed
// group), when they enter, and whether the screen is recorded just before.
// A mouse report: the pointer over cell (row, column) with these buttons held.
struct MouseMove {
    int row, column;
    unsigned buttons;
};

struct Entry {
    std::vector<pc::Key> keys;
    std::optional<MouseMove> mouse;  // instead of keys
    // Milliseconds after the previous entry entered; none: when the program next waits
    // for a key with an empty buffer.
    std::optional<std::uint64_t> wait_ms;
    bool snap = false;
};

struct Script {
    std::vector<Entry> entries;
};

struct ParseError {
    int line;
    std::string token;
    std::string reason;
};

// The (scan code, character code) pair a key token stands for, if it is one.
std::optional<pc::Key> key_for_token(std::string_view token);

std::variant<Script, ParseError> parse(std::string_view text);

// --- the way back, for whatever writes scripts (a recorder) --------------------------------
// The token for a key: its own name where it has one, `key:SCAN:CHAR` otherwise. Parsing
// the token gives the key back, for every key.
std::string token_for_key(pc::Key key);
// One entry as script text (`snap`, `wait:MS`, the key, the bracketed group or the mouse
// event), on one line without its end.
std::string to_text(const Entry& entry);

// Reads and parses the script at `path` ("-": standard input). On failure, the message
// names the file, and the line and token where parsing stopped.
std::variant<Script, std::string> load(const char* path);

}  // namespace script

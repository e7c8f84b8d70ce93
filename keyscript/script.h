// Key scripts for the headless runner: what the keys are and when they arrive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "key_group.h"
#include "keyboard.h"

namespace script {

// A mouse report: the pointer over cell (row, column) with these buttons held.
struct MouseMove {
    constexpr MouseMove(int row_, int column_, unsigned buttons_)
        : row(static_cast<std::uint8_t>(row_)), column(static_cast<std::uint8_t>(column_)),
          buttons(static_cast<std::uint8_t>(buttons_)) {}
    std::uint8_t row, column, buttons;  // 0..24, 0..79, 0..7
};

// One step of a script: the keys that enter the buffer together (one key, or a bracketed
// group) or a mouse report, when they enter, and how many snapshots are recorded just
// before. Small, since a script may hold millions: 48 bytes for a key of its own.
struct Entry {
    KeyGroup keys;
    std::optional<MouseMove> mouse;  // instead of keys
    // Milliseconds after the previous entry entered; none: when the program next waits
    // for a key with an empty buffer.
    std::optional<std::uint64_t> wait_ms;
    std::uint32_t snaps = 0;
};

struct Script {
    std::vector<Entry> entries;
};

struct ParseError {
    std::uint64_t line;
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

// Reads and parses the script at `path` ("-": standard input), refusing one larger than
// kLargestScript. On failure, the message names the file and the system's reason, or the
// line and token (quoted safely) where parsing stopped.
std::variant<Script, std::string> load(const char* path);

}  // namespace script

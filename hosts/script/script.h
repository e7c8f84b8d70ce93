// Key scripts for the headless runner: what the keys are and when they arrive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "keyboard.h"

namespace script {

// A mouse report: the pointer over cell (row, column) with these buttons held.
struct MouseMove {
    std::uint8_t row, column, buttons;
};

// One step of a script: the keys that enter the buffer together (one key, or a bracketed
// group) or one mouse report, when they enter, and how many snapshots are recorded just
// before. The keys themselves live in the script's one key list, so a step costs a few
// bytes however large a script grows.
struct Entry {
    // Milliseconds after the previous entry entered, when `timed`; otherwise the entry
    // comes when the program next waits for a key with an empty buffer.
    std::uint64_t wait = 0;
    std::uint32_t first = 0;  // its first key in Script::keys, or its report in Script::mice
    std::uint32_t count = 0;  // how many keys (0 for a mouse report)
    std::uint32_t snaps = 0;
    bool timed = false;
    bool is_mouse = false;
};

struct Script {
    std::vector<Entry> entries;
    std::vector<pc::Key> keys;
    std::vector<MouseMove> mice;

    std::span<const pc::Key> keys_of(const Entry& entry) const {
        return std::span<const pc::Key>(keys).subspan(entry.first, entry.count);
    }
};

struct ParseError {
    std::uint64_t line;
    std::string token;
    std::string reason;
};

// The (scan code, character code) pair a key token stands for, if it is one.
std::optional<pc::Key> key_for_token(std::string_view token);

std::variant<Script, ParseError> parse(std::string_view text);

}  // namespace script

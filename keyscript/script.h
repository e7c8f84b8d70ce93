// Key scripts for the headless runner: what the keys are and when they arrive.
#pragma once

#include <cstddef>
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
// group), a mouse report or the end of the run, when they come, and how many snapshots are
// recorded just before.
struct Entry {
    KeyGroup keys{};
    std::optional<MouseMove> mouse{};  // instead of keys
    // Milliseconds after the previous entry entered; none: when the program next waits
    // for a key with an empty buffer. The waits before one step add up to at most
    // kLongestWait.
    std::optional<std::uint32_t> wait_ms{};
    std::uint32_t snaps = 0;
    // Instead of keys: the run ends here with this status, as a run stopped from outside
    // (Ctrl+C, a signal, a closed window) ended where it was recorded.
    std::optional<std::uint8_t> exit_status{};
};

// The longest a step may wait, alone or summed over the `wait:` tokens before it.
inline constexpr std::uint32_t kLongestWait = 0xFFFFFFFFu;

struct ParseError {
    std::uint64_t line;
    std::string token;
    std::string reason;
};

// A script that parsed: its text, read again one step at a time as the run needs them, so
// that a script of millions of keys costs little more than its own text.
class Script {
public:
    // Where reading has got to in the text.
    struct Cursor {
        std::size_t at = 0;
        std::uint64_t line = 1;
    };

    Script() = default;

    // Who calls: the schedule, and whatever walks a script's steps. Puts the step at
    // `cursor` into `step` and moves the cursor past it; false at the end of the script.
    bool next(Cursor& cursor, Entry& step) const;
    // How many steps the script holds.
    std::size_t steps() const { return steps_; }

private:
    friend std::variant<Script, ParseError> parse(std::string text);
    std::string text_;
    std::size_t steps_ = 0;
};

// The (scan code, character code) pair a key token stands for, if it is one.
std::optional<pc::Key> key_for_token(std::string_view token);

// Checks the whole text (a UTF-8 byte-order mark before it is skipped, as some editors
// write one) and keeps it: the script, or where and why it cannot be run.
std::variant<Script, ParseError> parse(std::string text);

// --- the way back, for whatever writes scripts (a recorder) --------------------------------
// The token for a key: its own name where it has one, `key:SCAN:CHAR` otherwise. Parsing
// the token gives the key back, for every key.
std::string token_for_key(pc::Key key);
// One entry as script text (`snap`, `wait:MS`, the key, the bracketed group, the mouse
// event or `exit:N`), on one line without its end.
std::string to_text(const Entry& entry);

// Reads and parses the script at `path` ("-": standard input), refusing one larger than
// kLargestScript. On failure, the message names the file and the system's reason, or the
// line and token (quoted safely) where parsing stopped.
std::variant<Script, std::string> load(const char* path);

}  // namespace script

// Turns the bytes a terminal sends into PC key presses: (scan code, character code) pairs
// as the BIOS reports them. A pure function of the bytes and the time they arrive, so it
// does not depend on TERM or terminfo and can be tested byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "keyboard.h"

namespace terminal {

// A mouse report from the terminal: cell (0-based), buttons held (bit 0 left, 1 right,
// 2 middle).
struct MouseReport {
    int row, column;
    unsigned buttons;
    friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

// A terminal's answer to a DECRQM question: whether it knows DEC private mode `mode`
// (value 0 not known, 1 set, 2 reset, 3 always set, 4 always reset).
struct ModeReport {
    int mode, value;
    friend bool operator==(const ModeReport&, const ModeReport&) = default;
};

struct Decoded {
    std::vector<pc::Key> keys;
    std::vector<MouseReport> mouse;
    std::vector<ModeReport> modes;
    // Alt+Enter, which terminals send as Esc then Enter in one burst. It is the front end's
    // full-screen key and never reaches the program.
    std::size_t alt_enters = 0;
};

class KeyDecoder {
public:
    // How long a lone Esc waits for the rest of a sequence before it counts as Esc.
    static constexpr std::uint64_t kEscapeTimeoutMs = 25;
    // The longest sequence taken in. Terminals send under 40 bytes; anything longer is
    // dropped to its end, so no flood of bytes can grow the pending part or hide the keys
    // after it.
    static constexpr std::size_t kLongestSequence = 64;

    // Bytes that arrived at `now_ms`; decoded keys are appended to `out`. What was pending
    // for longer than the timeout is completed first: later bytes are not part of it.
    void feed(std::span<const std::uint8_t> bytes, std::uint64_t now_ms, Decoded& out);
    // Completes a lone Esc or an unfinished sequence once its time is up.
    void tick(std::uint64_t now_ms, Decoded& out);
    // When tick() must next be called, if something is pending.
    std::optional<std::uint64_t> deadline() const;

    // Bytes dropped on purpose: unknown sequences and characters no PC key types.
    std::size_t dropped() const { return dropped_; }
    // Bytes that became keys or mouse reports.
    std::size_t decoded() const { return decoded_; }
    // Bytes still waiting for the rest of a sequence.
    std::size_t pending() const { return pending_.size(); }

private:
    // `fresh_from`: where in what is pending the bytes of the read being fed begin (npos
    // when none are fresh); only a pair within one read can be Alt+Enter.
    void decode(bool timed_out, std::size_t fresh_from, Decoded& out);
    // Drops the rest of an over-long sequence from the front of what is pending.
    void skip_over_long(std::size_t& at);

    std::string pending_;
    std::uint64_t pending_since_ = 0;
    bool skipping_ = false;  // inside a sequence that grew past kLongestSequence
    std::size_t dropped_ = 0;
    std::size_t decoded_ = 0;
};

}  // namespace terminal

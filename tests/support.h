// Running code on a fresh emulated PC fed by a key script, and reading what it left.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine.h"

namespace testing_support {

struct Outcome {
    pc::RunResult result{};
    int runner_status = 0;
    std::array<std::uint8_t, pc::kVideoBytes> video{};
    pc::Cursor cursor{};
    pc::ConsoleState console{};
    std::uint64_t end_ms = 0;
    std::size_t keys_left = 0;
    std::optional<std::uint8_t> pending_scan;
    std::string transcript;

    std::uint8_t ch(int row, int column) const { return video[static_cast<std::size_t>(row * 160 + column * 2)]; }
    std::uint8_t attr(int row, int column) const { return video[static_cast<std::size_t>(row * 160 + column * 2 + 1)]; }
    // The characters of one row, columns from..to inclusive.
    std::string text(int row, int from, int to) const;
    // The "tone ..." lines of the transcript, in order.
    std::vector<std::string> tones() const;
};

// Runs `body` on a new machine whose keys come from `script` (the runner's script syntax).
Outcome run_program(std::string_view script, const std::function<void()>& body);

// One screen of a transcript: the 4000 bytes, the time and cursor of the snapshot.
struct Snapshot {
    std::uint64_t t = 0;
    int cursor_row = 0, cursor_column = 0, shape = 0;
    std::array<std::uint8_t, pc::kVideoBytes> video{};
    std::uint8_t ch(int row, int column) const { return video[static_cast<std::size_t>(row * 160 + column * 2)]; }
    std::uint8_t attr(int row, int column) const { return video[static_cast<std::size_t>(row * 160 + column * 2 + 1)]; }
    std::string text(int row, int from, int to) const;
};

// Every snapshot of a transcript, and its last line.
struct Transcript {
    std::vector<Snapshot> snaps;
    std::vector<std::string> tones;
    std::string last_line;
};
Transcript parse_transcript(const std::string& text);

}  // namespace testing_support

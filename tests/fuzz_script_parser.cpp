// Fuzz target for the script parser: any text. It must never crash or hang; a script it
// accepts must hold only steps whose keys and reports are there, and a token it refuses
// must show in the message without a control byte and at a bounded length.
//
// Built as a libFuzzer target with -DTAPATAN_LIBFUZZER=ON (clang); otherwise fuzz_driver.cpp
// feeds it random texts for the number of seconds given.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "fuzz_driver.h"
#include "quoted.h"
#include "script.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "script parser: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = script::parse(text);
    if (auto* error = std::get_if<script::ParseError>(&parsed)) {
        if (error->line < 1) fail("error before the first line");
        std::string shown = text::quoted(error->token);
        if (shown.size() > 2 + 40 * 4 + 3) fail("a quoted token longer than 40 escaped characters");
        for (unsigned char c : shown)
            if (c < 0x20 || c >= 0x7F) fail("a control or non-ASCII byte in a message");
        return 0;
    }
    const script::Script& s = std::get<script::Script>(parsed);
    std::size_t keys = 0;
    for (const script::Entry& entry : s.entries) {
        if (entry.is_mouse) {
            if (entry.count != 0 || entry.first >= s.mice.size()) fail("a mouse step without its report");
            const script::MouseMove& move = s.mice[entry.first];
            if (move.row > 24 || move.column > 79 || move.buttons > 7) fail("a report off the screen");
        } else {
            if (entry.count == 0) fail("a step with no key");
            if (entry.first != keys) fail("steps out of order");
            keys += entry.count;
        }
    }
    if (keys != s.keys.size()) fail("keys that belong to no step");
    return 0;
}

std::span<const std::string_view> fuzz_pieces() {
    static constexpr std::string_view kPieces[] = {
        " ", "\n", "\t", "#", "[", "]", "snap", "wait:", "mouse:", "key:", ":", "0", "1", "9", "24", "79", "255",
        "256", "4294967295", "F", "F1", "F10", "kp", "Esc", "C-c", "S-F1", "a", "Z", "-", "\x1B"};
    return kPieces;
}

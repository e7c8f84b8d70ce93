// Fuzz target for the script parser: any text. It must never crash or hang; every step of a
// script it accepts must write back as text that parses to the same step, and a token it
// refuses must show in the message without a control byte and at a bounded length.
//
// Built as a libFuzzer target with -DTAPATAN_LIBFUZZER=ON (clang); otherwise fuzz_driver.cpp
// feeds it its kept corpus (tests/fuzz/) and then random texts, the same ones each run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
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
    auto parsed = script::parse(std::string(text));
    if (auto* error = std::get_if<script::ParseError>(&parsed)) {
        if (error->line < 1) fail("error before the first line");
        std::string shown = text::quoted(error->token);
        if (shown.size() > 2 + 40 * 4 + 3) fail("a quoted token longer than 40 escaped characters");
        for (unsigned char c : shown)
            if (c < 0x20 || c >= 0x7F) fail("a control or non-ASCII byte in a message");
        return 0;
    }
    // Every step written back as script text parses to itself.
    const script::Script& script = std::get<script::Script>(parsed);
    script::Script::Cursor cursor;
    std::size_t steps = 0;
    for (script::Entry entry; script.next(cursor, entry); ++steps) {
        if (int{!entry.keys.empty()} + int{entry.mouse.has_value()} + int{entry.exit_status.has_value()} != 1)
            fail("a step that is not exactly one of keys, a report and an end");
        if (entry.mouse && (entry.mouse->row > 24 || entry.mouse->column > 79 || entry.mouse->buttons > 7))
            fail("a report off the screen");
        auto again = script::parse(script::to_text(entry));
        auto* back = std::get_if<script::Script>(&again);
        if (!back || back->steps() != 1) fail("a step written back does not parse");
        script::Script::Cursor back_cursor;
        script::Entry got;
        back->next(back_cursor, got);
        bool same_mouse = got.mouse.has_value() == entry.mouse.has_value() &&
                          (!got.mouse || (got.mouse->row == entry.mouse->row && got.mouse->column == entry.mouse->column &&
                                          got.mouse->buttons == entry.mouse->buttons));
        if (!(got.keys == entry.keys) || got.wait_ms != entry.wait_ms || got.snaps != entry.snaps || !same_mouse ||
            got.exit_status != entry.exit_status)
            fail("a step written back parses to another");
    }
    if (steps != script.steps()) fail("the steps read back are not the steps counted");
    return 0;
}

std::span<const std::string_view> fuzz_pieces() {
    static constexpr std::string_view kPieces[] = {
        " ", "\n", "\t", "#", "[", "]", "snap", "wait:", "mouse:", "key:", "exit:", ":", "0", "1", "9", "24", "79", "255",
        "256", "4294967295", "F", "F1", "F10", "kp", "Esc", "C-c", "S-F1", "a", "Z", "-", "\x1B"};
    return kPieces;
}

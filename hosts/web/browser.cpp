// The calls into the page's script (page/front_end.js, the global `tapatanPage`).
#include "browser.h"

#include <emscripten.h>

#include <array>

#include "renderer.h"

namespace {

// Event kinds as the page's takeEvent reports them.
constexpr int kNoEvent = 0, kKey = 1, kMouse = 2, kKeyUp = 3, kBlur = 4;

// Fields longer than this are no key the PC has, and are cut.
constexpr int kFieldBytes = 32;

// clang-format off
EM_ASYNC_JS(void, js_wait, (double timeout_ms, bool for_key), {
    await tapatanPage.wait(timeout_ms, for_key);
});

// The numbers returned here must stay equal to kKey, kMouse, kKeyUp and kBlur above, because
// take_event switches on them. stringToUTF8 counts the closing zero in field_bytes, so at most 31
// bytes of a 32-byte field are text.
EM_JS(int, js_take_event, (char* code, char* key, int field_bytes, int* numbers), {
    const event = tapatanPage.takeEvent();
    if (!event) return 0;
    if (event.kind === "key") {
        stringToUTF8(event.code, code, field_bytes);
        stringToUTF8(event.key, key, field_bytes);
        // `numbers` is a byte address while HEAP32 is indexed in whole ints, so shifting right by
        // 2 divides by four: address 4096 is index 1024.
        HEAP32[numbers >> 2] = event.modifiers;
        return 1;
    }
    if (event.kind === "keyup") {
        stringToUTF8(event.code, code, field_bytes);
        return 3;
    }
    if (event.kind === "blur") return 4;
    if (event.kind === "mouse") {
        HEAP32[numbers >> 2] = event.row;
        HEAP32[(numbers >> 2) + 1] = event.column;
        HEAP32[(numbers >> 2) + 2] = event.buttons;
        return 2;
    }
    return 0;
});

EM_JS(void, js_wake_page, (), {
    tapatanPage.wakeUp();
});

// subarray makes a view of the program's memory, not a copy. CanvasDisplay draws the next phase
// into the same buffer, so the page has to use the pixels before this call returns.
EM_JS(void, js_show_rows, (const std::uint8_t* rgba, int first_row, int rows, int phase), {
    tapatanPage.showRows(HEAPU8.subarray(rgba, rgba + rows * 720 * 4), first_row, rows, phase);
});

EM_JS(void, js_blink_from, (double clock_origin_ms), {
    tapatanPage.blinkFrom(clock_origin_ms);
});

EM_JS(void, js_blink_every, (int quarters), {
    tapatanPage.blinkEvery(quarters);
});

EM_JS(void, js_speaker, (unsigned hz, double program_ms), {
    tapatanPage.speaker(hz, program_ms);
});

EM_JS(void, js_program_has_mouse, (), {
    tapatanPage.programHasMouse();
});

EM_JS(void, js_show_strip, (const char* text, bool quiet), {
    tapatanPage.showStrip(UTF8ToString(text), quiet);
});

EM_JS(void, js_show_analysis, (const char* rows, const char* closing), {
    tapatanPage.showAnalysis(UTF8ToString(rows), UTF8ToString(closing));
});

EM_JS(void, js_program_ended, (int status, bool may_play_again), {
    tapatanPage.programEnded(status, may_play_again);
});

// The value's length in bytes, -1 when the parameter is missing; `out` gets what fits.
EM_JS(int, js_address_parameter, (const char* name, char* out, int out_bytes), {
    const value = new URLSearchParams(location.search).get(UTF8ToString(name));
    if (value === null) return -1;
    stringToUTF8(value, out, out_bytes);
    return lengthBytesUTF8(value);
});

// clang-format on

// Modifier bits as the page packs them.
constexpr int kShift = 1, kCtrl = 2, kAlt = 4, kNumLock = 8, kCapsLock = 16;

}  // namespace

namespace web {

void sleep_until_event(std::optional<double> timeout_ms, bool for_key) {
    // A script number cannot be absent, so -1 stands for no timeout; 0 remains a real timeout that
    // has already passed.
    js_wait(timeout_ms ? *timeout_ms : -1.0, for_key);
}

std::optional<PageEvent> take_event() {
    // Zero-filled because the script writes only the fields its kind of event has; whatever it
    // leaves alone still reads as an ended, empty string.
    std::array<char, kFieldBytes> code{}, key{};
    std::array<int, 3> numbers{};
    switch (js_take_event(code.data(), key.data(), kFieldBytes, numbers.data())) {
    case kKey: {
        // The bits add up: 5 is Shift and Alt, 10 is Ctrl and Num Lock. The flags below follow the
        // order of KeyEvent's members.
        int m = numbers[0];
        return KeyEvent{code.data(), key.data(), (m & kShift) != 0, (m & kCtrl) != 0,
                        (m & kAlt) != 0, (m & kNumLock) != 0, (m & kCapsLock) != 0};
    }
    case kKeyUp:
        return KeyRelease{code.data()};
    case kBlur:
        return FocusLost{};
    case kMouse:
        return MouseEvent{numbers[0], numbers[1], static_cast<unsigned>(numbers[2])};
    case kNoEvent:
    default:
        return std::nullopt;
    }
}

void wake_page() { js_wake_page(); }

double clock_ms() { return emscripten_get_now(); }

void show_rows(std::span<const std::uint8_t> rgba, int first_row, int rows, int phase) {
    // The pointer is moved to the first row to show, and the script counts its bytes from there;
    // first_row still goes along to say where they belong. Row 16 starts 16 * 720 * 4 = 46080
    // bytes in.
    js_show_rows(rgba.data() + static_cast<std::size_t>(first_row) * render::kImageWidth * 4, first_row, rows, phase);
}

void blink_from(double clock_origin_ms) { js_blink_from(clock_origin_ms); }

void blink_every(int quarters) { js_blink_every(quarters); }

// The script's numbers are doubles, which hold whole milliseconds exactly up to 2^53.
void speaker(unsigned hz, std::uint64_t program_ms) { js_speaker(hz, static_cast<double>(program_ms)); }

void program_has_mouse() { js_program_has_mouse(); }

void show_strip(const std::string& text, bool quiet) { js_show_strip(text.c_str(), quiet); }

void show_analysis(const std::string& rows, const std::string& closing) { js_show_analysis(rows.c_str(), closing.c_str()); }

void program_ended(int status, bool may_play_again) { js_program_ended(status, may_play_again); }

std::optional<std::string> address_parameter(const char* name) {
    std::array<char, kFieldBytes> value{};
    int length = js_address_parameter(name, value.data(), kFieldBytes);
    if (length < 0) return std::nullopt;
    // The script reports the full length even when it cut the text. At 32 bytes the closing zero
    // no longer fits, so 31 is the longest value returned; a longer one comes back empty rather
    // than missing, so the caller can still tell that the parameter was given.
    if (length >= kFieldBytes) return std::string();  // longer than any value the page takes
    return std::string(value.data());
}

}  // namespace web

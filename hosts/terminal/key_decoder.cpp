#include "key_decoder.h"

#include <string_view>

#include "pc_keyboard.h"
#include "scan_codes.h"

namespace terminal {

namespace {

namespace scan = pc::scan;

constexpr std::uint8_t kEsc = 0x1B;

// Scan code of the US keyboard key that types printable ASCII `c`.
std::uint8_t scan_of_printable(char c) {
    if (auto letter = scan::of_letter(c)) return *letter;
    if (auto digit = scan::of_digit(c)) return *digit;
    switch (c) {
    case ')': return scan::digit0;
    case '!': return scan::digit1;  // the shifted digits, on the keys of 1..9
    case '@': return scan::digit1 + 1;
    case '#': return scan::digit1 + 2;
    case '$': return scan::digit1 + 3;
    case '%': return scan::digit1 + 4;
    case '^': return scan::digit1 + 5;
    case '&': return scan::digit1 + 6;
    case '*': return scan::digit1 + 7;
    case '(': return scan::digit1 + 8;
    case '-': case '_': return scan::minus;
    case '=': case '+': return scan::equals;
    case '[': case '{': return scan::left_bracket;
    case ']': case '}': return scan::right_bracket;
    case ';': case ':': return scan::semicolon;
    case '\'': case '"': return scan::apostrophe;
    case '`': case '~': return scan::grave;
    case '\\': case '|': return scan::backslash;
    case ',': case '<': return scan::comma;
    case '.': case '>': return scan::period;
    case '/': case '?': return scan::slash;
    default: return scan::space;
    }
}

// A control byte (below 20h, or 7Fh) as the PC key that types it.
pc::Key control_key(std::uint8_t b) {
    switch (b) {
    case 0x09: return {scan::tab, 9};
    case 0x0D: case 0x0A: return {scan::enter, 13};
    case 0x08: case 0x7F: return {scan::backspace, 8};
    case 0x00: return {scan::digit1 + 1, 0};  // Ctrl+2
    case 0x1C: return {scan::backslash, 0x1C};
    case 0x1D: return {scan::right_bracket, 0x1D};
    case 0x1E: return {scan::digit1 + 5, 0x1E};  // Ctrl+6
    case 0x1F: return {scan::minus, 0x1F};
    default: return {*scan::of_letter(static_cast<char>('a' + b - 1)), b};  // Ctrl+A .. Ctrl+Z
    }
}

pc::Key alt_key(std::uint8_t b) {
    if (b == 0x7F) return {scan::backspace, 0};
    char c = static_cast<char>(b);
    if (c >= '1' && c <= '9') return {static_cast<std::uint8_t>(scan::alt_digit1 + (c - '1')), 0};
    if (c == '0') return {scan::alt_digit0, 0};
    if (c == '-') return {scan::alt_minus, 0};
    if (c == '=') return {scan::alt_equals, 0};
    return {scan_of_printable(c), 0};
}

enum Modifier : unsigned { shift = 1, alt = 2, ctrl = 4 };

// A cursor-block or function key with the modifiers the terminal reported: what the PC
// keyboard makes of the same press.
pc::Key pc_press(keyboard::PhysicalKey key, unsigned mods) {
    keyboard::KeyState state{.shift = (mods & shift) != 0, .ctrl = (mods & ctrl) != 0, .alt = (mods & alt) != 0};
    return keyboard::press(key, state, std::nullopt).key;
}

using P = keyboard::PhysicalKey;

// Function key n (1..12) with its modifiers.
pc::Key function_key(int n, unsigned mods) {
    return pc_press(static_cast<P>(static_cast<int>(P::f1) + n - 1), mods);
}

// The keypad in application mode, ESC O p .. ESC O y and friends.
std::optional<pc::Key> keypad_key(char final) {
    switch (final) {
    case 'p': return pc::Key{scan::keypad0, '0'};
    case 'q': return pc::Key{scan::keypad1, '1'};
    case 'r': return pc::Key{scan::keypad2, '2'};
    case 's': return pc::Key{scan::keypad3, '3'};
    case 't': return pc::Key{scan::keypad4, '4'};
    case 'u': return pc::Key{scan::keypad5, '5'};
    case 'v': return pc::Key{scan::keypad6, '6'};
    case 'w': return pc::Key{scan::keypad7, '7'};
    case 'x': return pc::Key{scan::keypad8, '8'};
    case 'y': return pc::Key{scan::keypad9, '9'};
    case 'n': return pc::Key{scan::keypad_period, '.'};
    case 'M': return pc::Key{scan::enter, 13};  // keypad Enter reports the main Enter's code
    case 'j': return pc::Key{scan::keypad_star, '*'};
    case 'k': return pc::Key{scan::keypad_plus, '+'};
    case 'm': return pc::Key{scan::keypad_minus, '-'};
    case 'o': return pc::Key{scan::slash, '/'};  // keypad / reports the main slash's code
    default: return std::nullopt;
    }
}

// Keys named by a final byte, shared by CSI and SS3 forms.
std::optional<pc::Key> letter_final(char final, unsigned mods) {
    switch (final) {
    case 'A': return pc_press(P::arrow_up, mods);
    case 'B': return pc_press(P::arrow_down, mods);
    case 'C': return pc_press(P::arrow_right, mods);
    case 'D': return pc_press(P::arrow_left, mods);
    case 'H': return pc_press(P::home, mods);
    case 'F': return pc_press(P::end, mods);
    case 'E': return pc::Key{scan::keypad5, 0};  // keypad 5 without Num Lock
    case 'P': return function_key(1, mods);
    case 'Q': return function_key(2, mods);
    case 'R': return function_key(3, mods);
    case 'S': return function_key(4, mods);
    default: return std::nullopt;
    }
}

std::optional<pc::Key> tilde_key(int code, unsigned mods) {
    switch (code) {
    case 1: case 7: return pc_press(P::home, mods);
    case 2: return pc_press(P::insert, mods);
    case 3: return pc_press(P::del, mods);
    case 4: case 8: return pc_press(P::end, mods);
    case 5: return pc_press(P::page_up, mods);
    case 6: return pc_press(P::page_down, mods);
    case 11: case 12: case 13: case 14: case 15: return function_key(code - 10, mods);
    case 17: case 18: case 19: case 20: case 21: return function_key(code - 11, mods);
    case 23: case 24: return function_key(code - 12, mods);
    default: return std::nullopt;
    }
}

enum class Outcome { key, mouse, mode, drop, incomplete };

struct Step {
    Outcome outcome;
    std::size_t length;
    pc::Key key{};
    MouseReport mouse{};
    ModeReport mode{};
};

// Numbers separated by ';' in a CSI parameter string; missing ones are 0.
std::vector<int> numbers(std::string_view params) {
    std::vector<int> out{0};
    for (char c : params) {
        if (c == ';') {
            out.push_back(0);
        } else if (c >= '0' && c <= '9') {
            if (out.back() < 100000) out.back() = out.back() * 10 + (c - '0');
        }
    }
    return out;
}

unsigned modifiers(const std::vector<int>& p) { return p.size() >= 2 && p[1] >= 1 ? static_cast<unsigned>(p[1] - 1) : 0; }

// A report names the button that changed (0 left, 1 middle, 2 right, 3 none or released),
// plus 32 for motion and 64 for the wheel; what is held afterwards is what the driver keeps.
MouseReport mouse_from(int code, int x, int y, bool released) {
    unsigned buttons = 0;
    int button = code & 3;
    if (!released && !(code & 64) && button != 3) buttons = button == 0 ? 1u : button == 1 ? 4u : 2u;
    return {y - 1, x - 1, buttons};
}

Step parse_csi(std::string_view buf) {
    // ESC [ [ A..E: the Linux console's F1..F5.
    if (buf.size() >= 3 && buf[2] == '[') {
        if (buf.size() < 4) return {Outcome::incomplete, 0};
        char f = buf[3];
        if (f >= 'A' && f <= 'E') return {Outcome::key, 4, function_key(f - 'A' + 1, 0)};
        return {Outcome::drop, 4};
    }
    // ESC [ M b x y: a mouse report in the old fixed form.
    if (buf.size() >= 3 && buf[2] == 'M') {
        if (buf.size() < 6) return {Outcome::incomplete, 0};
        int b = static_cast<std::uint8_t>(buf[3]) - 32, x = static_cast<std::uint8_t>(buf[4]) - 32,
            y = static_cast<std::uint8_t>(buf[5]) - 32;
        Step step{Outcome::mouse, 6};
        step.mouse = mouse_from(b, x, y, (b & 3) == 3);
        return step;
    }
    std::size_t at = 2;
    while (at < buf.size() && static_cast<std::uint8_t>(buf[at]) >= 0x30 && static_cast<std::uint8_t>(buf[at]) <= 0x3F) ++at;
    std::size_t params_end = at;
    while (at < buf.size() && static_cast<std::uint8_t>(buf[at]) >= 0x20 && static_cast<std::uint8_t>(buf[at]) <= 0x2F) ++at;
    if (at == buf.size()) return {Outcome::incomplete, 0};
    auto final_byte = static_cast<std::uint8_t>(buf[at]);
    if (final_byte < 0x40 || final_byte > 0x7E) return {Outcome::drop, at};  // broken off; resync here
    std::size_t length = at + 1;
    std::string_view params = buf.substr(2, params_end - 2);
    auto final = static_cast<char>(final_byte);

    if (!params.empty() && params[0] == '<' && (final == 'M' || final == 'm')) {
        std::vector<int> p = numbers(params.substr(1));
        if (p.size() < 3) return {Outcome::drop, length};
        Step step{Outcome::mouse, length};
        step.mouse = mouse_from(p[0], p[1], p[2], final == 'm');
        return step;
    }
    // ESC [ ? mode ; value $ y: the answer to a DECRQM question, not a key.
    if (!params.empty() && params[0] == '?' && final == 'y' && buf.substr(params_end, at - params_end) == "$") {
        std::vector<int> p = numbers(params.substr(1));
        if (p.size() != 2) return {Outcome::drop, length};
        Step step{Outcome::mode, length};
        step.mode = {p[0], p[1]};
        return step;
    }
    if (!params.empty() && (params[0] < '0' || params[0] > ';')) return {Outcome::drop, length};
    std::vector<int> p = numbers(params);
    std::optional<pc::Key> key;
    if (final == '~')
        key = tilde_key(p[0], modifiers(p));
    else if (final == 'Z')
        key = pc::Key{scan::tab, 0};  // Shift+Tab
    else
        key = letter_final(final, modifiers(p));
    if (!key) return {Outcome::drop, length};
    return {Outcome::key, length, *key};
}

Step parse_ss3(std::string_view buf) {
    std::size_t at = 2;
    while (at < buf.size() && buf[at] >= '0' && buf[at] <= '9') ++at;  // a modifier some terminals put here
    if (at == buf.size()) return {Outcome::incomplete, 0};
    char final = buf[at];
    unsigned mods = at > 2 ? static_cast<unsigned>(buf[at - 1] - '1') : 0;
    std::size_t length = at + 1;
    if (auto key = keypad_key(final)) return {Outcome::key, length, *key};
    if (auto key = letter_final(final, mods)) return {Outcome::key, length, *key};
    return {Outcome::drop, length};
}

std::size_t utf8_length(std::uint8_t lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

Step parse_one(std::string_view buf) {
    auto b = static_cast<std::uint8_t>(buf[0]);
    if (b == kEsc) {
        if (buf.size() == 1) return {Outcome::incomplete, 0};
        auto next = static_cast<std::uint8_t>(buf[1]);
        if (next == '[') return parse_csi(buf);
        if (next == 'O') return parse_ss3(buf);
        if (next >= 0x20 && next <= 0x7F) return {Outcome::key, 2, alt_key(next)};
        return {Outcome::key, 1, {scan::esc, 27}};  // Esc, and the next byte stands on its own
    }
    if (b < 0x20 || b == 0x7F) return {Outcome::key, 1, control_key(b)};
    if (b < 0x7F) return {Outcome::key, 1, {scan_of_printable(static_cast<char>(b)), b}};
    // A UTF-8 character: no key of the PC keyboard types it.
    std::size_t length = utf8_length(b);
    if (buf.size() < length) return {Outcome::incomplete, 0};
    return {Outcome::drop, length};
}

}  // namespace

void KeyDecoder::feed(std::span<const std::uint8_t> bytes, std::uint64_t now_ms, Decoded& out) {
    tick(now_ms, out);
    std::size_t fresh_from = pending_.size();
    pending_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    decode(false, fresh_from, out);
    // An unfinished sequence gets its time from the last byte that came.
    pending_since_ = now_ms;
}

void KeyDecoder::tick(std::uint64_t now_ms, Decoded& out) {
    if (now_ms < pending_since_ + kEscapeTimeoutMs) return;
    skipping_ = false;  // an over-long sequence that stopped coming has ended
    if (!pending_.empty()) decode(true, std::string::npos, out);
}

std::optional<std::uint64_t> KeyDecoder::deadline() const {
    if (pending_.empty() && !skipping_) return std::nullopt;
    return pending_since_ + kEscapeTimeoutMs;
}

void KeyDecoder::skip_over_long(std::size_t& at) {
    // Parameter and intermediate bytes continue it; a final byte ends it and goes with it;
    // anything else was never part of it.
    while (skipping_ && at < pending_.size()) {
        auto b = static_cast<std::uint8_t>(pending_[at]);
        if (b < 0x20 || b > 0x7E) {
            skipping_ = false;
            break;
        }
        ++at;
        ++dropped_;
        if (b >= 0x40) skipping_ = false;
    }
}

void KeyDecoder::decode(bool timed_out, std::size_t fresh_from, Decoded& out) {
    std::size_t at = 0;
    skip_over_long(at);
    while (at < pending_.size()) {
        // Esc and Enter in one read come from one key press (a terminal's Alt+Enter); a person
        // typing Esc, then Enter, gives the terminal two reads, so that stays two keys.
        if (at >= fresh_from && pending_.size() - at >= 2 && static_cast<std::uint8_t>(pending_[at]) == kEsc &&
            (pending_[at + 1] == '\r' || pending_[at + 1] == '\n')) {
            ++out.alt_enters;
            decoded_ += 2;
            at += 2;
            continue;
        }
        Step step = parse_one(std::string_view(pending_).substr(at));
        if (step.outcome == Outcome::incomplete) {
            if (pending_.size() - at > kLongestSequence) {
                dropped_ += pending_.size() - at;
                at = pending_.size();
                skipping_ = true;
                break;
            }
            if (!timed_out) break;
            // The rest never came: an Esc stands alone, an unfinished character goes.
            if (static_cast<std::uint8_t>(pending_[at]) == kEsc) {
                step = {Outcome::key, 1, {scan::esc, 27}};
            } else {
                step = {Outcome::drop, pending_.size() - at};
            }
        }
        if (step.length > kLongestSequence) step.outcome = Outcome::drop;
        switch (step.outcome) {
        case Outcome::key:
            out.keys.push_back(step.key);
            decoded_ += step.length;
            break;
        case Outcome::mouse:
            out.mouse.push_back(step.mouse);
            decoded_ += step.length;
            break;
        case Outcome::mode:
            out.modes.push_back(step.mode);
            decoded_ += step.length;
            break;
        case Outcome::drop: dropped_ += step.length; break;
        case Outcome::incomplete: break;
        }
        at += step.length;
    }
    pending_.erase(0, at);
}

}  // namespace terminal

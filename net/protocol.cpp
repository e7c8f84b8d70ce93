#include "protocol.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace net {

namespace {

// Lower-case letters and digits without i, l, o, 0 and 1; valid_code refuses a code with any of
// those, or with a capital.
constexpr std::string_view kCodeAlphabet = "abcdefghjkmnpqrstuvwxyz23456789";
constexpr std::size_t kCodeLength = 10, kSecretLength = 32;
constexpr char kHex[] = "0123456789abcdef";

// Splits on single spaces; an empty field (two spaces, a leading space) is kept, so it
// fails where a field is expected.
std::vector<std::string_view> fields(std::string_view line) {
    // Never comes back empty: an empty line gives one empty field, so callers may read f[0]
    // unchecked. The fields are views into the line and live no longer than its text.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        std::size_t space = line.find(' ', start);
        // At the last field `space` is npos, and npos - start is still at least what remains, so
        // substr takes everything to the end.
        out.push_back(line.substr(start, space - start));
        if (space == std::string_view::npos) return out;
        start = space + 1;
    }
}

// Calls `each` for every line of a message; a last newline ends the last line rather than
// starting an empty one.
template <typename Each>
bool for_each_line(std::string_view text, Each each) {
    // Only one newline goes: a text ending in two still gives an empty last line. An empty text
    // gives a single empty line.
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        // The first false from `each` stops the walk, so later lines are not looked at.
        if (!each(text.substr(start, end - start))) return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// Nine digits at most, so the largest value, 999999999, fits a 32-bit unsigned. Leading zeros
// count towards the nine; signs, spaces and trailing text are refused.
std::optional<unsigned> number(std::string_view field) {
    unsigned value = 0;
    if (field.empty() || field.size() > 9) return std::nullopt;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

// The same rules with up to 19 digits, the longest length at which every number fits 64 bits.
std::optional<std::uint64_t> long_number(std::string_view field) {
    std::uint64_t value = 0;
    if (field.empty() || field.size() > 19) return std::nullopt;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exactly two digits, so each byte has one width on the wire: `1e` is 1 * 16 + 14 = 30, and a lone
// `7` is refused.
std::optional<std::uint8_t> hex_byte(std::string_view field) {
    if (field.size() != 2) return std::nullopt;
    int high = hex_digit(field[0]), low = hex_digit(field[1]);
    if (high < 0 || low < 0) return std::nullopt;
    return static_cast<std::uint8_t>(high * 16 + low);
}

void append_hex(std::string& out, std::uint8_t byte) {
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

std::optional<Hello> parse_hello(std::vector<std::string_view> f, std::string& error) {
    // The words `hints` (the seat asks for hints) and `again` (the client can play again)
    // may end any hello, each once, in either order.
    bool hints = false, again = false;
    while (f.size() > 3 && ((f.back() == "hints" && !hints) || (f.back() == "again" && !again))) {
        (f.back() == "hints" ? hints : again) = true;
        f.pop_back();
    }
    if (f.size() < 3) {
        error = "malformed: hello needs a version and what to do";
        return std::nullopt;
    }
    Hello hello;
    std::string_view what = f[2];
    if (what == "new" && f.size() == 3) {
        hello.kind = Hello::Kind::create;
    } else if (what == "new" && f.size() == 5 && f[3] == "computer" && (f[4] == "1" || f[4] == "2")) {
        hello.kind = Hello::Kind::create;
        hello.computer_seat = f[4][0] - '0';
    } else if (what == "join" && f.size() == 4 && valid_code(f[3])) {
        hello.kind = Hello::Kind::join;
        hello.code = f[3];
    } else if (what == "rejoin" && f.size() == 6 && valid_code(f[3]) && (f[4] == "1" || f[4] == "2") &&
               valid_secret(f[5])) {
        hello.kind = Hello::Kind::rejoin;
        hello.code = f[3];
        hello.seat = f[4][0] - '0';
        hello.secret = f[5];
    } else {
        error = "malformed: hello";
        return std::nullopt;
    }
    hello.hints = hints;
    hello.again = again;
    return hello;
}

const char* seat_word(SeatState state) {
    switch (state) {
        case SeatState::empty: return "empty";
        case SeatState::here: return "here";
        case SeatState::away: return "away";
        case SeatState::computer: return "computer";
    }
    // Reached only by a value outside the listed states.
    return "empty";
}

// The inverse of seat_word; an unknown word gives nothing, and the seats line holding it is
// refused.
std::optional<SeatState> seat_state(std::string_view word) {
    if (word == "empty") return SeatState::empty;
    if (word == "here") return SeatState::here;
    if (word == "away") return SeatState::away;
    if (word == "computer") return SeatState::computer;
    return std::nullopt;
}

const char* shape_word(pc::Cursor::Shape shape) {
    switch (shape) {
        case pc::Cursor::hidden: return "hidden";
        case pc::Cursor::block: return "block";
        case pc::Cursor::normal: return "normal";
    }
    return "normal";
}

std::optional<pc::Cursor::Shape> shape_of(std::string_view word) {
    if (word == "hidden") return pc::Cursor::hidden;
    if (word == "block") return pc::Cursor::block;
    if (word == "normal") return pc::Cursor::normal;
    return std::nullopt;
}

void append_cells(std::string& out, int row, int first, int last, const ScreenRef& now) {
    out += "cells " + std::to_string(row) + ' ' + std::to_string(first) + ' ';
    for (int column = first; column <= last; ++column) {
        std::size_t offset = static_cast<std::size_t>(row * pc::kRowBytes + column * 2);
        append_hex(out, now.page[offset]);
        append_hex(out, now.page[offset + 1]);
    }
    out += '\n';
}

// Writes the cells only once all of them parse, so a refused line leaves the screen as it was.
bool apply_cells(const std::vector<std::string_view>& f, Screen& screen) {
    if (f.size() != 4) return false;
    auto row = number(f[1]), column = number(f[2]);
    std::string_view hex = f[3];
    if (!row || !column || *row >= pc::kScreenRows || *column >= pc::kScreenColumns) return false;
    // Whole cells only, and the run must end within its row: one starting in the last column may
    // hold four digits and no more. This also keeps the writes below inside `bytes`.
    if (hex.empty() || hex.size() % 4 != 0 || *column + hex.size() / 4 > pc::kScreenColumns) return false;
    std::array<std::uint8_t, pc::kRowBytes> bytes{};
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        auto byte = hex_byte(hex.substr(i, 2));
        if (!byte) return false;
        bytes[i / 2] = *byte;
    }
    // Two digits make a byte, so eight digits copy four bytes, or two cells.
    std::copy_n(bytes.begin(), hex.size() / 2, screen.page.begin() + *row * pc::kRowBytes + *column * 2);
    return true;
}

// Text of a link: printable ASCII, not empty (the fields are split on spaces already).
bool plain_ascii(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// Applies one line; returns what is wrong with it, or null when it parses (or is not known).
const char* apply_server_line(std::string_view line, ClientView& view, ServerUpdate& update) {
    auto f = fields(line);
    if (f[0].empty() && f.size() == 1) return nullptr;  // an empty line says nothing
    if (f[0] == "welcome") {
        if (view.welcomed) return "a second welcome";
        if (f.size() < 4 || f[1] != std::to_string(kVersion) || !valid_code(f[2])) return "a bad welcome";
        if (f[3] == "seat" && f.size() == 6 && (f[4] == "1" || f[4] == "2") && valid_secret(f[5])) {
            view.seat = f[4][0] - '0';
            view.secret = f[5];
        } else if (f[3] == "watch" && f.size() == 4) {
            view.seat = 0;
        } else {
            return "a bad welcome";
        }
        view.code = f[2];
        view.welcomed = update.welcome = true;
        return nullptr;
    }
    if (!view.welcomed) return "a line before the welcome";
    if (f[0] == "link") {
        // Shown in a terminal's title and on every strip: plain text only, the page's address
        // one a browser opens.
        if (f.size() != 3 || !plain_ascii(f[1]) || !plain_ascii(f[2]) ||
            !(f[1].starts_with("http://") || f[1].starts_with("https://")))
            return "a bad link";
        view.link_url = f[1], view.link_join = f[2];
        update.link = true;
    } else if (f[0] == "seats") {
        if (f.size() != 4) return "bad seats";
        auto first = seat_state(f[1]), second = seat_state(f[2]);
        auto watchers = number(f[3]);
        if (!first || !second || !watchers) return "bad seats";
        view.seats[0] = *first, view.seats[1] = *second, view.watchers = *watchers;
        update.seats = true;
    } else if (f[0] == "frame") {
        auto ms = f.size() == 2 ? long_number(f[1]) : std::nullopt;
        if (!ms) return "a bad frame";
        view.frame_ms = *ms;
    } else if (f[0] == "full") {
        view.have_screen = true;
        if (!view.first_game) view.first_game = view.game;
        update.screen = true;
    } else if (f[0] == "cells") {
        if (!apply_cells(f, view.screen)) return "bad cells";
        update.screen = true;
    } else if (f[0] == "cursor") {
        auto row = f.size() == 4 ? number(f[1]) : std::nullopt;
        auto column = f.size() == 4 ? number(f[2]) : std::nullopt;
        auto shape = f.size() == 4 ? shape_of(f[3]) : std::nullopt;
        if (!row || !column || !shape) return "a bad cursor";
        view.screen.cursor = pc::Cursor{static_cast<int>(*row), static_cast<int>(*column), *shape};
        update.screen = true;
    } else if (f[0] == "tone") {
        auto hz = f.size() == 2 ? number(f[1]) : std::nullopt;
        if (!hz) return "a bad tone";
        view.screen.tone_hz = *hz;
        update.tone = true;
        update.tones.push_back(Tone{*hz, view.frame_ms});
    } else if (f[0] == "hint") {
        // The rest of the line, spaces and UTF-8 kept; short enough for a strip.
        std::string_view text = line.size() > 5 ? line.substr(5) : std::string_view{};
        if (text.size() > kMaxHintText || !shows_safely(text)) return "a bad hint";
        view.hint = std::string(text);
        update.hint = true;
    } else if (f[0] == "result") {
        bool winner_ok = f.size() == 3 && (f[1] == "1" || f[1] == "2" || f[1] == "none");
        if (!winner_ok || (f[2] != "line" && f[2] != "quit" && f[2] != "walkover")) return "a bad result";
        view.result = ClientView::Result{f[1] == "none" ? 0 : f[1][0] - '0', std::string(f[2])};
        update.result = true;
    } else if (f[0] == "again") {
        auto yes = [](std::string_view w) { return w == "yes" ? 1 : w == "no" ? 0 : -1; };
        if (f.size() != 3 || yes(f[1]) < 0 || yes(f[2]) < 0) return "a bad again";
        view.asked_again[0] = yes(f[1]) == 1, view.asked_again[1] = yes(f[2]) == 1;
        view.again_wait = true;
        update.again = true;
    } else if (f[0] == "game") {
        auto game = f.size() == 3 ? number(f[1]) : std::nullopt;
        if (!game || *game < 1 || (f[2] != "1" && f[2] != "2" && f[2] != "watch")) return "a bad game";
        if ((f[2] == "watch") != (view.seat == 0)) return "a game that makes a watcher a player or back";
        view.game = static_cast<int>(*game);
        view.seat = f[2] == "watch" ? 0 : f[2][0] - '0';
        view.result.reset();
        view.asked_again[0] = view.asked_again[1] = false;
        view.again_wait = false;
        view.claimable = 0;
        update.game = true;
    } else if (f[0] == "score") {
        auto first = f.size() == 3 ? number(f[1]) : std::nullopt;
        auto second = f.size() == 3 ? number(f[2]) : std::nullopt;
        if (!first || !second) return "a bad score";
        view.score[0] = static_cast<int>(*first), view.score[1] = static_cast<int>(*second);
        update.score = true;
    } else if (f[0] == "kept") {
        auto game = f.size() == 2 ? number(f[1]) : std::nullopt;
        if (!game || *game < 1 || *game > 1'000'000) return "a bad kept";
        if (std::find(view.kept.begin(), view.kept.end(), static_cast<int>(*game)) == view.kept.end())
            view.kept.push_back(static_cast<int>(*game));
        update.kept = true;
    } else if (f[0] == "claimable") {
        if (f.size() != 2 || (f[1] != "1" && f[1] != "2" && f[1] != "none")) return "a bad claimable";
        view.claimable = f[1] == "none" ? 0 : f[1][0] - '0';
        update.claimable = true;
    } else if (f[0] == "end") {
        // The reason is the rest of the line: a word today, perhaps more in a later version.
        std::string_view reason = line.size() > 4 ? line.substr(4) : std::string_view{};
        if (!shows_safely(reason)) return "a bad end";
        view.ended = std::string(reason);
        update.end = true;
    }
    return nullptr;
}

}  // namespace

namespace {

// The character UTF-8 `text` starts with and its length in bytes; nothing where the bytes
// are not a well-formed character (a stray continuation byte such as 0x9B, an overlong form,
// a surrogate, beyond U+10FFFF).
std::optional<std::pair<char32_t, std::size_t>> utf8_character(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || text.size() < length) return std::nullopt;
    char32_t u = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        u = (u << 6) | (byte(i) & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (u < kLeast[length] || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) return std::nullopt;
    return std::pair{u, length};
}

bool is_control(char32_t u) { return u < 0x20 || (u >= 0x7F && u <= 0x9F); }

}  // namespace

bool shows_safely(std::string_view text) {
    while (!text.empty()) {
        auto character = utf8_character(text);
        if (!character || is_control(character->first)) return false;
        text.remove_prefix(character->second);
    }
    return true;
}

std::string escaped(std::string_view text) {
    static constexpr char kUpperHex[] = "0123456789ABCDEF";
    std::string out;
    while (!text.empty()) {
        auto character = utf8_character(text);
        if (character && !is_control(character->first) && text[0] != '\\') {
            out += text.substr(0, character->second);
            text.remove_prefix(character->second);
            continue;
        }
        if (text[0] == '\\') {
            out += "\\\\";
        } else {
            auto byte = static_cast<unsigned char>(text[0]);
            out += "\\x";
            out += kUpperHex[byte >> 4];
            out += kUpperHex[byte & 15];
        }
        text.remove_prefix(1);
    }
    return out;
}

bool valid_code(std::string_view code) {
    if (code.size() != kCodeLength) return false;
    for (char c : code)
        if (kCodeAlphabet.find(c) == std::string_view::npos) return false;
    return true;
}

bool valid_secret(std::string_view secret) {
    if (secret.size() != kSecretLength) return false;
    // hex_digit takes both cases, so capitals are refused separately: a secret has only one
    // spelling.
    for (char c : secret)
        if (hex_digit(c) < 0 || (c >= 'A' && c <= 'F')) return false;
    return true;
}

ClientMessage parse_client_message(std::string_view text) {
    ClientMessage message;
    if (text.empty()) {
        message.error = "malformed: empty message";
        return message;
    }
    for_each_line(text, [&](std::string_view line) {
        auto f = fields(line);
        if (f[0] == "hello") {
            if (message.hello || !message.keys.empty()) {
                message.error = "malformed: hello must be alone";
                return false;
            }
            // Only a number is a version: anything else (an empty field, two spaces) is a
            // hello that does not parse, not one of another version.
            bool number = f.size() >= 2 && !f[1].empty() &&
                          std::all_of(f[1].begin(), f[1].end(), [](char c) { return c >= '0' && c <= '9'; });
            if (f.size() >= 2 && !number) {
                message.error = "malformed: hello";
                return false;
            }
            if (number && f[1] != std::to_string(kVersion)) {
                message.error = "version 1 only";
                return false;
            }
            message.hello = parse_hello(f, message.error);
            return message.hello.has_value();
        }
        if (f[0] == "key") {
            auto scan = f.size() == 3 ? hex_byte(f[1]) : std::nullopt;
            auto character = f.size() == 3 ? hex_byte(f[2]) : std::nullopt;
            if (!scan || !character || message.hello) {
                message.error = message.hello ? "malformed: hello must be alone" : "malformed: key";
                return false;
            }
            message.keys.push_back(pc::Key{*scan, *character});
            return true;
        }
        if ((f[0] == "again" || f[0] == "claim") && f.size() == 1 && !message.hello) {
            (f[0] == "again" ? message.again : message.claim) = true;
            return true;
        }
        message.error = message.hello ? "malformed: hello must be alone" : "malformed: unknown line";
        return false;
    });
    if (!message.error.empty()) {
        message.hello.reset();
        message.keys.clear();
        message.again = message.claim = false;
    }
    return message;
}

std::string hello_message(const Hello& hello) {
    std::string out = "hello " + std::to_string(kVersion) + ' ';
    switch (hello.kind) {
        case Hello::Kind::create:
            out += "new";
            if (hello.computer_seat) out += " computer " + std::to_string(hello.computer_seat);
            break;
        case Hello::Kind::join: out += "join " + hello.code; break;
        case Hello::Kind::rejoin:
            out += "rejoin " + hello.code + ' ' + std::to_string(hello.seat) + ' ' + hello.secret;
            break;
    }
    if (hello.hints) out += " hints";
    if (hello.again) out += " again";
    return out;
}

// Scan code 30 with character 97 becomes `key 1e 61`. The newline lets lines be joined into one
// message.
std::string key_line(pc::Key key) {
    std::string out = "key ";
    append_hex(out, key.scan);
    out += ' ';
    append_hex(out, key.character);
    out += '\n';
    return out;
}

std::string frame_message(std::uint64_t ms, const Screen* before, const ScreenRef& now) {
    // The body goes straight after its head: no copy of it to put the head first.
    std::string body = "frame " + std::to_string(ms) + '\n';
    const std::size_t head = body.size();
    if (!before) body += "full\n";
    for (int row = 0; row < pc::kScreenRows; ++row) {
        const std::size_t row_start = static_cast<std::size_t>(row * pc::kRowBytes);
        if (before && std::memcmp(before->page.data() + row_start, now.page.data() + row_start, pc::kRowBytes) == 0)
            continue;
        int column = 0;
        while (column < pc::kScreenColumns) {
            auto differs = [&](int c) {
                if (!before) return true;
                std::size_t offset = static_cast<std::size_t>(row * pc::kRowBytes + c * 2);
                return before->page[offset] != now.page[offset] || before->page[offset + 1] != now.page[offset + 1];
            };
            if (!differs(column)) {
                ++column;
                continue;
            }
            // A run of changes, bridging gaps of up to two unchanged cells: a new line costs
            // more than sending them again.
            int last = column;
            for (int c = column + 1; c < pc::kScreenColumns && c <= last + 3; ++c)
                if (differs(c)) last = c;
            append_cells(body, row, column, last, now);
            column = last + 1;
        }
    }
    if (!before || before->cursor.row != now.cursor.row || before->cursor.column != now.cursor.column ||
        before->cursor.shape != now.cursor.shape)
        body += "cursor " + std::to_string(now.cursor.row) + ' ' + std::to_string(now.cursor.column) + ' ' +
                shape_word(now.cursor.shape) + '\n';
    if (!before || before->tone_hz != now.tone_hz) body += "tone " + std::to_string(now.tone_hz) + '\n';
    if (before && body.size() == head) return {};
    return body;
}

// An empty text becomes the bare word, which clears the hint at the other end. The text must hold
// no newline, which would end the line early.
std::string hint_line(std::string_view text) {
    return text.empty() ? std::string("hint\n") : "hint " + std::string(text) + '\n';
}

std::string seats_line(SeatState first, SeatState second, std::size_t watchers) {
    return std::string("seats ") + seat_word(first) + ' ' + seat_word(second) + ' ' + std::to_string(watchers) + '\n';
}

std::string result_line(int winner, std::string_view how) {
    return "result " + (winner ? std::to_string(winner) : std::string("none")) + ' ' + std::string(how) + '\n';
}

std::string again_line(bool first, bool second) {
    return std::string("again ") + (first ? "yes" : "no") + ' ' + (second ? "yes" : "no") + '\n';
}

std::string game_line(int number, int seat) {
    return "game " + std::to_string(number) + ' ' + (seat ? std::to_string(seat) : std::string("watch")) + '\n';
}

std::string score_line(int first, int second) {
    return "score " + std::to_string(first) + ' ' + std::to_string(second) + '\n';
}

std::string claimable_line(int seat) {
    return "claimable " + (seat ? std::to_string(seat) : std::string("none")) + '\n';
}

std::string kept_line(int game) { return "kept " + std::to_string(game) + '\n'; }

Screen blank_screen() {
    Screen screen;
    // Byte pairs in the order append_cells sends them: the space first, then 0x07.
    for (std::size_t i = 0; i < screen.page.size(); i += 2) screen.page[i] = ' ', screen.page[i + 1] = 0x07;
    return screen;
}

ServerUpdate apply_server_message(std::string_view text, ClientView& view) {
    ServerUpdate update;
    for_each_line(text, [&](std::string_view line) {
        const char* wrong = apply_server_line(line, view, update);
        // What it starts with is the server's own bytes: shown escaped wherever it is shown.
        if (wrong) update.error = std::string(wrong) + ": " + escaped(line.substr(0, 40));
        return !wrong;
    });
    return update;
}

std::string socket_path(std::string_view code) {
    std::string path = kSocketPath;
    if (!code.empty()) path += "/" + std::string(code);
    return path;
}

}  // namespace net

#include "room_view.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace web {

namespace {

constexpr std::string_view kCodeLetters = "abcdefghjkmnpqrstuvwxyz23456789";
constexpr std::size_t kCodeLength = 10;
constexpr int kVersion = 1;
// The most a hint line's text may hold; the room's hints are far shorter.
constexpr std::size_t kMaxHintBytes = 200;

// The fields of one line, split at single spaces.
std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t space = line.find(' ', start);
        fields.push_back(line.substr(start, space - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    return fields;
}

template <typename Number>
std::optional<Number> number_of(std::string_view text, int base = 10) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool is_hex_secret(std::string_view text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// A host name or address as a URL may hold it: letters, digits, dots and dashes, or an IPv6
// address in brackets. Nothing that could end the URL's authority or start a path.
bool is_host(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        });
    }
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
    });
}

bool is_host_and_port(std::string_view text) {
    std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || (text.front() == '[' && colon < text.find(']'))) return false;
    auto port = number_of<unsigned>(text.substr(colon + 1));
    return port && *port >= 1 && *port <= 65535 && is_host(text.substr(0, colon));
}

std::optional<SeatState> seat_state_of(std::string_view word) {
    if (word == "empty") return SeatState::empty;
    if (word == "here") return SeatState::here;
    if (word == "away") return SeatState::away;
    if (word == "computer") return SeatState::computer;
    return std::nullopt;
}

std::optional<render::CursorShape> cursor_shape_of(std::string_view word) {
    if (word == "hidden") return render::CursorShape::hidden;
    if (word == "block") return render::CursorShape::block;
    if (word == "normal") return render::CursorShape::normal;
    return std::nullopt;
}

}  // namespace

bool is_room_code(std::string_view text) {
    return text.size() == kCodeLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return kCodeLetters.find(c) != std::string_view::npos; });
}

std::optional<RoomAddress> join_address(std::string_view join) {
    std::size_t slash = join.find('/');
    std::string_view host = join.substr(0, slash);
    std::string_view room = slash == std::string_view::npos ? std::string_view() : join.substr(slash + 1);
    if (!room.empty() && room.back() == '/') room.remove_suffix(1);
    if (!is_host_and_port(host) || (!room.empty() && !is_room_code(room))) return std::nullopt;
    return RoomAddress{std::string(host), std::string(room)};
}

std::optional<RoomAddress> served_room_address(std::string_view host, std::string_view path) {
    if (path.empty() || path.front() != '/') return std::nullopt;
    path.remove_prefix(1);
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (!is_room_code(path) || host.empty()) return std::nullopt;
    return RoomAddress{std::string(host), std::string(path)};
}

std::string socket_url(const RoomAddress& address, bool secure) {
    return (secure ? "wss://" : "ws://") + address.host + "/ws";
}

std::string hello_new(std::optional<int> computer_seat, bool hints) {
    std::string line = "hello " + std::to_string(kVersion) + " new";
    if (computer_seat) line += " computer " + std::to_string(*computer_seat);
    return hints ? line + " hints" : line;
}

std::string hello_join(std::string_view room, bool hints) {
    return "hello " + std::to_string(kVersion) + " join " + std::string(room) + (hints ? " hints" : "");
}

std::string hello_rejoin(std::string_view room, int seat, std::string_view secret, bool hints) {
    return "hello " + std::to_string(kVersion) + " rejoin " + std::string(room) + " " + std::to_string(seat) + " " +
           std::string(secret) + (hints ? " hints" : "");
}

std::string key_line(pc::Key key) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string line = "key ";
    for (std::uint8_t byte : {key.scan, key.character}) {
        if (line.size() > 4) line += ' ';
        line += kDigits[byte >> 4];
        line += kDigits[byte & 0xF];
    }
    return line;
}

RoomView::RoomView() {
    // Blank in the PC's default colours until the room sends its screen.
    for (std::size_t i = 0; i < page_.size(); i += 2) page_[i] = ' ', page_[i + 1] = 0x07;
}

render::TextScreen RoomView::screen() const {
    return render::TextScreen{std::span<const std::uint8_t, render::kPageBytes>(page_), cursor_row_, cursor_column_,
                              cursor_shape_, std::nullopt};
}

std::variant<RoomView::Update, RoomView::Malformed> RoomView::take(std::string_view message) {
    Update update;
    while (!message.empty()) {
        std::size_t end = message.find('\n');
        std::string_view line = message.substr(0, end);
        message = end == std::string_view::npos ? std::string_view() : message.substr(end + 1);
        if (line.empty()) continue;
        if (auto error = take_line(line, update)) return Malformed{*error + ": " + std::string(line.substr(0, 40))};
    }
    return update;
}

std::optional<std::string> RoomView::take_line(std::string_view line, Update& update) {
    std::vector<std::string_view> f = fields_of(line);
    std::string_view name = f[0];
    if (name == "welcome") {
        if (welcomed_) return "a second welcome";
        if (f.size() < 4 || number_of<int>(f[1]) != kVersion || !is_room_code(f[2])) return "a bad welcome";
        if (f[3] == "watch" && f.size() == 4) {
            seat_ = 0;
        } else if (f[3] == "seat" && f.size() == 6 && (f[4] == "1" || f[4] == "2") && is_hex_secret(f[5])) {
            seat_ = f[4][0] - '0';
            secret_ = f[5];
        } else {
            return "a bad welcome";
        }
        code_ = f[2];
        welcomed_ = update.welcomed = true;
        return std::nullopt;
    }
    if (!welcomed_) return "a line before the welcome";
    if (name == "link") {
        if (f.size() != 3) return "a bad link";
        link_url_ = f[1], link_join_ = f[2];
        update.people = true;
    } else if (name == "seats") {
        auto first = f.size() == 4 ? seat_state_of(f[1]) : std::nullopt;
        auto second = f.size() == 4 ? seat_state_of(f[2]) : std::nullopt;
        auto watchers = f.size() == 4 ? number_of<unsigned>(f[3]) : std::nullopt;
        if (!first || !second || !watchers) return "bad seats";
        seats_ = {*first, *second};
        watchers_ = *watchers;
        update.people = true;
    } else if (name == "frame") {
        auto ms = f.size() == 2 ? number_of<std::uint64_t>(f[1]) : std::nullopt;
        if (!ms) return "a bad frame";
        frame_ms_ = *ms;
    } else if (name == "full") {
        has_screen_ = true;
        update.screen = true;
    } else if (name == "cells") {
        auto row = f.size() == 4 ? number_of<int>(f[1]) : std::nullopt;
        auto column = f.size() == 4 ? number_of<int>(f[2]) : std::nullopt;
        if (!row || !column || *row < 0 || *row >= render::kRows || *column < 0 || *column >= render::kColumns)
            return "bad cells";
        std::string_view hex = f[3];
        std::size_t cells = hex.size() / 4;
        if (hex.empty() || hex.size() % 4 != 0 || static_cast<std::size_t>(*column) + cells > render::kColumns)
            return "bad cells";
        std::array<std::uint8_t, 2 * render::kColumns> bytes{};
        for (std::size_t i = 0; i < cells * 2; ++i) {
            auto byte = number_of<unsigned>(hex.substr(i * 2, 2), 16);
            if (!byte) return "bad cells";
            bytes[i] = static_cast<std::uint8_t>(*byte);
        }
        std::copy_n(bytes.begin(), cells * 2, page_.begin() + (*row * render::kColumns + *column) * 2);
        update.screen = true;
    } else if (name == "cursor") {
        auto row = f.size() == 4 ? number_of<int>(f[1]) : std::nullopt;
        auto column = f.size() == 4 ? number_of<int>(f[2]) : std::nullopt;
        auto shape = f.size() == 4 ? cursor_shape_of(f[3]) : std::nullopt;
        if (!row || !column || !shape) return "a bad cursor";
        // A cursor moved off the page is one the adapter does not show.
        bool on_page = *row >= 0 && *row < render::kRows && *column >= 0 && *column < render::kColumns;
        cursor_row_ = on_page ? *row : 0;
        cursor_column_ = on_page ? *column : 0;
        cursor_shape_ = on_page ? *shape : render::CursorShape::hidden;
        update.screen = true;
    } else if (name == "tone") {
        auto hz = f.size() == 2 ? number_of<unsigned>(f[1]) : std::nullopt;
        if (!hz) return "a bad tone";
        update.tones.push_back(RoomTone{*hz, frame_ms_});
    } else if (name == "hint") {
        // The rest of the line goes on the strip as it is: printable text only, and short.
        std::string_view text = line.size() > 5 ? line.substr(5) : std::string_view{};
        if ((line.size() > 4 && line[4] != ' ') || text.size() > kMaxHintBytes) return "a bad hint";
        for (char c : text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "a bad hint";
        hint_ = text;
        update.hint = true;
    } else if (name == "end") {
        std::string reason;
        for (std::size_t i = 1; i < f.size(); ++i) reason += (i > 1 ? " " : "") + std::string(f[i]);
        update.ended = reason;
    }
    return std::nullopt;
}

std::string RoomView::notice() const {
    if (!welcomed_) return {};
    if (watching()) return "Watching room " + code_ + ": both seats are taken, so your keys go nowhere.";
    int other = 3 - seat_;
    std::string you = "You play " + std::to_string(seat_) + " in room " + code_ + ".";
    switch (seat_state(other)) {
    case SeatState::empty:
        if (link_url_.empty()) return you;
        return you + " Your friend joins at " + link_url_ + " (or tapatan --join " + link_join_ + ").";
    case SeatState::away:
        return you + " Player " + std::to_string(other) + " dropped out; the game waits for them to rejoin.";
    case SeatState::here:
    case SeatState::computer:
        break;
    }
    return you;
}

}  // namespace web

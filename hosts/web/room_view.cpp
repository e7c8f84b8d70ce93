#include "room_view.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "machine_screen.h"

namespace web {

namespace {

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
    std::string_view digits = text.substr(colon + 1);
    unsigned port = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    return !digits.empty() && error == std::errc() && end == digits.data() + digits.size() && port >= 1 &&
           port <= 65535 && is_host(text.substr(0, colon));
}

}  // namespace

std::optional<RoomAddress> join_address(std::string_view join) {
    std::size_t slash = join.find('/');
    std::string_view host = join.substr(0, slash);
    std::string_view room = slash == std::string_view::npos ? std::string_view() : join.substr(slash + 1);
    if (!room.empty() && room.back() == '/') room.remove_suffix(1);
    if (!is_host_and_port(host) || (!room.empty() && !net::valid_code(room))) return std::nullopt;
    return RoomAddress{std::string(host), std::string(room)};
}

std::optional<RoomAddress> served_room_address(std::string_view host, std::string_view path) {
    if (path.empty() || path.front() != '/') return std::nullopt;
    path.remove_prefix(1);
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (!net::valid_code(path) || host.empty()) return std::nullopt;
    return RoomAddress{std::string(host), std::string(path)};
}

std::string socket_url(const RoomAddress& address, bool secure) {
    return (secure ? "wss://" : "ws://") + address.host + net::socket_path(address.room);
}

render::TextScreen screen_of(const net::ClientView& view) {
    static_assert(render::kPageBytes == pc::kVideoBytes);
    // A cursor moved off the page is one the adapter does not show.
    const pc::Cursor& cursor = view.screen.cursor;
    bool on_page = cursor.row >= 0 && cursor.row < render::kRows && cursor.column >= 0 && cursor.column < render::kColumns;
    return render::TextScreen{std::span<const std::uint8_t, render::kPageBytes>(view.screen.page),
                              on_page ? cursor.row : 0, on_page ? cursor.column : 0,
                              on_page ? host::cursor_shape_of(cursor.shape) : render::CursorShape::hidden, std::nullopt};
}

std::string notice(const net::ClientView& view) {
    if (!view.welcomed) return {};
    if (view.seat == 0) return "Watching room " + view.code + ": both seats are taken, so your keys go nowhere.";
    int other = 3 - view.seat;
    std::string you = "You play " + std::to_string(view.seat) + " in room " + view.code + ".";
    switch (view.seats[other - 1]) {
    case net::SeatState::empty:
        if (view.link_url.empty()) return you;
        return you + " Your friend joins at " + view.link_url + " (or tapatan --join " + view.link_join + ").";
    case net::SeatState::away:
        return you + " Player " + std::to_string(other) + " dropped out; the game waits for them to rejoin.";
    case net::SeatState::here:
    case net::SeatState::computer:
        break;
    }
    return you;
}

}  // namespace web

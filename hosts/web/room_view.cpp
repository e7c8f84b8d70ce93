#include "room_view.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "machine_screen.h"
#include "room_links.h"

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
    if (text.empty()) return false;
    std::size_t colon = text.rfind(':');
    // No port: the scheme's own.
    if (colon == std::string_view::npos || (text.front() == '[' && colon < text.find(']'))) return is_host(text);
    std::string_view digits = text.substr(colon + 1);
    unsigned port = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    return !digits.empty() && error == std::errc() && end == digits.data() + digits.size() && port >= 1 &&
           port <= 65535 && is_host(text.substr(0, colon));
}

}  // namespace

std::optional<RoomAddress> join_address(std::string_view join) {
    bool tls = false;
    for (auto [scheme, secure] : {std::pair{"wss://", true}, std::pair{"https://", true}, std::pair{"ws://", false},
                                  std::pair{"http://", false}}) {
        if (!join.starts_with(scheme)) continue;
        join.remove_prefix(std::string_view(scheme).size());
        tls = secure;
        break;
    }
    std::size_t slash = join.find('/');
    std::string_view host = join.substr(0, slash);
    std::string_view room = slash == std::string_view::npos ? std::string_view() : join.substr(slash + 1);
    if (!room.empty() && room.back() == '/') room.remove_suffix(1);
    if (!is_host_and_port(host) || (!room.empty() && !net::valid_code(room))) return std::nullopt;
    return RoomAddress{std::string(host), std::string(room), tls};
}

std::string join_text(const RoomAddress& address) {
    return (address.tls ? "wss://" : "") + address.host + (address.room.empty() ? "" : "/" + address.room);
}

std::optional<RoomAddress> served_room_address(std::string_view host, std::string_view path) {
    if (path.empty() || path.front() != '/') return std::nullopt;
    path.remove_prefix(1);
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (!net::valid_code(path) || host.empty()) return std::nullopt;
    return RoomAddress{std::string(host), std::string(path)};
}

std::string socket_url(const RoomAddress& address, bool secure) {
    return (secure || address.tls ? "wss://" : "ws://") + address.host + net::kSocketPath;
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

std::string notice(const net::ClientView& view, bool connected_over_tls) {
    if (!view.welcomed) return {};
    if (view.seat == 0) return "Watching room " + view.code + ": both seats are taken, so your keys go nowhere.";
    int other = 3 - view.seat;
    std::string you = "You play " + std::to_string(view.seat) + " in room " + view.code + ".";
    switch (view.seats[other - 1]) {
    case net::SeatState::empty:
        if (view.link_url.empty()) return you;
        return you + " Your friend joins at " + view.link_url + " (or tapatan --join " + net::shown_join(view, connected_over_tls) + ")" +
               (net::only_this_machine(view.link_join) ? std::string(" ") + net::kOnlyThisMachineShort : std::string()) + ".";
    case net::SeatState::away:
        return you + " Player " + std::to_string(other) + " dropped out; the game waits for them to rejoin.";
    case net::SeatState::here:
    case net::SeatState::computer:
        break;
    }
    return you;
}

}  // namespace web

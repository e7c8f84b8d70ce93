#include "room_view.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "machine_screen.h"
#include "room_links.h"
#include "reconnect.h"
#include "room_news.h"
#include "room_words.h"
#include "screen_words.h"

namespace web {

namespace {

// A host name or address as a URL may hold it: letters, digits, dots and dashes, or an IPv6
// address in brackets. Nothing that could end the URL's authority or start a path.
bool is_host(std::string_view host) {
    // The size test keeps a lone `[` from counting as both brackets; `[]` leaves nothing inside
    // and is refused.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        });
    }
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        // The cast matters: a negative char, as in UTF-8 text, is undefined behaviour for the
        // cctype functions.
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

// Each frame of a server message with the lines before it: the message cut before every
// `frame` line after its first.
std::vector<std::string_view> frame_parts(std::string_view message) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t at = message.find("\nframe "); at != std::string_view::npos; at = message.find("\nframe ", at + 1)) {
        parts.push_back(message.substr(start, at + 1 - start));
        start = at + 1;
    }
    parts.push_back(message.substr(start));
    return parts;
}

// Who plays which side as a room's view tells it: this page's seat, and the computer's.
players::Sides sides_of(const net::ClientView& view) {
    players::Sides sides;
    if (view.seat != 0) sides.me = static_cast<players::Player>(view.seat);
    for (int seat = 1; seat <= 2; ++seat)
        if (view.seats[seat - 1] == net::SeatState::computer) sides.computer = static_cast<players::Player>(seat);
    sides.watching = view.welcomed && view.seat == 0;
    return sides;
}

// The page's keys and buttons for play again, as its words name them. Nothing leaves the
// wait but closing the page (or Ctrl+C, where the browser leaves it to the page).
const net::AgainKeys kPageAgainKeys{
    .again = "A or the Play again button", .leave = {}, .claim = "F10 or the Claim the game button"};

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
    // Here a code is required, unlike in join_address. The host is only checked for being there,
    // as the browser has already parsed it.
    if (!net::valid_code(path) || host.empty()) return std::nullopt;
    return RoomAddress{std::string(host), std::string(path)};
}

std::string socket_url(const RoomAddress& address, bool secure) {
    return (secure || address.tls ? "wss://" : "ws://") + address.host + net::socket_path(address.room);
}

std::string keys_url(const RoomAddress& address, bool secure) {
    return (secure || address.tls ? "https://" : "http://") + address.host + "/" + address.room + ".keys";
}

render::TextScreen screen_of(const net::ClientView& view) {
    static_assert(render::kPageBytes == pc::kVideoBytes);
    // A cursor moved off the page is one the adapter does not show.
    const pc::Cursor& cursor = view.screen.cursor;
    bool on_page = cursor.row >= 0 && cursor.row < render::kRows && cursor.column >= 0 && cursor.column < render::kColumns;
    // An off-page cursor goes to 0,0 and is hidden, so the renderer never gets a position outside
    // the page.
    return render::TextScreen{std::span<const std::uint8_t, render::kPageBytes>(view.screen.page),
                              on_page ? cursor.row : 0, on_page ? cursor.column : 0,
                              on_page ? host::cursor_shape_of(cursor.shape) : render::CursorShape::hidden, std::nullopt};
}

namespace {

// On the page, which has room, the page's address leads; a server without a page has only
// the --join argument to give.
std::string friends_way(const net::ClientView& view, bool connected_over_tls) {
    std::string join = "tapatan --join " + net::shown_join(view, connected_over_tls);
    std::string_view url = net::page_address(view);
    return url.empty() ? "with " + join : "at " + std::string(url) + " (or " + join + ")";
}

}  // namespace

std::string notice(const net::ClientView& view, bool connected_over_tls) {
    if (!view.welcomed) return {};
    if (view.seat == 0) return "Watching room " + view.code + ": " + net::seats_words(view) + "; your keys go nowhere.";
    int other = 3 - view.seat;
    std::string you = "You play " + std::to_string(view.seat) + " in room " + view.code + ".";
    switch (view.seats[other - 1]) {
    case net::SeatState::empty:
        if (view.link_url.empty()) return you;
        return you + " Your friend joins " + friends_way(view, connected_over_tls) +
               (net::only_this_machine(view.link_join) ? std::string(" ") + net::kOnlyThisMachineShort : std::string()) + ".";
    case net::SeatState::away:
        if (view.claimable == view.seat)
            return you + " Player " + std::to_string(other) + " is away too long: F10 or Claim the game wins it.";
        return you + " Player " + std::to_string(other) + " dropped out; the game waits for them to rejoin.";
    case net::SeatState::computer:
        // The computer holds the other seat: whoever else comes in watches.
        if (view.link_url.empty()) return you;
        return you + " The computer plays " + std::to_string(other) + "; a friend can watch " +
               friends_way(view, connected_over_tls) + ".";
    case net::SeatState::here:
        break;
    }
    return you;
}

pc::VideoBuffer page_of(const net::ClientView& view) {
    pc::VideoBuffer page;
    for (int offset = 0; offset < pc::kVideoBytes; ++offset) page.write(offset, view.screen.page[static_cast<std::size_t>(offset)]);
    return page;
}

players::Sentence RoomWords::after_message(std::string_view message, const net::ClientView& before, std::uint64_t now_ms) {
    players::Sentence sentence;
    // One sentence for the whole message, as it happened: a live region speaks only what it
    // holds last.
    auto add = [&](const players::Sentence& said, bool news) {
        if (said.text.empty()) return;
        if (news) narrator_.said(said.text);
        sentence.text += (sentence.text.empty() ? "" : " ") + said.text;
        sentence.urgent = sentence.urgent || said.urgent;
    };
    // The frames one after another, and the seats as each seats line left them: a message
    // may bring several.
    net::ClientView step = before;
    for (std::string_view part : frame_parts(message)) {
        const net::ClientView was_step = step;
        net::ServerUpdate update = net::apply_server_message(part, step);
        bool others_away = false;
        for (int seat = 1; seat <= 2; ++seat) others_away |= seat != step.seat && step.seats[seat - 1] == net::SeatState::away;
        bool awaiting_the_others = back_since_ms_ && others_away && now_ms - *back_since_ms_ < net::kOthersBackMs;
        if (update.seats && step.welcomed && !awaiting_the_others) {
            if (back_since_ms_) add({net::kGameBackNews, false}, true);
            back_since_ms_.reset();
            if (seats_) {
                const net::SeatState was[2] = {(*seats_)[0], (*seats_)[1]};
                add({net::room_news(step.seat, was, step.seats, step.again_wait), false}, true);
            }
            seats_ = {step.seats[0], step.seats[1]};
        }
        if (update.seats && step.welcomed) {
            // The computer's moves and the friend's are named so from the seats on.
            narrator_.set_sides(sides_of(step));
        }
        if (update.screen && step.have_screen) add(narrator_.at_delay(page_of(step)), false);
        if (step.again_wait && !was_step.again_wait) again_since_ms_ = now_ms;
        std::uint64_t waited_s = std::min<std::uint64_t>((now_ms - again_since_ms_) / 1000, net::kAgainWaitSeconds);
        add({net::play_again_news(was_step, step, kPageAgainKeys, net::kAgainWaitSeconds - static_cast<unsigned>(waited_s)),
             false},
            true);
        if (update.end && step.ended) add({net::room_closed_news(step), false}, true);
    }
    return sentence;
}

}  // namespace web

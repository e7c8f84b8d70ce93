// A room on a server, as the page's client knows it: the screen the room sends, who is in
// the room, and the lines the client sends. Plain C++ with no browser in it, so the native
// build tests it; the page's loop (room_client.cpp) only moves messages and events.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "keyboard.h"
#include "renderer.h"

namespace web {

// The server and the room the page joins; no room: the page opens a new one.
struct RoomAddress {
    std::string host;  // HOST:PORT as the server is reached
    std::string room;  // a room code, or empty
    friend bool operator==(const RoomAddress&, const RoomAddress&) = default;
};

// Whether `text` is a room code as the server makes them.
bool is_room_code(std::string_view text);
// The address in the page's ?join=HOST:PORT or ?join=HOST:PORT/ROOM; nothing when it is not
// one (no port, a bad code, characters no host name has).
std::optional<RoomAddress> join_address(std::string_view join);
// The room a page served by the server itself stands for: its path is /CODE. `host` is the
// page's own location.host.
std::optional<RoomAddress> served_room_address(std::string_view host, std::string_view path);
// The WebSocket URL of the server at `address`: wss:// when the page came over https, as a
// browser allows no plain socket from a secure page.
std::string socket_url(const RoomAddress& address, bool secure);

// The first message: opening a room (with the computer in seat `computer_seat`, if any),
// joining one, or taking a seat back with its secret; `hints`: this seat asks for hints.
std::string hello_new(std::optional<int> computer_seat, bool hints = false);
std::string hello_join(std::string_view room, bool hints = false);
std::string hello_rejoin(std::string_view room, int seat, std::string_view secret, bool hints = false);
// A key typed at this page, as the room takes it.
std::string key_line(pc::Key key);

enum class SeatState { empty, here, away, computer };

// A tone change the room's speaker made, at its time on the room's clock.
struct RoomTone {
    unsigned hz = 0;
    std::uint64_t room_ms = 0;
    friend bool operator==(const RoomTone&, const RoomTone&) = default;
};

class RoomView {
public:
    RoomView();

    // What one message from the server changed.
    struct Update {
        bool welcomed = false;  // this message welcomed the page to the room
        bool screen = false;    // the screen or its cursor changed
        bool people = false;    // the link, the seats or the watchers changed
        bool hint = false;      // the room's hint changed
        std::vector<RoomTone> tones;
        std::optional<std::string> ended;  // the room ended, and why
    };
    // Takes in one message. Returns what it changed, or the reason it is malformed (the
    // page then leaves, since it can no longer trust what it shows). Lines it does not
    // know are skipped: later versions may add some.
    struct Malformed {
        std::string reason;
    };
    std::variant<Update, Malformed> take(std::string_view message);

    // The room's screen as the last frame left it: blank until the first whole screen.
    render::TextScreen screen() const;
    bool has_screen() const { return has_screen_; }

    // Who this page is in the room.
    bool welcomed() const { return welcomed_; }
    bool watching() const { return welcomed_ && seat_ == 0; }
    int seat() const { return seat_; }  // 1 or 2; 0 while watching or not yet welcomed
    const std::string& code() const { return code_; }
    const std::string& secret() const { return secret_; }
    SeatState seat_state(int seat) const { return seats_.at(static_cast<std::size_t>(seat - 1)); }
    // The room's hint for the strip (UTF-8); empty while it shows none.
    const std::string& hint() const { return hint_; }

    // The words the page shows beside the picture about the room: that it only watches,
    // the friend's link while the other seat is empty, a player who dropped out.
    std::string notice() const;

private:
    std::optional<std::string> take_line(std::string_view line, Update& update);

    std::array<std::uint8_t, render::kPageBytes> page_{};
    int cursor_row_ = 0, cursor_column_ = 0;
    render::CursorShape cursor_shape_ = render::CursorShape::hidden;
    bool has_screen_ = false;
    std::uint64_t frame_ms_ = 0;

    bool welcomed_ = false;
    int seat_ = 0;
    std::string code_, secret_, link_url_, link_join_, hint_;
    std::array<SeatState, 2> seats_{SeatState::empty, SeatState::empty};
    unsigned watchers_ = 0;
};

}  // namespace web

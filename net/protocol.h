// The room protocol's messages as text, both ways (docs/protocol.md). Pure: no sockets, so
// the server, the native clients and the bench's load client share one reading of it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard.h"
#include "machine.h"
#include "video.h"

namespace net {

inline constexpr int kVersion = 1;
inline constexpr const char* kSubprotocol = "tapatan";
inline constexpr const char* kSocketPath = "/ws";
// Where a client dials: /ws for a new room, /ws/CODE to join or rejoin room CODE, the code in
// the URL for a proxy in front of several servers to route on.
std::string socket_path(std::string_view code);
// The most a client may send in one message; frames the other way can be whole screens.
inline constexpr std::size_t kMaxClientMessage = 1024;
// The most a client takes in one message from the server: four times the most a server
// writes at once (64 KiB of frames that piled up; a whole screen is about 8 KiB).
inline constexpr std::size_t kMaxServerMessage = 256 * 1024;

// Close codes and the reasons sent with them.
enum class CloseCode : std::uint16_t {
    normal = 1000,
    going_away = 1001,
    restarting = 1012,  // the server restarts: the room is kept, come back
    too_big = 1009,
    malformed = 4400,
    version = 4401,
    origin = 4403,
    no_room = 4404,
    one_room = 4405,
    no_hello = 4408,
    seat_taken = 4409,
    too_many = 4429,
    slow_reader = 4430,
    full = 4503,
};

struct Hello {
    enum class Kind { create, join, rejoin };
    Kind kind = Kind::create;
    std::string code;          // join, rejoin
    int seat = 0;              // rejoin: 1 or 2
    std::string secret;        // rejoin
    int computer_seat = 0;     // create: 0 for none, else the seat the computer plays
    bool hints = false;        // this seat asks for hints (a last word `hints`)
    bool again = false;        // this client can play again (a last word `again`)
};

// What one client message says: a hello (first message only), or keys and requests.
struct ClientMessage {
    std::optional<Hello> hello;
    std::vector<pc::Key> keys;
    bool again = false;  // an `again` line: another game, please
    bool claim = false;  // a `claim` line: the game, the other seat being away too long
    std::string error;   // why it does not parse; empty when it does
};

// Called by the server for each whole text message a client sent.
ClientMessage parse_client_message(std::string_view text);

// Called by clients to say hello and to send keys.
std::string hello_message(const Hello& hello);
std::string key_line(pc::Key key);

// Text from the network that a front end may show as it is: well-formed UTF-8 without
// control characters, C1 (U+0080 to U+009F) among them, which a terminal would obey.
bool shows_safely(std::string_view text);
// `text` as a message may show it: every control character and every byte that is not part
// of a well-formed UTF-8 character written \xHH, a backslash as \\. Who calls: the clients,
// for whatever they print of the server's (a close reason, the start of an unreadable line).
std::string escaped(std::string_view text);

bool valid_code(std::string_view code);
bool valid_secret(std::string_view secret);

// What a room shows: the page, the cursor and the speaker's tone.
struct Screen {
    std::array<std::uint8_t, pc::kVideoBytes> page{};
    pc::Cursor cursor{};
    unsigned tone_hz = 0;
    friend bool operator==(const Screen& a, const Screen& b) {
        return a.page == b.page && a.cursor.row == b.cursor.row && a.cursor.column == b.cursor.column &&
               a.cursor.shape == b.cursor.shape && a.tone_hz == b.tone_hz;
    }
};

// A screen where it is shown (the room's PC), without a copy of its page: a room's game
// runs on a small stack of its own, where one more page is a quarter of what it touches.
struct ScreenRef {
    const std::array<std::uint8_t, pc::kVideoBytes>& page;
    pc::Cursor cursor{};
    unsigned tone_hz = 0;
};

// Called by the room to send what changed from `before` to `now` at `ms` of its clock (the
// whole screen when `before` is null). Empty when nothing changed.
std::string frame_message(std::uint64_t ms, const Screen* before, const ScreenRef& now);
inline std::string frame_message(std::uint64_t ms, const Screen* before, const Screen& now) {
    return frame_message(ms, before, ScreenRef{now.page, now.cursor, now.tone_hz});
}

// The most a hint line's text may hold; the hints a room gives are far shorter.
inline constexpr std::size_t kMaxHintText = 200;

// How long a room waits for both players to play again once a game ended: a client counts
// the seconds left from the line that opens the wait.
inline constexpr unsigned kAgainWaitSeconds = 120;

// Called by the room: the room's hint as a line, or `hint` alone when there is none.
std::string hint_line(std::string_view text);

// Who is in a room, as a seats line shows it.
enum class SeatState { empty, here, away, computer };
std::string seats_line(SeatState first, SeatState second, std::size_t watchers);

// Called by the room's side for the lines of play again (docs/protocol.md): a game's end
// (`winner` 0 for none; `how` line, quit or walkover), who asked for another, the next game
// and this client's seat in it (0: watching), the games each seat's player won, and the
// seat whose player may claim the game now (0: none).
std::string result_line(int winner, std::string_view how);
std::string again_line(bool first, bool second);
std::string game_line(int number, int seat);
std::string score_line(int first, int second);
std::string claimable_line(int seat);
// Game `game` of the room is kept, its keys served at /CODE/N.keys after the room is gone.
std::string kept_line(int game);

// A screen as a client has it before the room sends one (each new ClientView): blank in the
// PC's default colours.
Screen blank_screen();

// What a client keeps of the room from the server's messages. One view stands for one
// connection: a client that connects again clears `welcomed` (or starts a new view), since
// each connection's first line is its welcome.
struct ClientView {
    // Blank until the room sends its screen. Its cursor is as the room sent it, which may be
    // off the page (a program hides it there): each front end shows only one on the page.
    Screen screen = blank_screen();
    bool have_screen = false;        // a full frame has come
    bool welcomed = false;           // this connection's welcome has come
    std::string code;                // from welcome
    int seat = 0;                    // 0: watching
    std::string secret;
    std::string link_url, link_join;
    SeatState seats[2] = {SeatState::empty, SeatState::empty};
    std::size_t watchers = 0;
    std::optional<std::string> ended;  // the end line's reason
    std::uint64_t frame_ms = 0;
    std::string hint;                  // the room's hint; empty when it shows none
    // Play again. The game's end, until the next one starts: its winner (0 for none) and how.
    struct Result {
        int winner = 0;
        std::string how;
    };
    std::optional<Result> result;
    bool asked_again[2] = {false, false};  // each seat's player asked for another game
    bool again_wait = false;               // the room waits for both to play again (an again line came)
    int game = 1;                          // which game of the room this is
    int first_game = 0;                    // the game this client was first shown (0: none yet)
    int score[2] = {0, 0};                 // games won by the player now in seat 1, seat 2
    int claimable = 0;                     // the seat whose player may claim the game now
    std::vector<int> kept;                 // the games the server said it keeps, in order
};

// A tone the room's speaker started, at the time of the frame it came in on the room's
// clock: a client that schedules its tones plays each one as far from the others as the
// room did, though one message brought them all.
struct Tone {
    unsigned hz = 0;
    std::uint64_t room_ms = 0;
    friend bool operator==(const Tone&, const Tone&) = default;
};

// What one server message changed.
struct ServerUpdate {
    bool welcome = false, link = false, seats = false, screen = false, tone = false, end = false, hint = false;
    bool result = false, again = false, game = false, score = false, claimable = false, kept = false;
    std::vector<Tone> tones;  // every tone line, in order
    // The first line that does not parse, as what is wrong with it and how it starts; the
    // lines before it are applied, the ones after it are not. Empty when all parse.
    std::string error;
};

// Called by the native client's far machine and the page's room client for each server
// message, in order. Lines of a later version are left alone, except before the welcome:
// nothing may come before it.
ServerUpdate apply_server_message(std::string_view text, ClientView& view);

}  // namespace net

// The game server: one port for the page over HTTP and the rooms over WebSocket
// (docs/protocol.md), on libwebsockets, served by a few threads that share the port. Each
// room's game runs on a thread of its own (room.h); this side only moves keys in and frames out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal.h"
#include "protocol.h"
#include "room_game.h"
#include "strategy.h"

namespace server {

// The room a --host process plays in: its code, and the seat (with its secret) kept for the
// host's own client.
struct HostedRoom {
    std::string code;
    int seat = 1;
    std::string secret;
};

struct ServerOptions {
    std::string address = "127.0.0.1";
    int port = 0;  // 0: any free port (see Server::port)
    std::vector<std::string> origins;  // allowed besides the server's own ("null" for file pages)
    std::string page_folder;           // empty: no page, rooms only
    std::optional<std::string> certificate, private_key;
    unsigned room_timeout_s = 300;  // a room with no player connected ends after this
    unsigned hello_timeout_s = 10;
    unsigned away_limit_s = 60;      // a seat away this long may lose the game by walkover
    unsigned again_window_s = net::kAgainWaitSeconds;  // how long a room waits for both players to play again
    // A connection quiet for twice this is pinged, and dropped when it has not answered
    // within this; a rejoin of a seat whose connection is still there waits this long for
    // that connection to answer a ping before it takes the seat.
    unsigned ping_timeout_s = 10;
    // Connections from this address are a proxy's, which names the client in its
    // X-Forwarded-For or Forwarded header; empty: every address is the client's own.
    std::string trusted_proxy;
    std::string public_url;  // --public-url: what the links name, whatever the client dialled
    std::size_t max_rooms = 20000;
    std::size_t max_backlog_bytes = 1 << 20;  // what a client may leave unread before it is dropped
    std::size_t room_stack_bytes = 256 * 1024;
    // Each room on a thread of its own, or as a coroutine on the socket thread that opened it
    // (which needs libev's loop: without it the rooms are threads).
    RoomsAs rooms_as = RoomsAs::coroutines;
    std::string code_prefix;  // what every new room's code begins with (--node in a cluster)
    unsigned service_threads = 0;  // threads serving the sockets; 0: one a core, at most 8
    bool one_room = false;  // --host: the one room of host_room, and no other
    // Finished games stay where a journal keeps them (--keep-games above 0): rooms tell
    // their clients so (`kept N`), when the server outlives its rooms too (not one_room).
    bool keeps_games = true;
    players::Level computer_level = players::Level::good;
    std::optional<std::uint64_t> computer_seed;
    // One line per room event, without its newline ("room CODE open ..."); false when its
    // reader is gone. Called on a thread of its own, never under the server's locks: a slow
    // reader only loses lines (EventLines), never holds up a room.
    std::function<bool(std::string_view)> event_line;
    // Makes each room's game: the executable's (game_room.h), where the sockets are the
    // network module's.
    RoomMaker make_room = nullptr;
};

class Server {
public:
    explicit Server(ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Called once before run: makes the sockets. False, with `error` naming why, when the
    // address cannot be had (taken, not this machine's, a bad certificate).
    bool open(std::string& error);
    // The port it listens on (the one picked when asked for 0).
    int port() const;
    // Called at most once, after open and before run: rooms are kept in `journal` from now
    // on, and those it holds unfinished open again (each says `room CODE resumed`).
    void keep_rooms_in(std::shared_ptr<JournalStore> journal);
    // With one_room, after open and before run: opens the one room, the computer in
    // `computer_seat` (0: none), and keeps the other seat for whoever rejoins it with the
    // secret given here. Nothing when the room could not be started. Other `new` hellos are
    // refused, and run() returns when this room ends.
    std::optional<HostedRoom> host_room(int computer_seat);
    // Serves until stop() (or, with one_room, until the hosted room ended). Every room is closed
    // and every connection told before it returns.
    void run();
    // Room events that never reached event_line (its reader too slow, or gone), and whether
    // the reader went away.
    std::uint64_t dropped_events() const;
    bool event_reader_gone() const;
    // Why the rooms end when the server stops: `host_left` when --host's own player left,
    // so the others in its room hear that rather than that a server stopped.
    enum class StopReason { stopping, host_left };
    // From any thread (not from a signal handler: it wakes the loops through the library,
    // which does not promise to be safe there): run() returns soon.
    void stop(StopReason reason = StopReason::stopping);
    // The keys of game `game` of room `code` as a key script (what GET /CODE/N.keys
    // answers; 0: its latest, GET /CODE.keys): in play, just ended, or finished and kept.
    // From any thread while the server exists.
    std::optional<std::string> keys_of(const std::string& code, int game = 0);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace server

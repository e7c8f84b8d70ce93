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
#include "strategy.h"

namespace server {

struct ServerOptions {
    std::string address = "127.0.0.1";
    int port = 0;  // 0: any free port (see Server::port)
    std::vector<std::string> origins;  // allowed besides the server's own ("null" for file pages)
    std::string page_folder;           // empty: no page, rooms only
    std::optional<std::string> certificate, private_key;
    unsigned room_timeout_s = 300;  // a room with no player connected ends after this
    unsigned hello_timeout_s = 10;
    std::size_t max_rooms = 20000;
    std::size_t max_backlog_bytes = 1 << 20;  // what a client may leave unread before it is dropped
    std::size_t room_stack_bytes = 256 * 1024;
    std::string code_prefix;  // what every new room's code begins with (--node in a cluster)
    unsigned service_threads = 0;  // threads serving the sockets; 0: one a core, at most 8
    bool one_room = false;  // --host: stop when the first room ends
    players::Level computer_level = players::Level::good;
    std::optional<std::uint64_t> computer_seed;
    // One line per room event, without its newline ("room CODE open ...").
    std::function<void(std::string_view)> event_line;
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
    // Serves until stop() (or, with one_room, until that room ended). Every room is closed
    // and every connection told before it returns.
    void run();
    // From any thread or a signal handler: run() returns soon.
    void stop();
    // The keys of room `code` as a key script (what GET /CODE.keys answers): in play, just
    // ended, or finished and kept. From any thread while the server exists.
    std::optional<std::string> keys_of(const std::string& code);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace server

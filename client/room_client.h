// A native client's connection to a room: libwebsockets on a thread of its own, handing the
// server's messages over in order and sending keys. Knows nothing of how they are shown.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "keyboard.h"
#include "protocol.h"
#include "room_address.h"

struct lws;
struct lws_context;

namespace client {

class RoomClient {
public:
    RoomClient() = default;
    ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    // Called once by the app before the front end starts: connects, says `hello` and waits
    // up to `timeout_ms` for the welcome. False with `error` naming why (refused, the
    // server's close reason).
    bool connect(const RoomAddress& address, const net::Hello& hello, unsigned timeout_ms, std::string& error);

    // From the front end's thread.
    void send_key(pc::Key key);
    // A line of its own (`again`, `claim`), after the keys sent before it.
    void send_line(std::string line);
    // Closes with 1000, waiting up to a moment for the close to go out.
    void leave();
    // The messages that came since the last call, oldest first.
    std::vector<std::string> take_messages();
    // Why the connection ended (the server's reason, or that it dropped); nothing while open.
    std::optional<std::string> ended() const;
    // It ended without the server closing it: the network dropped it, and a seat may be
    // taken back.
    bool lost() const;
    // The server closed the connection (with the reason ended() gives).
    bool closed_by_server() const;
    // The server closed it saying it restarts (1012): the room is kept, to come back to.
    bool restarting() const;
    // The server closed it saying the room is not open (4404): no use coming back.
    bool no_such_room() const;
    // Blocks until a message comes, the connection ends, or `ms` pass.
    void wait_for_message(unsigned ms);

    int callback(lws* wsi, int reason, void* in, std::size_t length);

private:
    void service();

    lws_context* context_ = nullptr;
    lws* wsi_ = nullptr;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string hello_;
    std::deque<std::string> outgoing_;
    std::vector<std::string> incoming_;
    std::string partial_;
    std::optional<std::string> ended_;
    bool connected_ = false, leaving_ = false, quit_ = false, closed_by_server_ = false;
    unsigned close_code_ = 0;  // the server's, when it closed
    bool refused_ = false;  // this client closed on what the server sent: no rejoin helps
    std::string host_header_, origin_, path_;
};

}  // namespace client

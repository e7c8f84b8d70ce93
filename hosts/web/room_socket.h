// The page's one WebSocket to a room server, on emscripten's WebSocket API. What the socket
// reports is queued here and wakes the page's sleep, so the client's loop takes it in at
// its next turn like a key.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace web {

struct SocketOpened {};
struct SocketMessage {
    std::string data;  // the whole message, as it came (a text message without its NUL)
    bool text = true;
};
// The socket closed, or never opened (code 1006, the browser's "abnormal closure", with
// no reason: it tells a page no more).
struct SocketClosed {
    unsigned code = 1006;
    std::string reason;
};
using SocketEvent = std::variant<SocketOpened, SocketMessage, SocketClosed>;

class RoomSocket {
public:
    // Starts connecting to `url` (ws:// or wss://) asking for `subprotocol`. A URL the
    // browser refuses outright shows as a SocketClosed at once.
    RoomSocket(const std::string& url, const std::string& subprotocol);
    ~RoomSocket();
    RoomSocket(const RoomSocket&) = delete;
    RoomSocket& operator=(const RoomSocket&) = delete;

    // Sends one text message. False when the socket is not open.
    bool send_text(std::string_view text);
    // Closes with `code` and `reason`; the close still comes as a SocketClosed.
    void close(unsigned short code, const char* reason);

    // The oldest event not yet taken. Never waits.
    std::optional<SocketEvent> take();
    bool has_events() const { return !events_.empty(); }

private:
    friend struct SocketCallbacks;  // the browser's events, which queue()
    void queue(SocketEvent event);

    int socket_ = 0;  // emscripten's handle; 0: none
    bool open_ = false, closed_ = false;
    std::deque<SocketEvent> events_;
};

}  // namespace web

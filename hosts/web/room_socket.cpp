#include "room_socket.h"

#include <emscripten/websocket.h>

#include <utility>

#include "browser.h"

namespace web {

// Called by the browser between the program's turns (while it sleeps): each queues what
// happened and wakes the sleep. The event's data is freed after the call, so it is copied.
struct SocketCallbacks {
    static EM_BOOL opened(int, const EmscriptenWebSocketOpenEvent*, void* self) {
        auto& socket = *static_cast<RoomSocket*>(self);
        socket.open_ = true;
        socket.queue(SocketOpened{});
        return EM_TRUE;
    }
    static EM_BOOL message(int, const EmscriptenWebSocketMessageEvent* event, void* self) {
        std::uint32_t bytes = event->numBytes;
        if (event->isText && bytes > 0) --bytes;  // the count includes the terminating NUL
        static_cast<RoomSocket*>(self)->queue(
            SocketMessage{std::string(reinterpret_cast<const char*>(event->data), bytes), event->isText != 0});
        return EM_TRUE;
    }
    static EM_BOOL closed(int, const EmscriptenWebSocketCloseEvent* event, void* self) {
        auto& socket = *static_cast<RoomSocket*>(self);
        if (socket.closed_) return EM_TRUE;
        socket.open_ = false;
        socket.closed_ = true;
        socket.queue(SocketClosed{event->code, event->reason});
        return EM_TRUE;
    }
    // An error is always followed by the close, which says what there is to say.
    static EM_BOOL failed(int, const EmscriptenWebSocketErrorEvent*, void*) { return EM_TRUE; }
};

RoomSocket::RoomSocket(const std::string& url, const std::string& subprotocol) {
    EmscriptenWebSocketCreateAttributes attributes;
    emscripten_websocket_init_create_attributes(&attributes);
    attributes.url = url.c_str();
    attributes.protocols = subprotocol.empty() ? nullptr : subprotocol.c_str();
    attributes.createOnMainThread = EM_TRUE;
    EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attributes);
    if (socket <= 0) {
        closed_ = true;
        queue(SocketClosed{});
        return;
    }
    socket_ = socket;
    emscripten_websocket_set_onopen_callback(socket_, this, SocketCallbacks::opened);
    emscripten_websocket_set_onmessage_callback(socket_, this, SocketCallbacks::message);
    emscripten_websocket_set_onclose_callback(socket_, this, SocketCallbacks::closed);
    emscripten_websocket_set_onerror_callback(socket_, this, SocketCallbacks::failed);
}

RoomSocket::~RoomSocket() {
    if (socket_ <= 0) return;
    // No callback may reach this object once it is gone.
    emscripten_websocket_set_onopen_callback(socket_, nullptr, nullptr);
    emscripten_websocket_set_onmessage_callback(socket_, nullptr, nullptr);
    emscripten_websocket_set_onclose_callback(socket_, nullptr, nullptr);
    emscripten_websocket_set_onerror_callback(socket_, nullptr, nullptr);
    if (!closed_) emscripten_websocket_close(socket_, 1000, "");
    emscripten_websocket_delete(socket_);
}

bool RoomSocket::send_text(std::string_view text) {
    if (!open_) return false;
    std::string terminated(text);  // the API takes a NUL-terminated string
    return emscripten_websocket_send_utf8_text(socket_, terminated.c_str()) == EMSCRIPTEN_RESULT_SUCCESS;
}

void RoomSocket::close(unsigned short code, const char* reason) {
    if (socket_ > 0 && !closed_) emscripten_websocket_close(socket_, code, reason);
}

std::optional<SocketEvent> RoomSocket::take() {
    if (events_.empty()) return std::nullopt;
    SocketEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
}

void RoomSocket::queue(SocketEvent event) {
    events_.push_back(std::move(event));
    wake_page();
}

}  // namespace web

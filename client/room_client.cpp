#include "room_client.h"

#include <libwebsockets.h>

#include <chrono>
#include <cstring>

#include "reconnect.h"

namespace client {

namespace {

// The context's user pointer is the RoomClient given in connect, so no state per connection is
// needed.
int client_callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t length) {
    auto* self = static_cast<RoomClient*>(lws_context_user(lws_get_context(wsi)));
    if (self) return self->callback(wsi, reason, in, length);
    return lws_callback_http_dummy(wsi, reason, user, in, length);
}

const lws_protocols kClientProtocols[] = {
    {net::kSubprotocol, client_callback, 0, 1 << 16, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

}  // namespace

// The order matters: set quit_, wake the thread, join it, and only then destroy the context it was
// using. mutex_ must be free for the last step, since destroying can call callback on this thread.
RoomClient::~RoomClient() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    if (context_) lws_cancel_service(context_);
    if (thread_.joinable()) thread_.join();
    if (context_) lws_context_destroy(context_);
}

bool RoomClient::connect(const RoomAddress& address, const net::Hello& hello, unsigned timeout_ms,
                         std::string& error) {
    lws_set_log_level(LLL_ERR, nullptr);
    hello_ = net::hello_message(hello);
    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = kClientProtocols;
    info.user = this;
    if (address.tls) info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    context_ = lws_create_context(&info);
    if (!context_) {
        error = "cannot start the network library";
        return false;
    }
    host_header_ = authority(address);
    lws_client_connect_info connection{};
    connection.context = context_;
    connection.address = address.host.c_str();
    connection.port = address.port;
    path_ = net::socket_path(hello.code);
    connection.path = path_.c_str();
    connection.host = host_header_.c_str();
    connection.protocol = net::kSubprotocol;
    connection.ssl_connection = address.tls ? LCCSCF_USE_SSL : 0;
    connection.pwsi = &wsi_;
    if (!lws_client_connect_via_info(&connection)) {
        error = "cannot connect to " + host_header_;
        return false;
    }
    thread_ = std::thread([this] { service(); });
    std::unique_lock lock(mutex_);
    bool settled = changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                     [this] { return ended_.has_value() || !incoming_.empty(); });
    if (ended_) {
        error = *ended_;
        return false;
    }
    if (!settled) {
        error = "no answer from " + host_header_;
        return false;
    }
    return true;
}

// The lock is released before lws_service, because callback runs inside that call and takes the
// same non-recursive mutex.
void RoomClient::service() {
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (quit_) return;
        }
        lws_service(context_, 0);
    }
}

int RoomClient::callback(lws* wsi, int reason, void* in, std::size_t length) {
    switch (reason) {
        case LWS_CALLBACK_CLIENT_ESTABLISHED: {
            std::lock_guard lock(mutex_);
            connected_ = true;
            outgoing_.push_front(hello_);
            lws_callback_on_writable(wsi);
            return 0;
        }
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR: {
            std::lock_guard lock(mutex_);
            // The library's words may quote what the server answered: shown escaped.
            ended_ = "cannot connect to " + host_header_ +
                     (in && length ? ": " + net::escaped(std::string_view(static_cast<const char*>(in), length)) : std::string());
            wsi_ = nullptr;
            changed_.notify_all();
            return 0;
        }
        case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE: {
            // The close frame: two bytes of code, then the reason.
            std::lock_guard lock(mutex_);
            closed_by_server_ = true;
            if (length >= 2) {
                auto* bytes = static_cast<const unsigned char*>(in);
                close_code_ = static_cast<unsigned>(bytes[0]) << 8 | bytes[1];
            }
            // The reason is the server's to say, and is printed: escaped, so it cannot drive
            // the terminal.
            if (length > 2 && !ended_)
                ended_ = net::escaped(std::string_view(static_cast<const char*>(in) + 2, length - 2));
            return 0;
        }
        case LWS_CALLBACK_CLIENT_RECEIVE: {
            std::lock_guard lock(mutex_);
            if (refused_) return 0;  // what still comes before the close is dropped
            // A message that never ends would take all the memory there is: past the bound it
            // is refused, as the server refuses a client's, and the connection closed on the
            // next turn to write. Not from here: closed from inside the library's reading of
            // a run of frames, the connection left the heap damaged, and the process aborted
            // at its next free().
            if (partial_.size() + length > net::kMaxServerMessage) {
                ended_ = "the server sent a message over " + std::to_string(net::kMaxServerMessage >> 10) +
                         " KiB, more than any room sends";
                refused_ = true;
                partial_.clear();
                partial_.shrink_to_fit();
                changed_.notify_all();
                lws_callback_on_writable(wsi);
                return 0;
            }
            partial_.append(static_cast<const char*>(in), length);
            if (lws_is_final_fragment(wsi)) {
                incoming_.push_back(std::move(partial_));
                partial_.clear();
                changed_.notify_all();
            }
            return 0;
        }
        case LWS_CALLBACK_CLIENT_WRITEABLE: {
            std::unique_lock lock(mutex_);
            if (refused_) {
                static const char kTooBig[] = "message too big";
                lws_close_reason(wsi, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE,
                                 reinterpret_cast<unsigned char*>(const_cast<char*>(kTooBig)), sizeof kTooBig - 1);
                return -1;
            }
            if (leaving_ && outgoing_.empty()) {
                static const char kBye[] = "bye";
                lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, reinterpret_cast<unsigned char*>(const_cast<char*>(kBye)), 3);
                return -1;
            }
            if (outgoing_.empty()) return 0;
            std::string text = std::move(outgoing_.front());
            outgoing_.pop_front();
            bool more = !outgoing_.empty() || leaving_;
            lock.unlock();
            std::vector<unsigned char> buffer(LWS_PRE + text.size());
            std::memcpy(buffer.data() + LWS_PRE, text.data(), text.size());
            if (lws_write(wsi, buffer.data() + LWS_PRE, text.size(), LWS_WRITE_TEXT) < static_cast<int>(text.size()))
                return -1;
            if (more) lws_callback_on_writable(wsi);
            return 0;
        }
        case LWS_CALLBACK_CLIENT_CLOSED: {
            std::lock_guard lock(mutex_);
            if (!ended_) ended_ = "the connection to " + host_header_ + " was lost";
            wsi_ = nullptr;
            changed_.notify_all();
            return 0;
        }
        case LWS_CALLBACK_EVENT_WAIT_CANCELLED: {
            std::lock_guard lock(mutex_);
            if (wsi_ && connected_ && (!outgoing_.empty() || leaving_)) lws_callback_on_writable(wsi_);
            return 0;
        }
        default:
            return 0;
    }
}

void RoomClient::send_key(pc::Key key) {
    {
        // A key joins the last queued message only if that one holds keys and has more than 16
        // bytes to spare below the limit; otherwise it starts a new message.
        std::lock_guard lock(mutex_);
        // Keys typed together go out together.
        if (connected_ && outgoing_.size() > 0 && outgoing_.back().starts_with("key ") &&
            outgoing_.back().size() < net::kMaxClientMessage - 16)
            outgoing_.back() += net::key_line(key);
        else
            outgoing_.push_back(net::key_line(key));
    }
    lws_cancel_service(context_);
}

void RoomClient::send_line(std::string line) {
    {
        std::lock_guard lock(mutex_);
        outgoing_.push_back(std::move(line) + '\n');
    }
    lws_cancel_service(context_);
}

void RoomClient::leave() {
    {
        std::lock_guard lock(mutex_);
        if (!wsi_) return;
        leaving_ = true;
    }
    lws_cancel_service(context_);
    std::unique_lock lock(mutex_);
    // The predicate is tested before sleeping, so a close that finished between the two locks is
    // not missed. After 500 ms it returns anyway.
    changed_.wait_for(lock, std::chrono::milliseconds(500), [this] { return wsi_ == nullptr; });
}

std::vector<std::string> RoomClient::take_messages() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.swap(incoming_);
    return out;
}

bool RoomClient::lost() const {
    std::lock_guard lock(mutex_);
    return ended_.has_value() && connected_ && !closed_by_server_ && !leaving_ && !refused_;
}

bool RoomClient::closed_by_server() const {
    std::lock_guard lock(mutex_);
    return closed_by_server_;
}

bool RoomClient::restarting() const {
    std::lock_guard lock(mutex_);
    // libwebsockets 4.1 hands its client 1002 for a 1012 (newer than its list of codes), with
    // the reason intact: the reason says it too.
    return ended_.has_value() && closed_by_server_ &&
           (close_code_ == static_cast<unsigned>(net::CloseCode::restarting) || ended_->starts_with(net::kRestartingReason));
}

bool RoomClient::no_such_room() const {
    std::lock_guard lock(mutex_);
    return ended_.has_value() && closed_by_server_ &&
           (close_code_ == static_cast<unsigned>(net::CloseCode::no_room) || *ended_ == "no such room");
}

std::optional<std::string> RoomClient::ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

// Returns at once if a message is already waiting or the connection has ended.
void RoomClient::wait_for_message(unsigned ms) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return ended_.has_value() || !incoming_.empty(); });
}

}  // namespace client

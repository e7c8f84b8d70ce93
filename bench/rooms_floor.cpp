// The rooms bench's floor: what serving rooms costs with no game at all. One libwebsockets
// context on one libev loop, as each of the server's socket threads has, answering each key
// of a room with exactly the messages the server sent both seats for that key in a game the
// bench recorded first (rooms_load --record), and opening, joining and ending rooms as the
// server does. The load client cannot tell the two apart; what the server costs above this
// is the game, its threads and their hand-overs.
//
// Usage: rooms_floor --recording FILE [--port P]
//   Prints `rooms_floor: serving on 127.0.0.1:PORT,` on standard error once it listens.
#include <ev.h>
#include <libwebsockets.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "protocol.h"
#include "room_recording.h"

namespace {

using Message = std::shared_ptr<const std::string>;

struct Room;

struct Connection {
    lws* wsi = nullptr;
    Room* room = nullptr;
    int seat = 0;
    std::deque<Message> outgoing;
    bool closing = false;
};

struct Room {
    std::string code;
    Connection* seats[2] = {nullptr, nullptr};
    int keys = 0;
};

struct Floor {
    bench::RoomRecording recording;
    std::unordered_map<std::string, std::unique_ptr<Room>> rooms;
    std::mt19937_64 random{std::random_device{}()};
    std::vector<unsigned char> scratch;
};

Floor* floor_state = nullptr;

void write_waiting(Connection& connection) {
    while (!connection.outgoing.empty() && !lws_send_pipe_choked(connection.wsi)) {
        const std::string& text = *connection.outgoing.front();
        floor_state->scratch.resize(LWS_PRE + text.size());
        std::memcpy(floor_state->scratch.data() + LWS_PRE, text.data(), text.size());
        if (lws_write(connection.wsi, floor_state->scratch.data() + LWS_PRE, text.size(), LWS_WRITE_TEXT) < int(text.size()))
            return;
        connection.outgoing.pop_front();
    }
    if (!connection.outgoing.empty() || connection.closing) lws_callback_on_writable(connection.wsi);
}

// Sends `seat`'s recorded messages of `bucket` (the room's own code in them), on the spot
// where the socket takes them, as the server does after each hand-over.
void send_bucket(Room& room, int seat, int bucket) {
    Connection* connection = room.seats[seat - 1];
    if (!connection) return;
    bool ends = false;
    for (const std::string& recorded : floor_state->recording.messages(seat, bucket)) {
        std::string text = recorded;
        for (std::size_t at = 0; (at = text.find(floor_state->recording.code, at)) != std::string::npos; at += room.code.size())
            text.replace(at, floor_state->recording.code.size(), room.code);
        ends = ends || text.starts_with("end ") || text.find("\nend ") != std::string::npos;
        connection->outgoing.push_back(std::make_shared<const std::string>(std::move(text)));
    }
    connection->closing = connection->closing || ends;
    write_waiting(*connection);
}

std::string new_code() {
    static constexpr std::string_view kLetters = "abcdefghjkmnpqrstuvwxyz23456789";
    std::string code;
    for (int n = 0; n < 10; ++n) code += kLetters[floor_state->random() % kLetters.size()];
    return code;
}

void received(Connection& connection, std::string_view message) {
    if (!connection.room) {
        std::string_view hello = message.substr(0, message.find('\n'));
        if (hello.starts_with("hello 1 new")) {
            auto room = std::make_unique<Room>();
            do room->code = new_code();
            while (floor_state->rooms.count(room->code));
            room->seats[0] = &connection;
            connection.room = room.get();
            connection.seat = 1;
            floor_state->rooms.emplace(room->code, std::move(room));
            send_bucket(*connection.room, 1, bench::RoomRecording::kOpening);
        } else if (hello.starts_with("hello 1 join ")) {
            auto found = floor_state->rooms.find(std::string(hello.substr(13, 10)));
            if (found == floor_state->rooms.end() || found->second->seats[1]) {
                connection.closing = true;
                lws_callback_on_writable(connection.wsi);
                return;
            }
            Room& room = *found->second;
            room.seats[1] = &connection;
            connection.room = &room;
            connection.seat = 2;
            send_bucket(room, 2, bench::RoomRecording::kJoined);
            send_bucket(room, 1, bench::RoomRecording::kJoined);
        }
        return;
    }
    Room& room = *connection.room;
    for (std::size_t at = 0; at < message.size();) {
        std::size_t end = message.find('\n', at);
        if (end == std::string_view::npos) end = message.size();
        if (message.substr(at, end - at).starts_with("key ")) {
            ++room.keys;
            for (int seat = 1; seat <= 2; ++seat) send_bucket(room, seat, room.keys);
        }
        at = end + 1;
    }
}

void gone(Connection& connection) {
    Room* room = connection.room;
    if (!room) return;
    room->seats[connection.seat - 1] = nullptr;
    if (!room->seats[0] && !room->seats[1]) floor_state->rooms.erase(room->code);
}

int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t length) {
    auto** slot = static_cast<Connection**>(user);
    switch (reason) {
        case LWS_CALLBACK_ESTABLISHED: {
            auto* connection = new Connection;
            connection->wsi = wsi;
            *slot = connection;
            int send_buffer = 16 * 1024, no_delay = 1;
            setsockopt(lws_get_socket_fd(wsi), SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer);
            setsockopt(lws_get_socket_fd(wsi), IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof no_delay);
            return 0;
        }
        case LWS_CALLBACK_RECEIVE:
            if (*slot) received(**slot, std::string_view(static_cast<const char*>(in), length));
            return 0;
        case LWS_CALLBACK_SERVER_WRITEABLE:
            if (!*slot) return 0;
            write_waiting(**slot);
            if ((*slot)->outgoing.empty() && (*slot)->closing) {
                static const char kBye[] = "game over";
                lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, (unsigned char*)kBye, sizeof kBye - 1);
                return -1;
            }
            return 0;
        case LWS_CALLBACK_CLOSED:
            if (*slot) {
                gone(**slot);
                delete *slot;
                *slot = nullptr;
            }
            return 0;
        default:
            return lws_callback_http_dummy(wsi, reason, user, in, length);
    }
}

const lws_protocols kProtocols[] = {
    {"http", lws_callback_http_dummy, 0, 0, 0, nullptr, 0},
    {net::kSubprotocol, callback, sizeof(Connection*), net::kMaxClientMessage, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};
const lws_retry_bo_t kNoValidityTimers = {nullptr, 0, 0, 0, 0, 0};

}  // namespace

int main(int argc, char** argv) {
    std::string recording_path;
    int port = 0;
    for (int n = 1; n + 1 < argc; n += 2) {
        std::string_view name = argv[n];
        if (name == "--recording") recording_path = argv[n + 1];
        else if (name == "--port") port = std::atoi(argv[n + 1]);
    }
    Floor floor;
    floor_state = &floor;
    std::ifstream file(recording_path);
    std::string error;
    if (recording_path.empty() || !floor.recording.read(file, error)) {
        std::fprintf(stderr, "usage: rooms_floor --recording FILE [--port P] (%s)\n", error.c_str());
        return 2;
    }
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    lws_set_log_level(LLL_ERR, nullptr);
    struct ev_loop* loop = ev_loop_new(EVFLAG_AUTO);
    lws_context_creation_info info{};
    info.port = port;
    info.iface = "127.0.0.1";
    info.protocols = kProtocols;
    info.options = LWS_SERVER_OPTION_LIBEV;
    info.foreign_loops = reinterpret_cast<void**>(&loop);
    info.retry_and_idle_policy = &kNoValidityTimers;
    static const lws_protocol_vhost_options kDefault = {nullptr, nullptr, "default", ""};
    static const lws_protocol_vhost_options kOptions = {nullptr, &kDefault, net::kSubprotocol, ""};
    info.pvo = &kOptions;
    lws_context* context = lws_create_context(&info);
    if (!context) {
        std::fprintf(stderr, "rooms_floor: cannot listen (is libwebsockets-evlib-ev installed?)\n");
        return 1;
    }
    lws_vhost* vhost = lws_get_vhost_by_name(context, "default");
    std::fprintf(stderr, "rooms_floor: serving on 127.0.0.1:%d,\n", vhost ? lws_get_vhost_listen_port(vhost) : port);
    std::fflush(stderr);
    ev_run(loop, 0);
    lws_context_destroy(context);
    ev_loop_destroy(loop);
    return 0;
}

#include "server.h"

#include <ev.h>
#include <libwebsockets.h>
#include <sys/random.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "hint_layer.h"
#include "page_files.h"
#include "protocol.h"
#include "room.h"

namespace server {

namespace {

using Clock = std::chrono::steady_clock;
using Message = std::shared_ptr<const std::string>;

constexpr int kKeysPerSecond = 100;
// The most one write puts in one message (more than any frame; below deflate's trouble).
constexpr std::size_t kMaxWrite = 64 * 1024;
constexpr int kFailedJoinsPerMinute = 10;
constexpr std::string_view kCodeAlphabet = "abcdefghjkmnpqrstuvwxyz23456789";

std::uint64_t now_ms() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

void random_bytes(unsigned char* out, std::size_t size) {
    while (size > 0) {
        ssize_t got = getrandom(out, size, 0);
        if (got <= 0) continue;
        out += got;
        size -= static_cast<std::size_t>(got);
    }
}

std::string random_code() {
    unsigned char bytes[10];
    random_bytes(bytes, sizeof bytes);
    std::string code;
    for (unsigned char byte : bytes) code += kCodeAlphabet[byte % kCodeAlphabet.size()];
    return code;
}

std::string random_secret() {
    unsigned char bytes[16];
    random_bytes(bytes, sizeof bytes);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string secret;
    for (unsigned char byte : bytes) secret += kHex[byte >> 4], secret += kHex[byte & 15];
    return secret;
}

// Compares the whole of both, so the time taken says nothing of where they differ.
bool same_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char differs = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differs |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differs == 0;
}

std::string header(lws* wsi, lws_token_indexes token) {
    int length = lws_hdr_total_length(wsi, token);
    if (length <= 0 || length > 512) return {};
    std::string value(static_cast<std::size_t>(length) + 1, '\0');
    if (lws_hdr_copy(wsi, value.data(), length + 1, token) < 0) return {};
    value.resize(static_cast<std::size_t>(length));
    return value;
}

struct RoomEntry;

struct Connection {
    lws* wsi = nullptr;
    std::string peer;
    std::string host_header;
    std::uint64_t opened_ms = 0;
    bool greeted = false;
    RoomEntry* room = nullptr;
    int seat = 0;  // 0: watching
    std::string incoming;
    std::deque<Message> outgoing;
    std::size_t backlog = 0;
    std::optional<std::pair<net::CloseCode, std::string>> close;
    bool dirty = false;  // in the service thread's list of connections to write
    double key_tokens = kKeysPerSecond;
    std::uint64_t tokens_at_ms = 0;
};

struct RoomEntry {
    std::unique_ptr<Room> room;
    std::string secrets[2];
    net::SeatState seats[2] = {net::SeatState::empty, net::SeatState::empty};
    Connection* players[2] = {nullptr, nullptr};
    bool asked_hints[2] = {false, false};  // as the seat's player said at its last (re)join
    std::set<Connection*> watchers;
    std::uint64_t last_player_ms = 0;
    std::string closing_reason;
};

int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t length);

const lws_protocols kProtocols[] = {
    {"http", callback, 0, 0, 0, nullptr, 0},
    {net::kSubprotocol, callback, sizeof(Connection*), net::kMaxClientMessage, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

// No idle pings or hang-ups by the library: the rooms have their own timeouts, and keeping
// its validity timers costs a walk of every connection's timer on each message.
const lws_retry_bo_t kNoValidityTimers = {nullptr, 0, 0, 0, 0, 0};

// Clients that name no subprotocol get the room protocol rather than the HTTP one.
const lws_protocol_vhost_options kDefaultProtocol = {nullptr, nullptr, "default", ""};
const lws_protocol_vhost_options kProtocolOptions = {nullptr, &kDefaultProtocol, net::kSubprotocol, ""};

}  // namespace

struct Server::State final : RoomEvents {
    ServerOptions options;
    lws_context* context = nullptr;
    lws_vhost* vhost = nullptr;
    // libev's loop, when its plugin is there: it wakes only for the descriptors that have
    // something, where poll() would look at every connection on every wake-up.
    struct ev_loop* loop = nullptr;
    int port = 0;
    std::atomic<bool> stopping{false};
    bool stopped_rooms = false;
    std::string own_origin_host;

    std::map<std::string, std::unique_ptr<RoomEntry>> rooms;
    std::set<Connection*> connections;
    struct Attempts {
        std::uint64_t window_ms = 0;
        int failures = 0;
    };
    std::unordered_map<std::string, Attempts> attempts;
    // The timer's list entry first, so the timer's callback finds its way back here.
    struct Tick {
        lws_sorted_usec_list_t sul{};
        State* state = nullptr;
    } tick;
    std::vector<unsigned char> scratch;
    bool batching = false;              // in a drain: writes wait for its end
    std::vector<Connection*> dirty;     // connections with frames from this drain

    // Filled by room threads, drained by the service thread.
    std::mutex events_mutex;
    std::vector<std::string> rooms_with_output, rooms_ended;

    explicit State(ServerOptions o) : options(std::move(o)) {}

    void event(const std::string& line) {
        if (options.event_line) options.event_line(line);
    }

    // --- from room threads ---------------------------------------------------------------
    // The service thread is woken once for all that piles up before it drains: under load
    // most frames ride on a wake-up already under way.
    void room_output(Room& room) override { queue_event(rooms_with_output, room.code()); }
    void room_ended(Room& room) override { queue_event(rooms_ended, room.code()); }
    void queue_event(std::vector<std::string>& queue, const std::string& code) {
        bool wake;
        {
            std::lock_guard lock(events_mutex);
            wake = rooms_with_output.empty() && rooms_ended.empty();
            queue.push_back(code);
        }
        if (wake && context) lws_cancel_service(context);
    }

    // --- on the service thread -----------------------------------------------------------
    void send(Connection& connection, Message message) {
        if (connection.close) return;
        connection.backlog += message->size();
        connection.outgoing.push_back(std::move(message));
        if (connection.backlog > options.max_backlog_bytes) {
            // What it has not read will never be read. Its socket takes nothing more, so no
            // turn to write comes: the reason goes with the close, which happens now.
            connection.outgoing.clear();
            connection.backlog = 0;
            connection.close.emplace(net::CloseCode::slow_reader, "slow reader");
            static const char kReason[] = "slow reader";
            lws_close_reason(connection.wsi, static_cast<lws_close_status>(net::CloseCode::slow_reader),
                             reinterpret_cast<unsigned char*>(const_cast<char*>(kReason)), sizeof kReason - 1);
            lws_set_timeout(connection.wsi, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_ASYNC);
            return;
        }
        if (batching) {
            if (!connection.dirty) dirty.push_back(&connection);
            connection.dirty = true;
        } else {
            lws_callback_on_writable(connection.wsi);
        }
    }
    // After a drain: each connection's frames go out in one write now where its socket
    // takes them, sparing the wait for a turn to write (two more system calls a frame).
    void flush_dirty() {
        for (Connection* connection : dirty) {
            connection->dirty = false;
            if (connection->close || connection->outgoing.empty()) continue;
            if (lws_send_pipe_choked(connection->wsi)) {
                lws_callback_on_writable(connection->wsi);
                continue;
            }
            if (write_queued(*connection, connection->wsi) < 0) {
                // The library could not take it: the connection is gone; it closes itself.
                close(*connection, net::CloseCode::going_away, "write failed");
            }
        }
        dirty.clear();
    }
    void send(Connection& connection, std::string text) {
        send(connection, std::make_shared<const std::string>(std::move(text)));
    }
    void close(Connection& connection, net::CloseCode code, std::string reason) {
        if (connection.close) return;
        connection.close.emplace(code, std::move(reason));
        lws_callback_on_writable(connection.wsi);
    }
    template <typename Each>
    void each_in_room(RoomEntry& entry, Each each) {
        for (Connection* player : entry.players)
            if (player) each(*player);
        for (Connection* watcher : entry.watchers) each(*watcher);
    }

    void drain_room_events() {
        batching = true;
        drain_room_output();
        batching = false;
        flush_dirty();
    }
    void drain_room_output() {
        std::vector<std::string> output, ended;
        {
            std::lock_guard lock(events_mutex);
            output.swap(rooms_with_output);
            ended.swap(rooms_ended);
        }
        for (const std::string& code : output) {
            auto found = rooms.find(code);
            if (found == rooms.end()) continue;
            pass_on_output(*found->second);
        }
        for (const std::string& code : ended) {
            auto found = rooms.find(code);
            if (found == rooms.end()) continue;
            end_room(found, found->second->closing_reason.empty() ? "game-over" : found->second->closing_reason);
        }
    }

    void pass_on_output(RoomEntry& entry) {
        std::vector<Message> messages;
        entry.room->take_output(messages);
        if (messages.empty()) return;
        each_in_room(entry, [&](Connection& connection) {
            for (const Message& message : messages) send(connection, message);
        });
    }

    void end_room(std::map<std::string, std::unique_ptr<RoomEntry>>::iterator found, const std::string& reason) {
        RoomEntry& entry = *found->second;
        pass_on_output(entry);
        std::string why = reason == "game-over" ? "game over" : reason == "abandoned" ? "abandoned" : "server stopping";
        auto code = reason == "server-stopping" ? net::CloseCode::going_away : net::CloseCode::normal;
        each_in_room(entry, [&](Connection& connection) {
            send(connection, "end " + reason + "\n");
            close(connection, code, why);
            connection.room = nullptr;
        });
        event("room " + found->first + " closed " + reason);
        rooms.erase(found);  // joins the room's thread, which has ended or is ending
        if (options.one_room) stop_serving();
    }

    void stop_serving() {
        stopping = true;
        if (context) lws_cancel_service(context);
    }

    void stop_all_rooms() {
        if (stopped_rooms) return;
        stopped_rooms = true;
        for (auto& [code, entry] : rooms) {
            entry->closing_reason = "server-stopping";
            entry->room->stop();
        }
        while (!rooms.empty()) end_room(rooms.begin(), "server-stopping");
        for (Connection* connection : connections) close(*connection, net::CloseCode::going_away, "server stopping");
    }

    void on_tick() {
        std::uint64_t now = now_ms();
        for (Connection* connection : connections)
            if (!connection->greeted && now - connection->opened_ms > options.hello_timeout_s * 1000ull)
                close(*connection, net::CloseCode::no_hello, "no hello");
        for (auto& [code, entry] : rooms) {
            bool someone = (entry->players[0] || entry->players[1]);
            if (someone) entry->last_player_ms = now;
            if (!someone && entry->closing_reason.empty() &&
                now - entry->last_player_ms > options.room_timeout_s * 1000ull) {
                entry->closing_reason = "abandoned";
                entry->room->stop();
            }
        }
        for (auto it = attempts.begin(); it != attempts.end();)
            it = now - it->second.window_ms > 60'000 ? attempts.erase(it) : std::next(it);
        lws_sul_schedule(context, 0, &tick.sul, &State::tick_callback, LWS_US_PER_SEC / 4);
    }
    static void tick_callback(lws_sorted_usec_list_t* sul) {
        reinterpret_cast<Tick*>(sul)->state->on_tick();
    }

    bool origin_allowed(lws* wsi) {
        std::string origin = header(wsi, WSI_TOKEN_ORIGIN);
        if (origin.empty()) return lws_hdr_total_length(wsi, WSI_TOKEN_ORIGIN) <= 0;  // native clients send none
        for (const std::string& allowed : options.origins)
            if (origin == allowed) return true;
        if (origin == "null") return false;
        std::string host = header(wsi, WSI_TOKEN_HOST);
        if (host.empty()) return false;
        std::string scheme = options.certificate ? "https://" : "http://";
        return origin == scheme + host;
    }

    std::string join_address(const Connection& connection) const {
        if (!connection.host_header.empty()) return connection.host_header;
        return options.address + ":" + std::to_string(port);
    }

    // A failed lookup of a code from this address; true while it may still try.
    bool may_look_up(const std::string& peer) {
        auto& record = attempts[peer];
        if (now_ms() - record.window_ms > 60'000) record = Attempts{now_ms(), 0};
        return record.failures < kFailedJoinsPerMinute;
    }
    void failed_look_up(const std::string& peer) { ++attempts[peer].failures; }

    void send_seats(RoomEntry& entry) {
        std::string line = net::seats_line(entry.seats[0], entry.seats[1], entry.watchers.size());
        auto message = std::make_shared<const std::string>(line);
        each_in_room(entry, [&](Connection& connection) { send(connection, message); });
    }

    // Hints show while every taken seat asked for them (the computer does not mind). A seat
    // whose player dropped out stays theirs, and so does what they said: one dropped
    // connection does not hand the other player hints.
    void show_hints_if_all_asked(RoomEntry& entry) {
        auto asks = [&](int n) {
            bool taken = entry.seats[n] == net::SeatState::here || entry.seats[n] == net::SeatState::away;
            return !taken || entry.asked_hints[n];
        };
        entry.room->show_hints(players::room_shows_hints({asks(0), asks(1)}));
    }

    void greet(Connection& connection, const net::Hello& hello) {
        using Kind = net::Hello::Kind;
        if (hello.kind == Kind::create) {
            if (rooms.size() >= options.max_rooms || stopping) {
                close(connection, net::CloseCode::full, "server full");
                return;
            }
            std::string code;
            do code = random_code();
            while (rooms.count(code));
            auto entry = std::make_unique<RoomEntry>();
            ComputerSeat computer;
            if (hello.computer_seat) {
                computer.seat = hello.computer_seat;
                computer.level = options.computer_level;
                if (options.computer_seed) {
                    computer.seed = *options.computer_seed;
                } else {
                    random_bytes(reinterpret_cast<unsigned char*>(&computer.seed), sizeof computer.seed);
                }
                entry->seats[computer.seat - 1] = net::SeatState::computer;
            }
            entry->secrets[0] = random_secret();
            entry->secrets[1] = random_secret();
            entry->last_player_ms = now_ms();
            entry->room = std::make_unique<Room>(code, computer, *this);
            if (!entry->room->start(options.room_stack_bytes)) {
                close(connection, net::CloseCode::full, "server full");
                return;
            }
            RoomEntry& added = *rooms.emplace(code, std::move(entry)).first->second;
            std::string address = options.address + ":" + std::to_string(port);
            std::string scheme = options.certificate ? "https://" : "http://";
            event("room " + code + " open " + scheme + address + "/" + code + " " + address + "/" + code);
            enter(connection, added, hello.computer_seat == 1 ? 2 : 1, hello.hints);
            return;
        }
        if (!may_look_up(connection.peer)) {
            close(connection, net::CloseCode::too_many, "too many attempts");
            return;
        }
        auto found = rooms.find(hello.code);
        if (found == rooms.end() || !found->second->closing_reason.empty()) {
            failed_look_up(connection.peer);
            close(connection, net::CloseCode::no_room, "no such room");
            return;
        }
        RoomEntry& entry = *found->second;
        if (hello.kind == Kind::rejoin) {
            int seat = hello.seat;
            if (entry.seats[seat - 1] != net::SeatState::away || !same_secret(hello.secret, entry.secrets[seat - 1])) {
                failed_look_up(connection.peer);
                close(connection, net::CloseCode::seat_taken, "seat taken");
                return;
            }
            enter(connection, entry, seat, hello.hints);
            return;
        }
        int seat = 0;
        for (int n = 1; n <= 2 && !seat; ++n)
            if (entry.seats[n - 1] == net::SeatState::empty) seat = n;
        enter(connection, entry, seat, hello.hints);
    }

    // Seats or seats to watch `connection`, then sends it the whole screen.
    void enter(Connection& connection, RoomEntry& entry, int seat, bool asked_hints) {
        // Frames published so far go to those already in, so the screen a newcomer gets
        // next is exactly what every later frame follows.
        pass_on_output(entry);
        connection.greeted = true;
        connection.room = &entry;
        connection.seat = seat;
        const std::string& code = entry.room->code();
        std::string welcome = "welcome " + std::to_string(net::kVersion) + ' ' + code;
        if (seat) {
            entry.players[seat - 1] = &connection;
            entry.seats[seat - 1] = net::SeatState::here;
            entry.asked_hints[seat - 1] = asked_hints;
            show_hints_if_all_asked(entry);
            welcome += " seat " + std::to_string(seat) + ' ' + entry.secrets[seat - 1];
            event("room " + code + " seat " + std::to_string(seat) + " joined");
        } else {
            entry.watchers.insert(&connection);
            welcome += " watch";
            event("room " + code + " watcher joined");
        }
        std::string address = join_address(connection);
        std::string scheme = options.certificate ? "https://" : "http://";
        send(connection, welcome + "\nlink " + scheme + address + "/" + code + " " + address + "/" + code + "\n");
        send_seats(entry);
        std::string full = entry.room->full_frame();
        if (!full.empty()) send(connection, std::move(full));
    }

    void leave(Connection& connection) {
        RoomEntry* entry = connection.room;
        connection.room = nullptr;
        if (!entry) return;
        const std::string& code = entry->room->code();
        if (connection.seat) {
            entry->players[connection.seat - 1] = nullptr;
            entry->seats[connection.seat - 1] = net::SeatState::away;
            entry->last_player_ms = now_ms();
            event("room " + code + " seat " + std::to_string(connection.seat) + " left");
        } else {
            entry->watchers.erase(&connection);
        }
        send_seats(*entry);
    }

    // A key from a seat; false when the connection was closed for it.
    bool key(Connection& connection, pc::Key key) {
        if (!connection.seat || !connection.room) return true;  // a watcher's keys go nowhere
        std::uint64_t now = now_ms();
        connection.key_tokens =
            std::min<double>(kKeysPerSecond, connection.key_tokens + (now - connection.tokens_at_ms) * kKeysPerSecond / 1000.0);
        connection.tokens_at_ms = now;
        if (connection.key_tokens < 1) {
            close(connection, net::CloseCode::too_many, "key flood");
            return false;
        }
        connection.key_tokens -= 1;
        // A key held down through the other player's turn repeats: past what may wait, the
        // repeats are dropped, as a PC's full keyboard buffer drops them.
        connection.room->room->offer_key(connection.seat, key);
        return true;
    }

    void receive(Connection& connection, lws* wsi, const void* in, std::size_t length) {
        if (connection.close) return;
        if (lws_frame_is_binary(wsi)) {
            close(connection, net::CloseCode::malformed, "malformed: binary message");
            return;
        }
        if (connection.incoming.size() + length > net::kMaxClientMessage) {
            close(connection, net::CloseCode::too_big, "message too big");
            return;
        }
        connection.incoming.append(static_cast<const char*>(in), length);
        if (!lws_is_final_fragment(wsi)) return;
        std::string text;
        text.swap(connection.incoming);
        net::ClientMessage message = net::parse_client_message(text);
        if (!message.error.empty()) {
            close(connection, message.error == "version 1 only" ? net::CloseCode::version : net::CloseCode::malformed,
                  message.error);
            return;
        }
        if (message.hello) {
            if (connection.greeted) {
                close(connection, net::CloseCode::malformed, "malformed: a second hello");
                return;
            }
            greet(connection, *message.hello);
            return;
        }
        if (!connection.greeted) {
            close(connection, net::CloseCode::malformed, "malformed: keys before hello");
            return;
        }
        for (pc::Key k : message.keys) {
            // Ctrl+C leaves the room on the client's side; it never reaches the room's PC.
            if (k == pc::kCtrlC) continue;
            if (!key(connection, k)) return;
        }
    }

    // Writes what waits as one message; asks for another turn if more is left.
    int write_queued(Connection& connection, lws* wsi) {
            // Whatever waits goes out as one message: on loopback and under load a write
            // costs more than the bytes in it.
            scratch.resize(LWS_PRE);
            std::size_t length = 0;
            while (!connection.outgoing.empty() && (length == 0 || length + connection.outgoing.front()->size() <= kMaxWrite)) {
                const std::string& text = *connection.outgoing.front();
                scratch.insert(scratch.end(), text.begin(), text.end());
                length += text.size();
                connection.backlog -= text.size();
                connection.outgoing.pop_front();
            }
            int written = lws_write(wsi, scratch.data() + LWS_PRE, length, LWS_WRITE_TEXT);
            if (written < static_cast<int>(length)) return -1;
            if (!connection.outgoing.empty() || connection.close) lws_callback_on_writable(wsi);
            return 0;
    }

    int writeable(Connection& connection, lws* wsi) {
        if (!connection.outgoing.empty()) return write_queued(connection, wsi);
        if (connection.close) {
            const std::string& reason = connection.close->second;
            lws_close_reason(wsi, static_cast<lws_close_status>(connection.close->first),
                             reinterpret_cast<unsigned char*>(const_cast<char*>(reason.data())), reason.size());
            return -1;
        }
        return 0;
    }

    int http(lws* wsi, const char* path) {
        auto file = page_file(options.page_folder, path);
        if (!file) {
            if (lws_return_http_status(wsi, HTTP_STATUS_NOT_FOUND, nullptr)) return -1;
            return lws_http_transaction_completed(wsi) ? -1 : 0;
        }
        int served = lws_serve_http_file(wsi, file->path.c_str(), file->mime_type.c_str(), nullptr, 0);
        if (served < 0 || (served > 0 && lws_http_transaction_completed(wsi))) return -1;
        return 0;
    }
};

namespace {

int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t length) {
    auto* state = static_cast<Server::State*>(lws_context_user(lws_get_context(wsi)));
    auto** slot = static_cast<Connection**>(user);
    switch (reason) {
        case LWS_CALLBACK_HTTP:
            return state->http(wsi, static_cast<const char*>(in));
        case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
            state->drain_room_events();
            if (state->stopping && state->loop) ev_break(state->loop, EVBREAK_ALL);
            return 0;
        case LWS_CALLBACK_ESTABLISHED: {
            auto* connection = new Connection;
            connection->wsi = wsi;
            connection->opened_ms = now_ms();
            connection->tokens_at_ms = connection->opened_ms;
            char peer[64] = "";
            lws_get_peer_simple(wsi, peer, sizeof peer);
            connection->peer = peer;
            connection->host_header = header(wsi, WSI_TOKEN_HOST);
            *slot = connection;
            state->connections.insert(connection);
            // What the kernel holds for a client that does not read stays small, so such a
            // client is found out (and memory per connection stays bounded) soon.
            int send_buffer = 16 * 1024, no_delay = 1;
            setsockopt(lws_get_socket_fd(wsi), SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer);
            // A frame goes out when it is made, not when the last one is acknowledged.
            setsockopt(lws_get_socket_fd(wsi), IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof no_delay);
            if (!state->origin_allowed(wsi)) state->close(*connection, net::CloseCode::origin, "origin not allowed");
            if (state->stopping) state->close(*connection, net::CloseCode::going_away, "server stopping");
            return 0;
        }
        case LWS_CALLBACK_RECEIVE:
            if (slot && *slot) state->receive(**slot, wsi, in, length);
            return 0;
        case LWS_CALLBACK_SERVER_WRITEABLE:
            if (slot && *slot) return state->writeable(**slot, wsi);
            return 0;
        case LWS_CALLBACK_CLOSED:
            if (slot && *slot) {
                Connection* connection = *slot;
                state->leave(*connection);
                state->connections.erase(connection);
                delete connection;
                *slot = nullptr;
            }
            return 0;
        default:
            break;
    }
    return lws_callback_http_dummy(wsi, reason, user, in, length);
}

}  // namespace

Server::Server(ServerOptions options) : state_(std::make_unique<State>(std::move(options))) {}

Server::~Server() {
    if (state_->context) {
        state_->stop_all_rooms();
        lws_context_destroy(state_->context);
    }
    if (state_->loop) ev_loop_destroy(state_->loop);
}

bool Server::open(std::string& error) {
    lws_set_log_level(LLL_ERR, nullptr);
    lws_context_creation_info info{};
    info.port = state_->options.port;
    info.iface = state_->options.address.c_str();
    info.protocols = kProtocols;
    info.pvo = &kProtocolOptions;
    info.user = state_.get();
    info.options = LWS_SERVER_OPTION_VALIDATE_UTF8;
    if (state_->options.certificate) {
        info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
        info.ssl_cert_filepath = state_->options.certificate->c_str();
        info.ssl_private_key_filepath = state_->options.private_key->c_str();
    }
    info.timeout_secs = 10;
    info.retry_and_idle_policy = &kNoValidityTimers;
    state_->loop = ev_loop_new(EVFLAG_AUTO);
    if (state_->loop) {
        lws_context_creation_info with_loop = info;
        with_loop.options |= LWS_SERVER_OPTION_LIBEV;
        with_loop.foreign_loops = reinterpret_cast<void**>(&state_->loop);
        state_->context = lws_create_context(&with_loop);
    }
    if (!state_->context && state_->loop) {
        // No plugin: lws's own poll() loop serves, only slower with many connections.
        ev_loop_destroy(state_->loop);
        state_->loop = nullptr;
        state_->context = lws_create_context(&info);
    }
    if (!state_->context) {
        error = "cannot listen on " + state_->options.address + ":" + std::to_string(state_->options.port) +
                " (taken, not an address of this machine, or a certificate that cannot be read)";
        return false;
    }
    state_->vhost = lws_get_vhost_by_name(state_->context, "default");
    state_->port = state_->vhost ? lws_get_vhost_listen_port(state_->vhost) : state_->options.port;
    if (state_->port <= 0) {
        error = "cannot listen on " + state_->options.address + ":" + std::to_string(state_->options.port);
        lws_context_destroy(state_->context);
        state_->context = nullptr;
        return false;
    }
    state_->tick.state = state_.get();
    lws_sul_schedule(state_->context, 0, &state_->tick.sul, &State::tick_callback, LWS_US_PER_SEC / 4);
    return true;
}

int Server::port() const { return state_->port; }

void Server::run() {
    if (state_->loop) {
        if (!state_->stopping) ev_run(state_->loop, 0);
    } else {
        while (!state_->stopping) lws_service(state_->context, 0);
    }
    state_->stop_all_rooms();
    // Let the closing words go out, for at most a second.
    auto until = Clock::now() + std::chrono::seconds(1);
    while (!state_->connections.empty() && Clock::now() < until) {
        if (state_->loop)
            ev_run(state_->loop, EVRUN_ONCE | EVRUN_NOWAIT), std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else
            lws_service(state_->context, 0);
    }
}

void Server::stop() { state_->stop_serving(); }

}  // namespace server

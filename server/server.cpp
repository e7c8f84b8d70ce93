#include "server.h"

#include <ev.h>
#include <libwebsockets.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "futex_table.h"
#include "hint_layer.h"
#include "page_files.h"
#include "protocol.h"
#include "reaper.h"
#include "room.h"
#include "room_codes.h"
#include "shared_port.h"

namespace server {

namespace {

using Clock = std::chrono::steady_clock;
using Message = std::shared_ptr<const std::string>;

constexpr int kKeysPerSecond = 100;
// The most one write puts in one message (more than any frame; below deflate's trouble).
constexpr std::size_t kMaxWrite = 64 * 1024;
constexpr int kFailedJoinsPerMinute = 10;

std::uint64_t now_ms() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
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
struct Service;

// A connection belongs to the service thread that accepted it: only that thread touches its
// socket and its queues. Others reach it by its id, through that thread's inbox.
struct Connection {
    std::uint64_t id = 0;
    Service* service = nullptr;
    lws* wsi = nullptr;
    std::string peer;
    std::string host_header;
    std::uint64_t opened_ms = 0;
    bool greeted = false;
    // Set by this connection's own thread only. A room that ends leaves them as they are and
    // marks itself removed, which its lock guards.
    std::shared_ptr<RoomEntry> room;
    int seat = 0;  // 0: watching
    std::string incoming;
    std::deque<Message> outgoing;
    std::size_t backlog = 0;
    std::optional<std::pair<net::CloseCode, std::string>> close;
    bool dirty = false;  // in its service thread's list of connections to write
    double key_tokens = kKeysPerSecond;
    std::uint64_t tokens_at_ms = 0;
};

// A room as the sockets know it: the game and who is in it. Its own lock guards it, so rooms
// never wait on each other: the server's lock guards only the list of rooms.
struct RoomEntry final : RoomEvents {
    Server::State* state = nullptr;
    Service* home = nullptr;  // the service thread that opened it, and ends it
    std::string code;
    std::mutex mutex;
    // Under `mutex` from here on.
    std::string secrets[2];
    net::SeatState seats[2] = {net::SeatState::empty, net::SeatState::empty};
    Connection* players[2] = {nullptr, nullptr};
    bool asked_hints[2] = {false, false};  // as the seat's player said at its last (re)join
    std::set<Connection*> watchers;
    std::uint64_t last_player_ms = 0;
    std::string closing_reason;
    bool removed = false;  // out of the server's list, its game handed to the reaper
    // Last, so it goes first: its thread is joined before anything the thread may still read.
    std::unique_ptr<Room> room;

    void room_output(Room& room) override;
    void room_ended(Room& room) override;
};

// What the reaper frees of an ended room: its game first, joining its thread (which may
// still pass its last frames through the entry), then the entry, if nobody else holds it.
struct EndedRoom {
    std::shared_ptr<RoomEntry> entry;
    std::unique_ptr<Room> room;  // last, so destroyed first
};

// One libwebsockets context, its loop and the thread that runs them, with its share of the
// connections (the kernel spreads them over the listening sockets of one port).
struct Service {
    Server::State* state = nullptr;
    int index = 0;
    lws_context* context = nullptr;
    // libev's loop, when its plugin is there: it wakes only for the descriptors that have
    // something, where poll() would look at every connection on every wake-up.
    struct ev_loop* loop = nullptr;
    lws_vhost* vhost = nullptr;
    // With several services each has its own listening socket on the port (SO_REUSEPORT),
    // watched on its loop; what it accepts it hands to its context.
    int listen_fd = -1;
    ev_io listening{};
    ev_timer listen_again{};  // out of descriptors: listening pauses a moment
    // The context picks the room protocol for clients that name none only once its
    // protocols are set up, which with a loop of ours comes after creation: until then a
    // connection would land on the HTTP protocol, so the socket is watched from then on.
    bool protocols_ready = false;
    std::thread thread;
    std::unordered_map<std::uint64_t, Connection*> connections;
    // The timer's list entry first, so the timer's callback finds its way back here.
    struct Tick {
        lws_sorted_usec_list_t sul{};
        Service* service = nullptr;
    } tick;
    std::vector<unsigned char> scratch;
    bool batching = false;           // in a drain: writes wait for its end
    std::vector<Connection*> dirty;  // connections with frames from this drain

    // What other threads hand this one: messages and closes for its connections, rooms it
    // opened that ended. Drained on its own thread after a wake-up.
    struct Delivery {
        std::uint64_t connection;
        Message message;  // null: a close
        net::CloseCode code{};
        std::string reason;
    };
    std::mutex inbox_mutex;
    std::vector<Delivery> inbox;
    // Games that ended on their own, by code; the entry only tells it apart from a later
    // room of the same code, and is never followed (it may be gone by the time this drains).
    struct EndedGame {
        std::string code;
        const RoomEntry* entry;
    };
    std::vector<EndedGame> rooms_ended;

    // The service whose thread this is, if any.
    static thread_local Service* current;
};

thread_local Service* Service::current = nullptr;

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

// Takes what waits on the service's listening socket, a bounded number at a time so the
// loop's other work goes on under a flood of connections.
void accept_waiting(struct ev_loop*, ev_io* watcher, int) {
    auto& service = *static_cast<Service*>(watcher->data);
    for (int n = 0; n < 64; ++n) {
        int fd = accept4(service.listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The socket stays readable while connections wait: asking again at once
                // would spin. They wait in the kernel's queue until a descriptor is free.
                ev_io_stop(service.loop, &service.listening);
                ev_timer_set(&service.listen_again, 0.1, 0.);
                ev_timer_start(service.loop, &service.listen_again);
            }
            return;
        }
        if (!lws_adopt_socket_vhost(service.vhost, fd)) ::close(fd);
    }
}

void stop_listening(Service& service) {
    ev_io_stop(service.loop, &service.listening);
    ev_timer_stop(service.loop, &service.listen_again);
    ::close(service.listen_fd);
    service.listen_fd = -1;
}

void listen_again(struct ev_loop* loop, ev_timer* timer, int) {
    auto& service = *static_cast<Service*>(timer->data);
    ev_io_start(loop, &service.listening);
}

}  // namespace

struct Server::State {
    ServerOptions options;
    std::vector<std::unique_ptr<Service>> services;
    int port = 0;
    std::atomic<bool> stopping{false};
    bool stopped_rooms = false;
    std::atomic<std::uint64_t> next_connection{1};

    // The list of rooms and the lookup attempts: shared by every service thread. What is in
    // a room has the room's own lock, always taken after this one when both are.
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<RoomEntry>> rooms;
    struct Attempts {
        std::uint64_t window_ms = 0;
        int failures = 0;
    };
    std::unordered_map<std::string, Attempts> attempts;

    // The service threads other than the caller's wait here, after their loops, for every
    // room to be closed, then let their closing words out.
    std::mutex rooms_stopped_mutex;
    std::condition_variable rooms_stopped_changed;
    bool rooms_stopped = false;

    std::vector<std::shared_ptr<RoomEntry>> tick_rooms;  // the first service thread's, for on_tick

    // Ended rooms are joined and freed there. Last, so it is done before the rest goes.
    Reaper<EndedRoom> reaper;

    explicit State(ServerOptions o) : options(std::move(o)) {}

    void event(const std::string& line) {
        if (options.event_line) options.event_line(line);
    }

    void wake(Service& service) {
        if (service.context) lws_cancel_service(service.context);
    }

    // The server's lock, or a room's. Wake-ups asked for while a thread holds one go out
    // once it has let go of all: each is a system call, and others wait on these locks.
    inline static thread_local int locks_held = 0;
    inline static thread_local std::vector<Service*> wakes_after_unlock;
    class Locked {
    public:
        explicit Locked(State& state) : Locked(state, state.mutex) {}
        Locked(State& state, std::mutex& mutex) : state_(state), lock_(mutex) { ++locks_held; }
        ~Locked() {
            lock_.unlock();
            if (--locks_held > 0) return;
            for (Service* service : wakes_after_unlock) state_.wake(*service);
            wakes_after_unlock.clear();
        }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;

    private:
        State& state_;
        std::unique_lock<std::mutex> lock_;
    };
    void wake_soon(Service& service) {
        if (locks_held == 0) return wake(service);
        if (std::find(wakes_after_unlock.begin(), wakes_after_unlock.end(), &service) == wakes_after_unlock.end())
            wakes_after_unlock.push_back(&service);
    }
    void wake_all() {
        for (auto& service : services) wake(*service);
    }

    // --- from room threads (RoomEntry forwards) --------------------------------------------
    // The frames go straight to each reader's service thread: one wake-up between the game
    // and the socket, whichever thread took the other player's key.
    void room_output(RoomEntry& entry) {
        Locked lock(*this, entry.mutex);
        if (!entry.removed) pass_on_output(entry);
    }
    void room_ended(RoomEntry& entry) {
        Service& home = *entry.home;
        bool was_idle;
        {
            std::lock_guard lock(home.inbox_mutex);
            was_idle = home.inbox.empty() && home.rooms_ended.empty();
            home.rooms_ended.push_back({entry.code, &entry});
        }
        if (was_idle) wake(home);
    }

    // --- any thread, under the lock: what goes to a connection -----------------------------
    // Written on the spot when this is the connection's own thread and nothing for it is
    // still in the inbox (so the order it was sent in holds); otherwise handed over.
    void send(Connection& connection, Message message) {
        Service& owner = *connection.service;
        bool was_idle;
        {
            std::lock_guard lock(owner.inbox_mutex);
            if (Service::current == &owner && owner.inbox.empty()) {
                was_idle = false;
            } else {
                was_idle = owner.inbox.empty() && owner.rooms_ended.empty();
                owner.inbox.push_back({connection.id, std::move(message), {}, {}});
                message = nullptr;
            }
        }
        if (message) return send_here(connection, std::move(message));
        if (was_idle) wake_soon(owner);
    }
    void send(Connection& connection, std::string text) {
        send(connection, std::make_shared<const std::string>(std::move(text)));
    }
    void close(Connection& connection, net::CloseCode code, std::string reason) {
        Service& owner = *connection.service;
        bool here = false, was_idle = false;
        {
            std::lock_guard lock(owner.inbox_mutex);
            if (Service::current == &owner && owner.inbox.empty()) {
                here = true;
            } else {
                was_idle = owner.inbox.empty() && owner.rooms_ended.empty();
                owner.inbox.push_back({connection.id, nullptr, code, std::move(reason)});
            }
        }
        if (here) return close_here(connection, code, std::move(reason));
        if (was_idle) wake_soon(owner);
    }

    // --- on the connection's own service thread --------------------------------------------
    void send_here(Connection& connection, Message message) {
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
        Service& service = *connection.service;
        if (service.batching) {
            if (!connection.dirty) service.dirty.push_back(&connection);
            connection.dirty = true;
        } else {
            lws_callback_on_writable(connection.wsi);
        }
    }
    void close_here(Connection& connection, net::CloseCode code, std::string reason) {
        if (connection.close) return;
        connection.close.emplace(code, std::move(reason));
        lws_callback_on_writable(connection.wsi);
    }
    // After a drain: each connection's frames go out in one write now where its socket
    // takes them, sparing the wait for a turn to write (two more system calls a frame).
    void flush_dirty(Service& service) {
        for (Connection* connection : service.dirty) {
            connection->dirty = false;
            if (connection->close || connection->outgoing.empty()) continue;
            if (lws_send_pipe_choked(connection->wsi)) {
                lws_callback_on_writable(connection->wsi);
                continue;
            }
            if (write_queued(service, *connection, connection->wsi) < 0) {
                // The library could not take it: the connection is gone; it closes itself.
                close_here(*connection, net::CloseCode::going_away, "write failed");
            }
        }
        service.dirty.clear();
    }

    // The service is woken once for all that piles up before it drains: under load most
    // frames ride on a wake-up already under way.
    void drain(Service& service) {
        std::vector<Service::Delivery> inbox;
        std::vector<Service::EndedGame> ended;
        {
            std::lock_guard lock(service.inbox_mutex);
            inbox.swap(service.inbox);
            ended.swap(service.rooms_ended);
        }
        service.batching = true;
        for (Service::Delivery& delivery : inbox) {
            auto found = service.connections.find(delivery.connection);
            if (found == service.connections.end()) continue;  // closed meanwhile
            if (delivery.message)
                send_here(*found->second, std::move(delivery.message));
            else
                close_here(*found->second, delivery.code, std::move(delivery.reason));
        }
        service.batching = false;
        flush_dirty(service);
        for (const Service::EndedGame& game : ended) end_room(game.code, game.entry);
    }

    template <typename Each>
    void each_in_room(RoomEntry& entry, Each each) {
        for (Connection* player : entry.players)
            if (player) each(*player);
        for (Connection* watcher : entry.watchers) each(*watcher);
    }

    // Under the room's lock.
    void pass_on_output(RoomEntry& entry) {
        std::vector<Message> messages;
        entry.room->take_output(messages);
        if (messages.empty()) return;
        each_in_room(entry, [&](Connection& connection) {
            for (const Message& message : messages) send(connection, message);
        });
    }

    // Takes the room off the list, tells everyone in it and hands its game to the reaper,
    // which joins its thread (away from every lock: the thread may be waiting for one to
    // pass on its last frames).
    // `which`, when given, is the room meant: another may have that code by now.
    void end_room(const std::string& code, const RoomEntry* which = nullptr) {
        std::shared_ptr<RoomEntry> entry;
        {
            Locked lock(*this);
            auto found = rooms.find(code);
            if (found == rooms.end() || (which && found->second.get() != which)) return;
            entry = std::move(found->second);
            rooms.erase(found);
        }
        auto ended = std::make_unique<EndedRoom>();
        {
            Locked lock(*this, entry->mutex);
            std::string reason = entry->closing_reason.empty() ? "game-over" : entry->closing_reason;
            pass_on_output(*entry);
            std::string why = reason == "game-over" ? "game over" : reason == "abandoned" ? "abandoned" : "server stopping";
            auto close_code = reason == "server-stopping" ? net::CloseCode::going_away : net::CloseCode::normal;
            auto end_line = std::make_shared<const std::string>("end " + reason + "\n");
            each_in_room(*entry, [&](Connection& connection) {
                send(connection, end_line);
                close(connection, close_code, why);
            });
            entry->players[0] = entry->players[1] = nullptr;
            entry->watchers.clear();
            entry->removed = true;
            event("room " + code + " closed " + reason);
            ended->room = std::move(entry->room);
        }
        ended->entry = std::move(entry);
        reaper.hand_over(std::move(ended));
        if (options.one_room) stop_serving();
    }

    void stop_serving() {
        stopping = true;
        wake_all();
    }

    void stop_all_rooms() {
        std::vector<std::string> codes;
        {
            Locked lock(*this);
            if (stopped_rooms) return;
            stopped_rooms = true;
            for (auto& [code, entry] : rooms) {
                Locked room_lock(*this, entry->mutex);
                entry->closing_reason = "server-stopping";
                entry->room->stop();
                codes.push_back(code);
            }
        }
        // Each service thread tells its own connections when it finishes: their lists are
        // theirs alone.
        for (const std::string& code : codes) end_room(code);
        reaper.wait_until_done();
    }

    void on_tick(Service& service) {
        std::uint64_t now = now_ms();
        for (auto& [id, connection] : service.connections)
            if (!connection->greeted && now - connection->opened_ms > options.hello_timeout_s * 1000ull)
                close_here(*connection, net::CloseCode::no_hello, "no hello");
        if (service.index == 0) {
            // The list is copied out and each room looked at under its own lock only, so
            // rooms opening and ending never wait for a walk of thousands.
            tick_rooms.clear();
            {
                Locked lock(*this);
                for (auto& [code, entry] : rooms) tick_rooms.push_back(entry);
                for (auto it = attempts.begin(); it != attempts.end();)
                    it = now - it->second.window_ms > 60'000 ? attempts.erase(it) : std::next(it);
            }
            for (const std::shared_ptr<RoomEntry>& entry : tick_rooms) {
                Locked room_lock(*this, entry->mutex);
                if (entry->removed) continue;
                bool someone = (entry->players[0] || entry->players[1]);
                if (someone) entry->last_player_ms = now;
                if (!someone && entry->closing_reason.empty() &&
                    now - entry->last_player_ms > options.room_timeout_s * 1000ull) {
                    entry->closing_reason = "abandoned";
                    entry->room->stop();
                }
            }
            tick_rooms.clear();
        }
        lws_sul_schedule(service.context, 0, &service.tick.sul, &State::tick_callback, LWS_US_PER_SEC / 4);
    }
    static void tick_callback(lws_sorted_usec_list_t* sul) {
        Service& service = *reinterpret_cast<Service::Tick*>(sul)->service;
        service.state->on_tick(service);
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

    // A failed lookup of a code from this address; true while it may still try. Under the lock.
    bool may_look_up(const std::string& peer) {
        auto& record = attempts[peer];
        if (now_ms() - record.window_ms > 60'000) record = Attempts{now_ms(), 0};
        return record.failures < kFailedJoinsPerMinute;
    }
    void failed_look_up(const std::string& peer) { ++attempts[peer].failures; }

    // Under the room's lock.
    void send_seats(RoomEntry& entry) {
        std::string line = net::seats_line(entry.seats[0], entry.seats[1], entry.watchers.size());
        auto message = std::make_shared<const std::string>(line);
        each_in_room(entry, [&](Connection& connection) { send(connection, message); });
    }

    // Hints show while every taken seat asked for them (the computer does not mind). A seat
    // whose player dropped out stays theirs, and so does what they said: one dropped
    // connection does not hand the other player hints. Under the room's lock.
    void show_hints_if_all_asked(RoomEntry& entry) {
        auto asks = [&](int n) {
            bool taken = entry.seats[n] == net::SeatState::here || entry.seats[n] == net::SeatState::away;
            return !taken || entry.asked_hints[n];
        };
        entry.room->show_hints(players::room_shows_hints({asks(0), asks(1)}));
    }

    void greet(Connection& connection, const net::Hello& hello) {
        if (hello.kind == net::Hello::Kind::create)
            open_room(connection, hello);
        else
            join_room(connection, hello);
    }

    // A new room with `connection` in its first free seat. The room's thread is made
    // outside every lock (making one takes a while); the room goes on the list after.
    void open_room(Connection& connection, const net::Hello& hello) {
        auto refuse = [&] { close(connection, net::CloseCode::full, "server full"); };
        while (true) {
            {
                // A full server makes no thread only to end it again; the count is asked once
                // more when the room goes on the list.
                Locked lock(*this);
                if (rooms.size() >= options.max_rooms || stopping || stopped_rooms) return refuse();
            }
            auto entry = std::make_shared<RoomEntry>();
            entry->code = random_code();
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
            entry->state = this;
            entry->home = connection.service;
            entry->room = std::make_unique<Room>(entry->code, computer, *entry);
            if (!entry->room->start(options.room_stack_bytes)) return refuse();
            bool full = false, listed = false;
            {
                Locked lock(*this);
                full = rooms.size() >= options.max_rooms || stopping || stopped_rooms;
                if (!full && !rooms.count(entry->code)) {
                    rooms.emplace(entry->code, entry);
                    listed = true;
                }
            }
            if (!listed) {
                // Refused, or its code already taken (once in many lifetimes): its game goes.
                entry->room->stop();
                auto ended = std::make_unique<EndedRoom>();
                ended->room = std::move(entry->room);
                ended->entry = std::move(entry);
                reaper.hand_over(std::move(ended));
                if (full) return refuse();
                continue;
            }
            Locked lock(*this, entry->mutex);
            if (entry->removed) return refuse();  // the server stopped it already
            std::string address = options.address + ":" + std::to_string(port);
            std::string scheme = options.certificate ? "https://" : "http://";
            const std::string& code = entry->code;
            event("room " + code + " open " + scheme + address + "/" + code + " " + address + "/" + code);
            enter(connection, entry, hello.computer_seat == 1 ? 2 : 1, hello.hints);
            return;
        }
    }

    // `connection` into a room by its code: a free seat, its own seat back, or watching.
    void join_room(Connection& connection, const net::Hello& hello) {
        std::shared_ptr<RoomEntry> entry;
        {
            Locked lock(*this);
            if (!may_look_up(connection.peer)) return close(connection, net::CloseCode::too_many, "too many attempts");
            auto found = rooms.find(hello.code);
            if (found != rooms.end()) entry = found->second;
            if (!entry) failed_look_up(connection.peer);
        }
        if (!entry) return close(connection, net::CloseCode::no_room, "no such room");
        std::optional<std::pair<net::CloseCode, const char*>> refused;
        {
            Locked lock(*this, entry->mutex);
            if (entry->removed || !entry->closing_reason.empty()) {
                refused.emplace(net::CloseCode::no_room, "no such room");
            } else if (hello.kind == net::Hello::Kind::rejoin) {
                int seat = hello.seat;
                if (entry->seats[seat - 1] != net::SeatState::away || !same_secret(hello.secret, entry->secrets[seat - 1]))
                    refused.emplace(net::CloseCode::seat_taken, "seat taken");
                else
                    enter(connection, entry, seat, hello.hints);
            } else {
                int seat = 0;
                for (int n = 1; n <= 2 && !seat; ++n)
                    if (entry->seats[n - 1] == net::SeatState::empty) seat = n;
                enter(connection, entry, seat, hello.hints);
            }
        }
        if (!refused) return;
        {
            Locked lock(*this);
            failed_look_up(connection.peer);
        }
        close(connection, refused->first, refused->second);
    }

    // Seats or seats to watch `connection`, then sends it the whole screen. Under the room's
    // lock, on the connection's own thread.
    void enter(Connection& connection, const std::shared_ptr<RoomEntry>& joined, int seat, bool asked_hints) {
        RoomEntry& entry = *joined;
        // Frames published so far go to those already in, so the screen a newcomer gets
        // next is exactly what every later frame follows.
        pass_on_output(entry);
        connection.greeted = true;
        connection.room = joined;
        connection.seat = seat;
        const std::string& code = entry.code;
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
        std::shared_ptr<RoomEntry> entry = std::move(connection.room);
        if (!entry) return;
        Locked lock(*this, entry->mutex);
        if (entry->removed) return;  // its end let everyone go
        const std::string& code = entry->code;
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
        if (!connection.seat) return true;  // a watcher's keys go nowhere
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
        if (RoomEntry* entry = connection.room.get()) {
            Locked lock(*this, entry->mutex);
            if (!entry->removed) entry->room->offer_key(connection.seat, key);
        }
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
    int write_queued(Service& service, Connection& connection, lws* wsi) {
            std::vector<unsigned char>& scratch = service.scratch;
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
        if (!connection.outgoing.empty()) return write_queued(*connection.service, connection, wsi);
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

void RoomEntry::room_output(Room&) { state->room_output(*this); }
void RoomEntry::room_ended(Room&) { state->room_ended(*this); }

namespace {

int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t length) {
    auto* service = static_cast<Service*>(lws_context_user(lws_get_context(wsi)));
    Server::State* state = service->state;
    auto** slot = static_cast<Connection**>(user);
    switch (reason) {
        case LWS_CALLBACK_HTTP:
            return state->http(wsi, static_cast<const char*>(in));
        case LWS_CALLBACK_PROTOCOL_INIT:
            if (lws_get_protocol(wsi) && std::string_view(lws_get_protocol(wsi)->name) == net::kSubprotocol) {
                service->protocols_ready = true;
                if (service->listen_fd >= 0 && !ev_is_active(&service->listening) && !ev_is_active(&service->listen_again))
                    ev_io_start(service->loop, &service->listening);
            }
            break;
        case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
            state->drain(*service);
            if (state->stopping && service->loop) ev_break(service->loop, EVBREAK_ALL);
            return 0;
        case LWS_CALLBACK_ESTABLISHED: {
            if (!slot) return -1;  // no room for the connection's pointer: nothing to serve it with
            auto* connection = new Connection;
            connection->id = state->next_connection++;
            connection->service = service;
            connection->wsi = wsi;
            connection->opened_ms = now_ms();
            connection->tokens_at_ms = connection->opened_ms;
            char peer[64] = "";
            lws_get_peer_simple(wsi, peer, sizeof peer);
            connection->peer = peer;
            connection->host_header = header(wsi, WSI_TOKEN_HOST);
            *slot = connection;
            service->connections.emplace(connection->id, connection);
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
                service->connections.erase(connection->id);
                delete connection;
                *slot = nullptr;
            }
            return 0;
        default:
            break;
    }
    return lws_callback_http_dummy(wsi, reason, user, in, length);
}

unsigned service_count(unsigned asked) {
    if (asked) return asked;
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// Makes `service`'s context listening on `port` (0: any), on libev's loop where its plugin
// is there. False when the address cannot be had.
bool open_service(Service& service, const ServerOptions& options, int port, bool shared) {
    lws_context_creation_info info{};
    info.port = shared ? CONTEXT_PORT_NO_LISTEN_SERVER : port;
    info.iface = options.address.c_str();
    info.protocols = kProtocols;
    info.pvo = &kProtocolOptions;
    info.user = &service;
    info.options = LWS_SERVER_OPTION_VALIDATE_UTF8;
    if (options.certificate) {
        info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;  // without it a context serves no TLS
        info.ssl_cert_filepath = options.certificate->c_str();
        info.ssl_private_key_filepath = options.private_key->c_str();
    }
    info.timeout_secs = 10;
    info.retry_and_idle_policy = &kNoValidityTimers;
    service.loop = ev_loop_new(EVFLAG_AUTO);
    if (service.loop) {
        lws_context_creation_info with_loop = info;
        with_loop.options |= LWS_SERVER_OPTION_LIBEV;
        with_loop.foreign_loops = reinterpret_cast<void**>(&service.loop);
        service.context = lws_create_context(&with_loop);
    }
    if (shared) {
        // Shared listening needs the loop to watch the socket on.
        if (!service.context) return false;
        service.vhost = lws_get_vhost_by_name(service.context, "default");
        service.listen_fd = shared_listener(options.address, port);
        if (!service.vhost || service.listen_fd < 0) return false;
        ev_io_init(&service.listening, accept_waiting, service.listen_fd, EV_READ);
        service.listening.data = &service;
        ev_timer_init(&service.listen_again, listen_again, 0.1, 0.);
        service.listen_again.data = &service;
        if (service.protocols_ready) ev_io_start(service.loop, &service.listening);
        return true;
    }
    if (!service.context && service.loop) {
        // No plugin: lws's own poll() loop serves, only slower with many connections.
        ev_loop_destroy(service.loop);
        service.loop = nullptr;
        service.context = lws_create_context(&info);
    }
    return service.context != nullptr;
}

// Runs the service's loop until the server stops.
void run_loop(Service& service, const std::atomic<bool>& stopping) {
    if (service.loop) {
        if (!stopping) ev_run(service.loop, 0);
    } else {
        while (!stopping) lws_service(service.context, 0);
    }
}

// After every room is closed: tells the service's connections, and lets the closing words
// go out, for at most a second.
void finish(Service& service) {
    Server::State& state = *service.state;
    state.drain(service);
    for (auto& [id, connection] : service.connections) state.close_here(*connection, net::CloseCode::going_away, "server stopping");
    auto until = Clock::now() + std::chrono::seconds(1);
    while (!service.connections.empty() && Clock::now() < until) {
        state.drain(service);
        if (service.loop)
            ev_run(service.loop, EVRUN_ONCE | EVRUN_NOWAIT), std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else
            lws_service(service.context, 0);
    }
}

}  // namespace

Server::Server(ServerOptions options) : state_(std::make_unique<State>(std::move(options))) {}

Server::~Server() {
    if (!state_->services.empty() && state_->services.front()->context) state_->stop_all_rooms();
    state_->reaper.wait_until_done();  // no room's thread may outlive the contexts it wakes
    for (auto& service : state_->services) {
        Service::current = service.get();
        if (service->listen_fd >= 0) stop_listening(*service);
        if (service->context) lws_context_destroy(service->context);
        if (service->loop) ev_loop_destroy(service->loop);
    }
    Service::current = nullptr;
}

bool Server::open(std::string& error) {
    lws_set_log_level(LLL_ERR, nullptr);
    use_system_wide_futex_table();
    const ServerOptions& options = state_->options;
    unsigned count = service_count(options.service_threads);
    std::string cannot = "cannot listen on " + options.address + ":" + std::to_string(options.port);
    auto fail = [&](std::string why) {
        for (auto& service : state_->services) {
            if (service->listen_fd >= 0) stop_listening(*service);
            if (service->context) lws_context_destroy(service->context);
            if (service->loop) ev_loop_destroy(service->loop);
        }
        state_->services.clear();
        error = std::move(why);
        return false;
    };
    // Shared listening sockets would join another server's quietly: ask first.
    if (count > 1 && options.port != 0 && !port_free(options.address, options.port))
        return fail(cannot + " (taken)");
    int port = options.port;
    for (unsigned n = 0; n < count; ++n) {
        auto service = std::make_unique<Service>();
        service->state = state_.get();
        service->index = static_cast<int>(n);
        service->tick.service = service.get();
        bool opened = open_service(*service, options, port, count > 1);
        Service& made = *service;
        state_->services.push_back(std::move(service));
        if (!opened && n == 0 && count > 1 && !made.context) {
            // No libev plugin (lws's own loop cannot watch a socket of ours): one service
            // listens by itself. A real failure comes again there and is said.
            fail("");
            count = 1;
            n = static_cast<unsigned>(-1);
            continue;
        }
        if (!opened)
            return fail(cannot + " (taken, not an address of this machine, or a certificate that cannot be read)");
        if (n == 0) {
            if (made.listen_fd >= 0) {
                port = bound_port(made.listen_fd);
            } else {
                lws_vhost* vhost = lws_get_vhost_by_name(made.context, "default");
                port = vhost ? lws_get_vhost_listen_port(vhost) : options.port;
            }
            if (port <= 0) return fail(cannot);
        }
    }
    state_->port = port;
    for (auto& service : state_->services)
        lws_sul_schedule(service->context, 0, &service->tick.sul, &State::tick_callback, LWS_US_PER_SEC / 4);
    return true;
}

int Server::port() const { return state_->port; }

void Server::run() {
    State& state = *state_;
    for (std::size_t n = 1; n < state.services.size(); ++n) {
        Service& service = *state.services[n];
        service.thread = std::thread([&state, &service] {
            Service::current = &service;
            run_loop(service, state.stopping);
            std::unique_lock lock(state.rooms_stopped_mutex);
            state.rooms_stopped_changed.wait(lock, [&] { return state.rooms_stopped; });
            lock.unlock();
            finish(service);
        });
    }
    Service& first = *state.services.front();
    Service::current = &first;
    run_loop(first, state.stopping);
    state.stop_all_rooms();
    {
        std::lock_guard lock(state.rooms_stopped_mutex);
        state.rooms_stopped = true;
    }
    state.rooms_stopped_changed.notify_all();
    finish(first);
    for (auto& service : state.services)
        if (service->thread.joinable()) service->thread.join();
    Service::current = nullptr;
}

void Server::stop() { state_->stop_serving(); }

}  // namespace server

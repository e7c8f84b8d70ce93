// What the server's threads share, inside the server only: the connections (each its socket
// thread's), the rooms as the sockets know them, the socket threads themselves, and the state
// that ties them together (Server::State). server.cpp runs the sockets; room_list.cpp keeps the
// rooms and their seats; client_requests.cpp reads what clients send; connection_output.cpp
// hands what goes out to each connection's own thread.
#pragma once

#include <ev.h>
#include <libwebsockets.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "deadline_heap.h"
#include "event_lines.h"
#include "journal.h"
#include "public_links.h"
#include "own_names.h"
#include "page_files.h"
#include "protocol.h"
#include "reaper.h"
#include "reconnect.h"
#include "room.h"
#include "room_log.h"
#include "server.h"

namespace server {

using Clock = std::chrono::steady_clock;
using Message = std::shared_ptr<const std::string>;

constexpr int kKeysPerSecond = 100;
// The most one write puts in one message (more than any frame; below deflate's trouble).
constexpr std::size_t kMaxWrite = 64 * 1024;
constexpr int kFailedJoinsPerMinute = 10;
// Each coming and going is told to everyone in the room: past this many watchers, one more
// costs more than a room should (every `seats` line goes to them all).
constexpr std::size_t kMostWatchers = 100;

inline std::uint64_t now_ms() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

// A request header's value, empty when it is missing or longer than any we read.
std::string header(lws* wsi, lws_token_indexes token);

struct RoomEntry;
struct Service;

// What a service waits for by a deadline. It names what it is about, so scheduling it again
// moves its deadline and it can be cancelled; when it comes due, what it names is looked at
// again under the locks that guard it, so a deadline gone stale costs only that look. Every
// timeout the server keeps goes here, on the heap of the service that owns the thing: a walk
// of every room or connection on a tick stalls that thread's sockets for as long as it takes.
struct Timer {
    enum class Kind {
        hello,      // a connection that has said nothing yet: `connection`
        abandoned,  // a room with no player connected: its code in `name`
        lookups,    // an address's window of failed lookups: the address in `name`
        rejoin,     // a rejoin's wait for the seat's connection to answer a ping: `connection`
        quiet,      // a connection's next look at whether its peer is still there: `connection`
        again,      // a room's wait for both players to play again ends: its code in `name`
        away,       // a room's away seat may pass the away limit: its code in `name`
        store,      // the journal store's next turn (JournalStore::turn), on the first service
    };
    Kind kind{};
    std::uint64_t connection = 0;
    std::string name;
    bool operator==(const Timer&) const = default;
};
struct TimerHash {
    std::size_t operator()(const Timer& timer) const {
        std::size_t hash = std::hash<std::string>{}(timer.name) ^ std::hash<std::uint64_t>{}(timer.connection);
        return hash * 4 + static_cast<std::size_t>(timer.kind);
    }
};

// A connection belongs to the service thread that accepted it: only that thread touches its
// socket and its queues. Others reach it by its id, through that thread's inbox.
struct Connection {
    std::uint64_t id = 0;
    Service* service = nullptr;
    lws* wsi = nullptr;
    std::string peer;
    std::string host_header;
    std::string url_code;  // the room's code in the socket's URL (/ws/CODE), if any
    ForwardedOrigin forwarded;  // the scheme and host its client dialled, as a trusted proxy says
    std::uint64_t opened_ms = 0;
    bool greeted = false;
    // Set by this connection's own thread only. A room that ends leaves them as they are and
    // marks itself removed, which its lock guards.
    std::shared_ptr<RoomEntry> room;
    int seat = 0;  // 0: watching
    std::string incoming;
    std::vector<Message> outgoing;  // oldest first; taken from the front a write at a time
    std::size_t backlog = 0;
    std::optional<std::pair<net::CloseCode, std::string>> close;
    // Set the moment a close is asked for on this connection's own thread, while `close`
    // itself may wait behind what the inbox holds for it (so what was sent first goes first):
    // from then on nothing it sends is read.
    bool closing = false;
    bool dirty = false;  // in its service thread's list of connections to write
    double key_tokens = kKeysPerSecond;
    std::uint64_t tokens_at_ms = 0;
    bool ping_wanted = false;  // a ping goes out at its next turn to write
    // A peer that vanished without a close (its network gone, a proxy holding our half open)
    // would keep its seat for ever: one quiet for twice the ping timeout is pinged, and
    // dropped when nothing came within the timeout after. Anything it sends counts, and only
    // sets the time: the connection's quiet deadline looks at it when due, so a message
    // costs no move on the heap.
    std::uint64_t heard_ms = 0;
    std::uint64_t pinged_ms = 0;  // when the quiet ping went out; 0 while none waits
    // A rejoin with the right secret of a seat whose connection is still open: it waits,
    // while that connection is pinged, for at most the ping timeout (a deadline of its own
    // thread's), then takes the seat unless the other answered.
    struct RejoinWait {
        std::shared_ptr<RoomEntry> room;
        int seat = 0;
        net::Hello hello;  // what it asked for, as its seat will have it
    } rejoin;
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
    Connection* rejoining[2] = {nullptr, nullptr};  // waiting to take the seat (Connection::rejoin)
    bool asked_hints[2] = {false, false};  // as the seat's player said at its last (re)join
    std::set<Connection*> watchers;
    std::uint64_t last_player_ms = 0;
    // Play again (play_again.cpp). Each seat's entries follow its player when the seats swap.
    struct Rematch {
        bool can[2] = {false, false};    // the seat's client said `again` in its hello
        bool asked[2] = {false, false};  // ... and asked, since the game ended
        int score[2] = {0, 0};           // games won by the player now in each seat
        int game = 1;
        std::optional<std::uint64_t> until_ms;  // the game ended: the room waits for `again` until then
        std::string result;  // the `result` line of the game that ended, for whoever comes in during the wait
        bool asked_before_restart[2] = {false, false};  // asked in the wait a restart cut short
        std::uint64_t away_since_ms[2] = {0, 0};
        int claimable = 0;   // the seat whose player may claim the game, the other away too long
        int claimed_by = 0;  // the seat that claimed it: the game stops, won by walkover
    } rematch;
    ComputerSeat computer;
    std::string closing_reason;
    // The game in play's log: set before the room is listed, and each new game's in its turn.
    std::shared_ptr<RoomLog> log;
    std::vector<std::shared_ptr<RoomLog>> earlier_games;  // the logs of the games before it here
    bool removed = false;  // out of the server's list, its game handed to the reaper
    // Last, so it goes first: its thread is joined before anything the thread may still read.
    std::unique_ptr<RoomGame> room;

    void room_output(Room& room) override;
    void room_ended(Room& room) override;
    void room_runnable(RoomCoroutine& room) override;
    void room_resume_at(RoomCoroutine& room, std::uint64_t steady_ms) override;
};

// What the reaper frees of an ended room: its game first, joining its thread (which may
// still pass its last frames through the entry), then the entry, if nobody else holds it.
struct EndedRoom {
    std::shared_ptr<RoomEntry> entry;
    std::unique_ptr<RoomGame> room;  // last, so destroyed first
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
    // Set on the service's own thread, read by others handing it connections.
    std::atomic<bool> protocols_ready{false};
    std::thread thread;
    std::unordered_map<std::uint64_t, Connection*> connections;
    // The timer's list entry first, so the timer's callback finds its way back here.
    struct Tick {
        lws_sorted_usec_list_t sul{};
        Service* service = nullptr;
    } tick;
    // Other threads schedule the rooms this service is home to, so the heap has a lock of its
    // own, taken last of all (nothing else is locked while it is held).
    std::mutex timers_mutex;
    DeadlineHeap<Timer, TimerHash> timers;
    std::vector<Timer> due;  // this thread's, for on_tick
    std::vector<unsigned char> scratch;
    bool batching = false;           // in a drain: writes wait for its end
    std::vector<Connection*> dirty;  // connections with frames from this drain

    // What other threads hand this one: messages and closes for its connections, rooms it
    // opened that ended. Drained on its own thread after a wake-up.
    struct Delivery {
        std::uint64_t connection;
        Message message;  // null: a close, or a ping
        net::CloseCode code{};
        std::string reason;
        bool ping = false;
    };
    std::mutex inbox_mutex;
    std::vector<Delivery> inbox;
    // This thread's own: while the rooms it runs wait for the store to take their records
    // (JournalStore::hold_records), what they send other threads' connections, in order.
    bool holding = false;
    std::vector<std::pair<Service*, Delivery>> held;
    // Games that ended on their own, by code; the entry only tells it apart from a later
    // room of the same code, and is never followed (it may be gone by the time this drains).
    struct EndedGame {
        std::string code;
        const RoomEntry* entry;
    };
    std::vector<EndedGame> rooms_ended;
    // Rooms run as coroutines that other threads handed over to be resumed here (a key, a
    // stop, hints); never followed once resumed, unless handed over again.
    std::vector<RoomCoroutine*> runnable;
    // Sockets another service accepted whose request names a room homed here: taken into
    // this one's context, so that both players of a room are this thread's and a key costs
    // no hand-over between threads.
    std::vector<int> sockets;
    // Under inbox_mutex: nothing waits, so no wake-up is on its way.
    bool idle() const { return inbox.empty() && rooms_ended.empty() && runnable.empty() && sockets.empty(); }

    // This thread's own, for the rooms run as coroutines here (room_coroutines.cpp): those to
    // resume before the loop waits again, and those waiting for a time, on the loop's timer.
    std::vector<RoomCoroutine*> runnable_here, resuming;
    std::set<std::pair<std::uint64_t, RoomCoroutine*>> room_times;
    std::unordered_map<RoomCoroutine*, std::uint64_t> room_time_of;
    ev_prepare resume_rooms{};
    ev_timer room_timer{};
    std::uint64_t room_timer_at = 0;

    // The service whose thread this is, if any.
    inline static thread_local Service* current = nullptr;
};

struct Server::State {
    ServerOptions options;
    std::vector<std::unique_ptr<Service>> services;
    int port = 0;
    OwnNames own_names;  // found when it opens
    std::atomic<bool> stopping{false};
    std::atomic<bool> host_left{false};  // set before `stopping`: see Server::StopReason
    bool stopped_rooms = false;
    std::atomic<std::uint64_t> next_connection{1};

    // The list of rooms and the lookup attempts: shared by every service thread. What is in
    // a room has the room's own lock, always taken after this one when both are.
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<RoomEntry>> rooms;
    struct Attempts {
        std::uint64_t window_ms = 0;
        int failures = 0;          // codes that are not open: guesses
        int refused_rejoins = 0;   // wrong secrets, seats connected: they limit rejoins only
    };
    std::unordered_map<std::string, Attempts> attempts;
    // Games that ended a moment ago, for a client fetching its keys after the end (--record)
    // even when no journal keeps them; oldest first.
    // Each game only as the key script it is fetched as: the logs' keys, asks and journal
    // would cost thousands of ended games several times the text.
    struct EndedGameKeys {
        int game;
        std::string script;
    };
    struct EndedLog {
        std::uint64_t at_ms;
        std::string code;
        std::vector<EndedGameKeys> games;  // the room's, as this server played them
    };
    std::deque<EndedLog> recently_ended;

    // Where rooms are kept across restarts; null with --state none. Set before serving.
    std::shared_ptr<JournalStore> journal;

    // The service threads other than the caller's wait here, after their loops, for every
    // room to be closed, then let their closing words out.
    std::mutex rooms_stopped_mutex;
    std::condition_variable rooms_stopped_changed;
    bool rooms_stopped = false;

    // With one_room: the room the host plays in, whose end alone ends the server. Only
    // compared, never followed.
    const RoomEntry* hosted = nullptr;

    // Ended rooms are joined and freed there. Last, so it is done before the rest goes.
    Reaper<EndedRoom> reaper;

    // The room events on their way out; none without a reader for them.
    std::unique_ptr<EventLines> events;

    PageFolder page;  // the page's files, as the folder lists them

    explicit State(ServerOptions o) : options(std::move(o)), page(options.page_folder) {
        if (options.event_line) events = std::make_unique<EventLines>(options.event_line);
    }

    // Under any lock: the line is only queued.
    void event(std::string line) {
        if (events) events->add(std::move(line));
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

    void stop_serving() {
        stopping = true;
        wake_all();
    }

    // --- what goes out to a connection (connection_output.cpp) ------------------------------
    // From any thread, under a lock: written on the spot when this is the connection's own
    // thread and nothing for it is still in the inbox (so the order it was sent in holds);
    // otherwise handed over to its thread.
    void send(Connection& connection, Message message);
    void send(Connection& connection, std::string text);
    void close(Connection& connection, net::CloseCode code, std::string reason);
    // Asks whether the connection is still there: a ping, which its peer answers with a pong.
    void ping(Connection& connection);
    // On the connection's own service thread.
    void send_here(Connection& connection, Message message);
    // Whether what this thread sends `owner`'s connections waits in its `held` list, as it
    // does while the rooms it runs wait for the store; release_held hands it all over.
    static bool holds_for(const Service& owner);
    void release_held(Service& service);
    void close_here(Connection& connection, net::CloseCode code, std::string reason);
    // The service is woken once for all that piles up before it drains: under load most
    // frames ride on a wake-up already under way.
    void drain(Service& service);
    // After a drain: each connection's frames go out in one write now where its socket
    // takes them, sparing the wait for a turn to write (two more system calls a frame).
    void flush_dirty(Service& service);
    // Writes what waits as one message; asks for another turn if more is left.
    int write_queued(Service& service, Connection& connection, lws* wsi);
    // The library's turn to write: what waits, else the close with its reason.
    int writeable(Connection& connection, lws* wsi);

    // --- rooms run as coroutines on their home service's thread (room_coroutines.cpp) -------
    // With RoomsAs::coroutines, once the service's loop is made: its watchers.
    void serve_room_coroutines(Service& service);
    // From any thread: `room` is resumed on `home`'s thread, before its loop waits again.
    void room_runnable(Service& home, RoomCoroutine& room);
    // On `home`'s thread, from the room as it waits.
    void room_resume_at(Service& home, RoomCoroutine& room, std::uint64_t steady_ms);
    // On the service's thread: resumes what was handed over, until nothing is left.
    void run_rooms(Service& service);
    // The rooms whose time came are resumed.
    void room_times_due(Service& service);
    // After the services' loops ended: resumes the rooms handed over to them (their stops)
    // until `done`. On the thread that ran those loops, or for rooms that never ran at all.
    void run_rooms_until(const std::vector<Service*>& homes, const std::function<bool()>& done);

    // --- the rooms and their seats (room_list.cpp) --------------------------------------------
    // From room threads (RoomEntry forwards). The frames go straight to each reader's
    // service thread: one wake-up between the game and the socket, whichever thread took the
    // other player's key.
    void room_output(RoomEntry& entry);
    void room_ended(RoomEntry& entry);
    // A hello: a new room, or into one by its code.
    void greet(Connection& connection, const net::Hello& hello);
    // A new room, its game started and on the list; null when the server is full or
    // stopping. The room's thread is made outside every lock (making one takes a while);
    // the room goes on the list after.
    std::shared_ptr<RoomEntry> make_room(Service& home, int computer_seat);
    // A new room with `connection` in its first free seat; refused where one room is hosted.
    void open_room(Connection& connection, const net::Hello& hello);
    // --host's room, before the server listens (Server::host_room).
    std::optional<HostedRoom> host_room(int computer_seat);
    // The room's "open" event. Under its lock.
    // `opener`: the connection that opened it, whose proxy may name the public address.
    void announce_open(const RoomEntry& entry, const Connection* opener);
    // `connection` into a room by its code: a free seat, its own seat back, or watching.
    void join_room(Connection& connection, const net::Hello& hello);
    // Seats or seats to watch `connection`, then sends it the whole screen. Under the room's
    // lock, on the connection's own thread.
    void enter(Connection& connection, const std::shared_ptr<RoomEntry>& joined, int seat, const net::Hello& hello);
    // A rejoin of a seat whose connection is open: that connection is pinged, and the
    // rejoin waits (Connection::rejoin). Under the room's lock, on `connection`'s thread.
    void wait_to_rejoin(Connection& connection, const std::shared_ptr<RoomEntry>& entry, int seat, const net::Hello& hello);
    // A pong from a seat's connection: it is there, so a rejoin waiting for its seat is refused.
    void answered(Connection& connection);
    // The rejoin's wait is over, on its connection's thread: the seat is its own unless the
    // connection there answered.
    void rejoin_waited(Connection& connection);
    // A closed connection: its seat stays its player's (away) until they come back.
    void leave(Connection& connection);
    // A key from a seat; false when the connection was closed for it.
    bool key(Connection& connection, pc::Key key);
    // Takes the room off the list, tells everyone in it and hands its game to the reaper,
    // which joins its thread (away from every lock: the thread may be waiting for one to
    // pass on its last frames). `which`, when given, is the room meant: another may have
    // that code by now.
    void end_room(const std::string& code, const RoomEntry* which = nullptr);
    void stop_all_rooms();
    // Another server runs room `code` now (a shared store): it stops here, its game not
    // ended, and its clients are told to come back, which finds them the other.
    void give_up_room(const std::string& code);
    // On start, before serving: every unfinished room of the journal opens again, its PC
    // played again to where it stopped, its seats waiting for their players.
    void resume_rooms();
    // With one_room: of several unfinished rooms, only the one played last stays in
    // `unfinished`, and standard error says which, and which are left as they are.
    void host_only_the_last_played(std::vector<RoomHistory>& unfinished);
    // One room of the journal opened again, its game's thread on `home`; false when the
    // server is full, the room is here already, or no thread can be had.
    bool resume_room(RoomHistory history, Service* home);
    // A room this server does not run, asked for: taken from the shared store, if it may.
    enum class Found { here, elsewhere, unknown };
    Found adopt(Connection& connection, const std::string& code);
    std::mutex adoption_mutex;
    // Game `game` of a room as a key script (/CODE/N.keys), 0 its latest (/CODE.keys):
    // running, just ended, or kept as finished.
    std::optional<std::string> keys_of(const std::string& code, int game);
    // A room that ended stays a while in memory, every game of it: their keys may still be
    // fetched. Takes the server's lock: never under a room's.
    void remember_ended(const std::string& code, std::vector<std::shared_ptr<RoomLog>> games);
    static constexpr std::uint64_t kRecentlyEndedMs = 60 * 1000;
    static constexpr std::size_t kMostRecentlyEnded = 4096;
    // Whether a finished game stays to be fetched once its room is gone: the clients are
    // told so (`kept N`) and say where it is found again.
    bool keeps_finished_games() const { return journal && options.keeps_games && !options.one_room; }
    // How the server's stop closes a connection: "come back" when rooms are kept.
    std::pair<net::CloseCode, std::string> stop_close() const {
        if (journal) return {net::CloseCode::restarting, std::string(net::kRestartingReason) + "; your game is kept"};
        return {net::CloseCode::going_away, "server stopping"};
    }
    // Every quarter second on each service thread: what its deadlines say is due (hellos that
    // never came, rooms nobody came back to, windows of lookups that are over, rejoins whose
    // wait for a pong is up).
    void on_tick(Service& service);
    void come_due(Service& service, const Timer& timer, std::uint64_t now);
    // The room of that code on the list, if any. Takes the server's lock.
    std::shared_ptr<RoomEntry> listed_room(const std::string& code);
    // The service that is home to the room of that code, if it is listed and its home
    // takes connections. Takes the server's lock.
    Service* home_of(const std::string& code);
    // A socket `accepting` took: served where the room its request names lives, else there.
    void place_socket(Service& accepting, int fd);
    // From any thread; `service` is the one that owns what the timer is about.
    void schedule(Service& service, Timer timer, std::uint64_t at_ms) {
        std::lock_guard lock(service.timers_mutex);
        service.timers.schedule(timer, at_ms);
    }
    void cancel(Service& service, const Timer& timer) {
        std::lock_guard lock(service.timers_mutex);
        service.timers.cancel(timer);
    }
    static void tick_callback(lws_sorted_usec_list_t* sul) {
        Service& service = *reinterpret_cast<Service::Tick*>(sul)->service;
        service.state->on_tick(service);
    }
    // --- play again (play_again.cpp), under the room's lock ------------------------------------
    // A game that ended by its course: its result goes out, and where both players' clients
    // can play again the room waits for them. False when the room is to end now.
    bool offer_again(RoomEntry& entry);
    // A player's `again` and `claim`; false when the connection was closed for it.
    bool ask_again(Connection& connection, const std::shared_ptr<RoomEntry>& entry);
    bool claim(Connection& connection, RoomEntry& entry);
    // The room's timers, when they come due: the wait for `again` (true: over, the room is
    // to end now), and the away limit, which tells who may claim the game and looks again
    // when the next away seat passes it (also called as seats go and come back).
    bool again_wait_over(RoomEntry& entry, std::uint64_t now);
    void follow_away_limit(RoomEntry& entry, std::uint64_t now);
    // The seat `connection` plays in its room now (0: it watches): seats swap between games.
    static int seat_of(const RoomEntry& entry, const Connection& connection);

    // Under the room's lock from here on.
    void pass_on_output(RoomEntry& entry);
    void send_seats(RoomEntry& entry);
    // Hints show while every taken seat asked for them (the computer does not mind). A seat
    // whose player dropped out stays theirs, and so does what they said: one dropped
    // connection does not hand the other player hints.
    void show_hints_if_all_asked(RoomEntry& entry);
    // With one_room: the room a journal resumed, hosted by this host again; none if none was.
    std::optional<HostedRoom> take_back_hosted_room();
    template <typename Each>
    void each_in_room(RoomEntry& entry, Each each) {
        for (Connection* player : entry.players)
            if (player) each(*player);
        for (Connection* watcher : entry.watchers) each(*watcher);
    }
    // A failed lookup of a code from this address; true while it may still try. Under the
    // server's lock.
    bool may_look_up(const std::string& peer);
    void failed_look_up(const std::string& peer) { ++attempts[peer].failures; }
    // Under the server's lock too, after may_look_up.
    bool may_rejoin(const std::string& peer) { return attempts[peer].refused_rejoins < kFailedJoinsPerMinute; }
    // A rejoin refused; takes the server's lock.
    void refused_rejoin(const std::string& peer);

    // --- what clients send and ask (client_requests.cpp) -------------------------------------
    // A whole message from a client: its hello, then its keys.
    void receive(Connection& connection, lws* wsi, const void* in, std::size_t length);
    bool origin_allowed(lws* wsi);
    // Whose connection it is, as the limits count it: the peer, or the client a trusted
    // proxy names.
    std::string client_address(lws* wsi) const;
    // How a friend reaches this server, as this client wrote its address.
    std::string join_address(const Connection& connection) const;
    // What a trusted proxy says the client dialled; nothing from anyone else.
    ForwardedOrigin forwarded_origin(lws* wsi) const;
    // How a friend reaches the server, for the link line `connection` is sent.
    PublicAddress public_address_for(const Connection& connection) const;
    std::optional<PublicAddress> public_address;  // --public-url
    // The page's address of room `code` at `address` (HOST:PORT), or the scheme alone where the
    // server has no page.
    std::string page_link(const std::string& address, const std::string& code) const;
    // How a friend reaches this server by its own address (HOST:PORT).
    std::string own_address() const;
    // A file of the page, for a path that names one or a room.
    int http(lws* wsi, const char* path);
    // GET /CODE.keys and /CODE/N.keys (`asked`: what stands between / and .keys), counted
    // as a look-up of a code as joins are.
    int keys_answer(lws* wsi, std::string_view asked);
};

}  // namespace server

// The rooms bench's load: pairs of players on one server, each pair typing whole games at a
// steady pace, room after room, on one libwebsockets context and libev loop. Each pair's two
// connections live on this one thread, so the time from one player's key leaving to the
// other player's frame arriving is read off one clock with no hand-over between threads.
//
// Usage: rooms_load --port P --pairs N --interval-ms MS --start-us T --ramp-s R --seconds S
//                   [--warm-up-s W] [--process K] [--game short|whole] [--record FILE]
//   T is CLOCK_MONOTONIC in microseconds: the processes of one run start together.
// Writes one `latency US` line per measured key once the run is over, then
// `counts ROOMS KEYS LOST FAILED WINDOW_KEYS REJOINED SEEN_LOST RETYPED SCREENS_OFF`: WINDOW_KEYS
// the keys sent from the warm-up's end to a second before the run's (while the bench samples
// the server's CPU); then what came of connections the server dropped (a node killed or
// restarted): rooms whose seats came back, keys some client had seen answered that the room
// no longer showed, keys typed again because the room never took them in, and screens that
// were not the game's for the keys typed (any room, any time). For each room that lost a
// connection, `rejoin LOST_US OPEN_US BACK_US` (CLOCK_MONOTONIC): its first loss, its first
// seat back, and both seats back with the whole screen. Why rooms failed goes to standard
// error, a line a cause.
//
// A seat whose connection closes with 1012 (restarting) or drops without a close (1006) comes
// back as our clients do (net/reconnect.h): with `rejoin` and its secret, on /ws/CODE. Once both
// are back the room's screen tells which keys it kept: every room types the same game, so the
// screen before each key is known (the first room of this process to reach it, one that never
// lost a connection, shows it).
// --record writes what the first pair's first room received, for the bench's floor
// (rooms_floor) to answer with.
#include <ev.h>
#include <libwebsockets.h>
#include <sys/resource.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol.h"
#include "reconnect.h"
#include "room_recording.h"

namespace {

std::int64_t now_us() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// The games the pairs type. Every key but the last two changes the other player's screen at
// once (those two close the win box and end the credits) and is measured.
struct Step {
    int who;
    pc::Key key;
    bool measured = true;
};
constexpr pc::Key kEnter{0x1c, 0x0d}, kSpace{0x39, 0x20}, kTab{0x0f, 0x09};
constexpr pc::Key kUp{0x48, 0}, kDown{0x50, 0}, kLeft{0x4b, 0}, kRight{0x4d, 0};
constexpr pc::Key cell(int n) { return {static_cast<std::uint8_t>(1 + n), static_cast<std::uint8_t>('0' + n)}; }

// The shortest game there is: player 1 wins in the placement. Rooms open and close most
// often per key with it.
const std::vector<Step> kShortGame = {
    {1, kEnter}, {1, cell(1)}, {2, cell(4)}, {1, cell(2)}, {2, cell(5)}, {1, cell(3)},
    {2, kSpace, false}, {1, kSpace, false},
};
// A whole game as people play one: six placements, then twenty moves (a Tab picks the next
// symbol, an arrow slides it) until player 2 makes a diagonal.
const std::vector<Step> kWholeGame = {
    {1, kEnter},
    {1, cell(1)}, {2, cell(4)}, {1, cell(2)}, {2, cell(5)}, {1, cell(6)}, {2, cell(9)},
    {1, kTab}, {1, kRight},                // 2 to 3
    {2, kDown},                            // 4 to 7
    {1, kDown},                            // 1 to 4
    {2, kUp},                              // 5 to 2
    {1, kTab}, {1, kRight},                // 4 to 5
    {2, kLeft},                            // 2 to 1
    {1, kTab}, {1, kLeft},                 // 5 to 4
    {2, kTab}, {2, kTab}, {2, kLeft},      // 9 to 8
    {1, kLeft},                            // 3 to 2
    {2, kTab}, {2, kTab}, {2, kUp},        // 8 to 5
    {1, kTab}, {1, kTab}, {1, kUp},        // 6 to 3
    {2, kTab}, {2, kTab}, {2, kRight},     // 7 to 8
    {1, kTab}, {1, kDown},                 // 3 to 6
    {2, kTab}, {2, kTab}, {2, kRight},     // 8 to 9: a diagonal
    {1, kSpace, false}, {2, kSpace, false},
};

// A wait for the other player's screen gives up after this long: the key counts as lost.
constexpr std::int64_t kAnswerTimeoutUs = 5'000'000;
// Past this long without the room's end after the last key, the pair counts as failed.
constexpr std::int64_t kEndTimeoutUs = 20'000'000;
// A room whose seats are not both back this long after the first loss counts as failed: the
// aim is 5 s, and the run has to end.
constexpr std::int64_t kRejoinTimeoutUs = 30'000'000;
// Every room ends well before this long after the run's end (the longest wait above and a game).
constexpr std::int64_t kGiveUpAfterRunUs = 50'000'000;
// A screen is read once no frame came for this long: a room's answer to a key may come in
// more than one frame, and a room taken over plays its keys again before it settles.
constexpr std::int64_t kSettledUs = 20'000, kSettledAfterRejoinUs = 150'000;

struct Options {
    int port = 0;
    int pairs = 0;
    std::int64_t interval_us = 0;
    std::int64_t start_us = 0;
    std::int64_t ramp_us = 0;
    std::int64_t run_us = 0;
    std::int64_t warm_up_us = 2'000'000;
    int process = 0;  // which of the run's load processes this is
    const std::vector<Step>* game = &kShortGame;
    const char* record = nullptr;
};

struct Totals {
    std::vector<std::uint32_t> latencies_us;
    long rooms = 0, keys = 0, lost = 0, failed = 0, window_keys = 0;
    long rejoined = 0, seen_lost = 0, retyped = 0, screens_off = 0;
    struct Rejoin {
        std::int64_t lost_at, open_at, back_at;
    };
    std::vector<Rejoin> rejoins;
    std::map<std::string, long> failures;  // why rooms failed
};

struct Pair;

// One player's connection.
struct Seat {
    Pair* pair = nullptr;
    int who = 0;
    lws* wsi = nullptr;
    std::string partial;
    std::deque<std::string> outgoing;
    std::string path;   // where it dials: /ws to open the room, /ws/CODE to join it
    bool open = false;  // connecting or connected
    bool closing = false;
    long frames = 0;
    std::int64_t frame_at = 0;  // when the last frame came
    // Coming back after the server dropped this seat's connection: the close code it gave
    // (0 for none, as 1006), the tries so far, and the timer of the next.
    int close_code = 0;
    bool rejoining = false;
    bool restarting = false;  // the loss was a restart (1012): the tries back off
    unsigned attempts = 0;
    ev_timer retry{};
    std::string secret;  // from this seat's first welcome
    // Which of this seat's connections is the live one: an earlier one's last callbacks may
    // come after the next was dialled, and must not act for it.
    unsigned generation = 0;
    // The room as this player's client reads it, through the protocol's own reading.
    net::ClientView view;
};

struct Load;

struct Pair {
    Load* load = nullptr;
    // Each pair connects from an address of its own on 127/8: a connection's port is then
    // found at once, where tens of thousands of connections (and the closed ones the
    // kernel still remembers) from one address would make every connect look long for one.
    std::string source_address;
    Seat seats[2];
    std::string code;
    ev_timer timer{};
    std::size_t step = 0;
    std::int64_t next_at = 0;
    // The measured key on its way: when it was written, and the other seat's frame count then.
    std::optional<std::int64_t> sent_at;
    long frames_before = 0;
    int waiting_on = 0;  // the seat whose frame answers it
    enum class Phase { idle, opening, joining, playing, answering, ending, closing, rejoining, done } phase = Phase::idle;
    std::int64_t deadline = 0;
    bool failed = false;  // this room already counted as failed
    // Keys 0 to seen - 1 were seen answered on the other player's screen.
    std::size_t seen = 0;
    // This room lost a connection: when first, when a seat was first back, when both were;
    // 0 before.
    std::int64_t lost_at = 0, open_at = 0, back_at = 0;
    std::size_t step_at_loss = 0;
};

struct Load {
    Options options;
    struct ev_loop* loop = nullptr;
    lws_context* context = nullptr;
    std::vector<std::unique_ptr<Pair>> pairs;
    int pairs_done = 0;
    Totals totals;
    std::string host_header;
    ev_timer ticker{};  // deadlines
    std::optional<bench::RoomRecording> recording;
    // The screen as it is before each key of the game, from the first room to reach it.
    std::vector<std::optional<net::Screen>> screens_before;
};

// The screen as a player sees it (the speaker's tone is left out: what plays depends on when).
bool same_screen(const net::Screen& a, const net::Screen& b) {
    return a.page == b.page && a.cursor.row == b.cursor.row && a.cursor.column == b.cursor.column;
}

void connect(Seat& seat);
void begin_room(Pair& pair);
void schedule(Pair& pair, std::int64_t at);

void send(Seat& seat, std::string text) {
    seat.outgoing.push_back(std::move(text));
    if (seat.wsi) lws_callback_on_writable(seat.wsi);
}

void close_seat(Seat& seat) {
    seat.closing = true;
    if (seat.wsi) lws_callback_on_writable(seat.wsi);
}

void finish_room(Pair& pair) {
    pair.phase = Pair::Phase::closing;
    for (Seat& seat : pair.seats) {
        close_seat(seat);
        ev_timer_stop(pair.load->loop, &seat.retry);
        seat.rejoining = false;
    }
}

void fail_room(Pair& pair, const std::string& why) {
    if (!pair.failed) {
        ++pair.load->totals.failed;
        // A room that lost its seats says where its game was then.
        ++pair.load->totals.failures[!pair.lost_at ? why : why + " (its seats lost after key " + std::to_string(pair.step_at_loss) + ")"];
    }
    pair.failed = true;
    finish_room(pair);
}

void try_again(Seat& seat);

// A connection the server dropped (1012, or none) while its room was open: the seat comes back
// as the terminal client does (client/far_machine.cpp): after a drop at once, then every
// second; after a restart as net/reconnect.h says. The room types nothing meanwhile.
bool come_back(Seat& seat) {
    Pair& pair = *seat.pair;
    bool dropped = seat.close_code == 0 || seat.close_code == int(net::CloseCode::restarting);
    if (!dropped || seat.view.ended || pair.phase == Pair::Phase::closing || pair.phase == Pair::Phase::done)
        return false;
    std::int64_t now = now_us();
    if (pair.code.empty()) {
        // The room was never opened: it opens again, elsewhere, in a moment.
        pair.phase = Pair::Phase::idle;
        schedule(pair, now + std::int64_t(net::restart_retry_wait_ms(0)) * 1000);
        return true;
    }
    if (pair.phase != Pair::Phase::rejoining) {
        pair.phase = Pair::Phase::rejoining;
        if (!pair.lost_at) {
            pair.lost_at = now;
            pair.step_at_loss = pair.step;
        }
        pair.deadline = now + kRejoinTimeoutUs;
        ev_timer_stop(pair.load->loop, &pair.timer);
    }
    // As the terminal client: what the first close said sets the pace of every try after it
    // (a try refused with "the room is moving" while a killed node's lease runs out keeps the
    // drop's pace of one a second).
    if (seat.attempts == 0) seat.restarting = seat.close_code == int(net::CloseCode::restarting);
    std::uint64_t wait_ms = seat.restarting ? net::restart_retry_wait_ms(seat.attempts) : seat.attempts ? 1000 : 0;
    ++seat.attempts;
    seat.rejoining = true;
    ev_timer_set(&seat.retry, double(wait_ms) / 1e3, 0.);
    ev_timer_start(pair.load->loop, &seat.retry);
    return true;
}

void retry_fired(struct ev_loop*, ev_timer* timer, int) { try_again(*static_cast<Seat*>(timer->data)); }

// A new connection for the seat: its view starts afresh, as each connection begins with its
// own welcome; what was left to write went with the old one.
void try_again(Seat& seat) {
    seat.partial.clear();
    seat.outgoing.clear();
    seat.closing = false;
    seat.view = net::ClientView();
    connect(seat);
}

// A connection that ends before its room did fails the room, unless it comes back. After both
// are gone: the next room, or this pair is done.
void seat_gone(Seat& seat) {
    seat.open = false;
    seat.wsi = nullptr;
    seat.rejoining = false;
    Pair& pair = *seat.pair;
    if (come_back(seat)) return;
    if (!seat.view.ended && pair.phase != Pair::Phase::closing) fail_room(pair, seat.close_code ? "closed " + std::to_string(seat.close_code) : "dropped");
    if (pair.seats[0].open || pair.seats[1].open || pair.seats[0].rejoining || pair.seats[1].rejoining) return;
    Load& load = *pair.load;
    if (now_us() < load.options.start_us + load.options.ramp_us + load.options.run_us) {
        begin_room(pair);
        return;
    }
    pair.phase = Pair::Phase::done;
    if (++load.pairs_done == static_cast<int>(load.pairs.size())) ev_break(load.loop, EVBREAK_ALL);
}

void next_key(Pair& pair) {
    Load& load = *pair.load;
    const std::vector<Step>& game = *load.options.game;
    if (pair.step == game.size()) {
        pair.phase = Pair::Phase::ending;
        pair.deadline = now_us() + kEndTimeoutUs;
        if (pair.seats[0].view.ended) finish_room(pair);
        return;
    }
    // The screen before this key, when it is still: the first room to reach it shows it to
    // every other. Only after a key whose answer came: one typed without waiting for it (the
    // closing keys) may not have gone in yet (the win box sounds its tone before it reads a
    // key), so the screen then is the one before that key too, and a room taken over with
    // that screen would seem to have kept a key it never had.
    auto& before = load.screens_before[pair.step];
    const Seat& reader = pair.seats[pair.waiting_on ? pair.waiting_on - 1 : 0];
    bool answered = pair.step == 0 || game[pair.step - 1].measured;
    if (answered && now_us() - reader.frame_at >= kSettledUs) {
        if (!before && !pair.lost_at) before = reader.view.screen;
        else if (before && !same_screen(*before, reader.view.screen)) ++load.totals.screens_off;
    }
    const Step& step = game[pair.step++];
    Seat& typist = pair.seats[step.who - 1];
    Seat& other = pair.seats[2 - step.who];
    ++load.totals.keys;
    std::int64_t now = now_us(), window_from = load.options.start_us + load.options.ramp_us + load.options.warm_up_us;
    if (now >= window_from && now < load.options.start_us + load.options.ramp_us + load.options.run_us - 1'000'000)
        ++load.totals.window_keys;
    send(typist, net::key_line(step.key));
    pair.next_at += load.options.interval_us;
    if (step.measured) {
        pair.phase = Pair::Phase::answering;
        pair.frames_before = other.frames;
        pair.waiting_on = 3 - step.who;
        pair.sent_at.reset();  // stamped when the key is written
        pair.deadline = now_us() + kAnswerTimeoutUs;
    } else {
        pair.phase = Pair::Phase::playing;
        schedule(pair, pair.next_at);
    }
}

void seats_back(Pair& pair, std::int64_t now);
void read_kept_keys(Pair& pair);

void timer_fired(struct ev_loop*, ev_timer* timer, int) {
    auto& pair = *static_cast<Pair*>(timer->data);
    if (pair.phase == Pair::Phase::rejoining) {
        read_kept_keys(pair);
    } else if (pair.phase == Pair::Phase::idle) {
        begin_room(pair);
    } else if (pair.phase == Pair::Phase::playing) {
        next_key(pair);
    }
}

void schedule(Pair& pair, std::int64_t at) {
    ev_timer_stop(pair.load->loop, &pair.timer);
    ev_timer_set(&pair.timer, std::max<std::int64_t>(0, at - now_us()) / 1e6, 0.);
    ev_timer_start(pair.load->loop, &pair.timer);
}

void begin_room(Pair& pair) {
    ++pair.load->totals.rooms;
    pair.code.clear();
    pair.step = 0;
    pair.failed = false;
    pair.sent_at.reset();
    pair.seen = 0;
    pair.waiting_on = 0;
    pair.lost_at = pair.open_at = pair.back_at = 0;
    for (Seat& seat : pair.seats) {
        seat.partial.clear();
        seat.outgoing.clear();
        seat.closing = false;
        seat.frames = 0;
        seat.view = net::ClientView();
        seat.secret.clear();
        seat.rejoining = seat.restarting = false;
        seat.attempts = 0;
    }
    pair.phase = Pair::Phase::opening;
    connect(pair.seats[0]);
}

// Keys that found no answer in time, and rooms that never ended.
void check_deadlines(struct ev_loop*, ev_timer* timer, int) {
    auto& load = *static_cast<Load*>(timer->data);
    std::int64_t now = now_us();
    if (now > load.options.start_us + load.options.ramp_us + load.options.run_us + kGiveUpAfterRunUs) {
        // A pair that is stuck would hold the whole run: it counts as failed, and the run ends.
        for (auto& pair : load.pairs)
            if (pair->phase != Pair::Phase::done) {
                pair->failed = false;
                fail_room(*pair, "stuck (phase " + std::to_string(int(pair->phase)) + ") long after the run's end");
            }
        ev_break(load.loop, EVBREAK_ALL);
        return;
    }
    for (auto& pair : load.pairs) {
        if (now < pair->deadline) continue;
        if (pair->phase == Pair::Phase::answering) {
            ++load.totals.lost;
            pair->phase = Pair::Phase::playing;
            schedule(*pair, pair->next_at);
        } else if (pair->phase == Pair::Phase::ending) {
            fail_room(*pair, "the end never came");
        } else if (pair->phase == Pair::Phase::rejoining) {
            fail_room(*pair, "the seats did not come back");
            // With no connection left to close, nothing else moves the pair on.
            if (!pair->seats[0].open && !pair->seats[1].open) seat_gone(pair->seats[0]);
        }
    }
}

// Once both seats are back with the whole screen, the time it took; the screen is read once
// it is still.
void seats_back(Pair& pair, std::int64_t now) {
    for (Seat& seat : pair.seats)
        if (seat.rejoining || !seat.open || !seat.view.welcomed || !seat.view.have_screen) return;
    if (!pair.back_at) {
        pair.back_at = now;
        ++pair.load->totals.rejoined;
        pair.load->totals.rejoins.push_back({pair.lost_at, pair.open_at, now});
    }
    schedule(pair, now + kSettledAfterRejoinUs);
}

// Which of the keys typed the room kept, read off its screen. The keys from the first it
// lacks are typed again; a key some client had seen answered that it lacks is lost.
void read_kept_keys(Pair& pair) {
    for (Seat& seat : pair.seats)
        if (seat.rejoining || !seat.open || !seat.view.have_screen) return;  // dropped again
    std::int64_t now = now_us();
    std::int64_t still_since = std::max(pair.seats[0].frame_at, pair.seats[1].frame_at);
    if (now - still_since < kSettledAfterRejoinUs) return schedule(pair, still_since + kSettledAfterRejoinUs);
    pair.back_at = 0;
    Load& load = *pair.load;
    const net::Screen& shown = pair.seats[0].view.screen;
    if (!same_screen(shown, pair.seats[1].view.screen)) ++load.totals.screens_off;
    const std::vector<Step>& game = *load.options.game;
    std::optional<std::size_t> kept;
    for (std::size_t k = std::min(pair.step, game.size() - 1) + 1; k-- > 0 && !kept;)
        if (load.screens_before[k] && same_screen(*load.screens_before[k], shown)) kept = k;
    std::size_t tail = game.size();
    while (tail > 0 && !game[tail - 1].measured) --tail;
    if (!kept && pair.step > tail) {
        // Past the game's last move the screen goes on by itself (the credits), so it tells
        // nothing: the closing keys are typed again, which ends the room however many of
        // them it had.
        pair.step = tail;
        kept = tail;
    }
    if (!kept) {
        ++load.totals.screens_off;
        return fail_room(pair, "a screen after the rejoin that no key gives");
    }
    if (*kept < pair.seen) load.totals.seen_lost += long(pair.seen - *kept);
    load.totals.retyped += long(pair.step - *kept);
    pair.step = *kept;
    pair.seen = std::min(pair.seen, *kept);
    pair.waiting_on = 0;
    pair.sent_at.reset();
    pair.phase = Pair::Phase::playing;
    pair.next_at = now + load.options.interval_us;
    schedule(pair, pair.next_at);
}

void received(Seat& seat, std::string_view message) {
    Pair& pair = *seat.pair;
    Load& load = *pair.load;
    std::int64_t arrived = now_us();
    bool recorded = load.recording && &pair == load.pairs.front().get() && load.totals.rooms == 1;
    if (recorded) {
        bool before_play = pair.phase == Pair::Phase::opening || pair.phase == Pair::Phase::joining;
        int bucket = !before_play ? static_cast<int>(pair.step)
                     : seat.who == 1 ? bench::RoomRecording::kOpening
                                     : bench::RoomRecording::kJoined;
        load.recording->add(seat.who, bucket, std::string(message));
    }
    net::ServerUpdate update = net::apply_server_message(message, seat.view);
    if (recorded && load.recording->code.empty()) load.recording->code = seat.view.code;
    if (!update.error.empty()) return fail_room(pair, "a message that does not parse");  // a client would leave such a server
    bool frame = update.screen || update.tone;
    if (update.welcome && seat.secret.empty()) seat.secret = seat.view.secret;
    if (frame) seat.frame_at = arrived;
    if (pair.phase == Pair::Phase::rejoining) {
        if (frame) ++seat.frames;
        if (update.welcome) {
            seat.rejoining = false;
            seat.attempts = 0;
            if (!pair.open_at) pair.open_at = arrived;
        }
        // A room that ended meanwhile had to have all its keys.
        if (update.end) return pair.step == load.options.game->size() ? finish_room(pair) : fail_room(pair, "the end before every key");
        return seats_back(pair, arrived);
    }
    if (update.welcome) {
        if (seat.who == 1) {
            pair.code = seat.view.code;
            pair.phase = Pair::Phase::joining;
            connect(pair.seats[1]);
        } else {
            pair.phase = Pair::Phase::playing;
            pair.next_at = arrived + load.options.interval_us;
            schedule(pair, pair.next_at);
        }
    }
    if (frame) ++seat.frames;
    if (pair.phase == Pair::Phase::answering && seat.who == pair.waiting_on && pair.sent_at &&
        seat.frames > pair.frames_before) {
        pair.seen = pair.step;
        if (*pair.sent_at >= load.options.start_us + load.options.ramp_us + load.options.warm_up_us)
            load.totals.latencies_us.push_back(static_cast<std::uint32_t>(arrived - *pair.sent_at));
        pair.phase = Pair::Phase::playing;
        schedule(pair, pair.next_at);
    }
    if (pair.phase == Pair::Phase::ending && pair.seats[0].view.ended) finish_room(pair);
}

// Each connection's own tag: its seat, and which of the seat's connections it is.
struct Dialled {
    Seat* seat;
    unsigned generation;
};

int callback(lws* wsi, lws_callback_reasons reason, void*, void* in, std::size_t length) {
    auto* dialled = static_cast<Dialled*>(lws_get_opaque_user_data(wsi));
    if (reason == LWS_CALLBACK_WSI_DESTROY) {
        delete dialled;
        lws_set_opaque_user_data(wsi, nullptr);
        return 0;
    }
    if (!dialled) return 0;
    Seat* seat = dialled->seat;
    if (dialled->generation != seat->generation) {
        // An earlier connection of the seat: it goes, and says nothing.
        bool live = reason == LWS_CALLBACK_CLIENT_ESTABLISHED || reason == LWS_CALLBACK_CLIENT_RECEIVE ||
                    reason == LWS_CALLBACK_CLIENT_WRITEABLE;
        return live ? -1 : 0;
    }
    if (seat->open) seat->wsi = wsi;
    switch (reason) {
        case LWS_CALLBACK_CLIENT_ESTABLISHED:
            if (!seat->secret.empty())
                send(*seat, net::hello_message({net::Hello::Kind::rejoin, seat->pair->code, seat->who, seat->secret}));
            else if (seat->who == 1)
                send(*seat, "hello 1 new");
            else
                send(*seat, "hello 1 join " + seat->pair->code);
            return 0;
        case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
            if (seat && length >= 2) {
                auto* code = static_cast<const unsigned char*>(in);
                seat->close_code = code[0] << 8 | code[1];
                // libwebsockets 4.1 hands its client 1002 for a 1012 (newer than its list of
                // codes), with the reason intact: the reason says it too.
                if (std::string_view(static_cast<const char*>(in) + 2, length - 2).starts_with(net::kRestartingReason))
                    seat->close_code = int(net::CloseCode::restarting);
            }
            return 0;
        case LWS_CALLBACK_CLIENT_RECEIVE:
            seat->partial.append(static_cast<const char*>(in), length);
            if (lws_is_final_fragment(wsi)) {
                std::string message = std::move(seat->partial);
                seat->partial.clear();
                received(*seat, message);
            }
            return 0;
        case LWS_CALLBACK_CLIENT_WRITEABLE: {
            if (seat->outgoing.empty()) {
                if (!seat->closing) return 0;
                static const char kBye[] = "bye";
                lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, (unsigned char*)kBye, 3);
                return -1;
            }
            std::string text = std::move(seat->outgoing.front());
            seat->outgoing.pop_front();
            std::vector<unsigned char> buffer(LWS_PRE + text.size());
            std::memcpy(buffer.data() + LWS_PRE, text.data(), text.size());
            if (lws_write(wsi, buffer.data() + LWS_PRE, text.size(), LWS_WRITE_TEXT) < int(text.size())) return -1;
            Pair& pair = *seat->pair;
            if (pair.phase == Pair::Phase::answering && !pair.sent_at && text.starts_with("key ")) pair.sent_at = now_us();
            if (!seat->outgoing.empty() || seat->closing) lws_callback_on_writable(wsi);
            return 0;
        }
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        case LWS_CALLBACK_CLIENT_CLOSED:
            if (seat && seat->open) seat_gone(*seat);
            return 0;
        default:
            return 0;
    }
}

const lws_protocols kProtocols[] = {
    {net::kSubprotocol, callback, 0, 1 << 16, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

// No pings or idle hang-ups: the bench's connections are busy or about to close.
const lws_retry_bo_t kNoValidityTimers = {nullptr, 0, 0, 0, 0, 0};

void connect(Seat& seat) {
    Load& load = *seat.pair->load;
    lws_client_connect_info info{};
    info.context = load.context;
    info.address = "127.0.0.1";
    info.port = load.options.port;
    // The joining player dials the room's own URL, as our clients do, for a proxy in front
    // of several servers to route on.
    seat.path = seat.pair->code.empty() ? std::string(net::kSocketPath) : net::socket_path(seat.pair->code);
    info.path = seat.path.c_str();
    info.host = load.host_header.c_str();
    info.protocol = net::kSubprotocol;
    info.iface = seat.pair->source_address.c_str();
    info.opaque_user_data = new Dialled{&seat, ++seat.generation};
    info.retry_and_idle_policy = &kNoValidityTimers;
    seat.wsi = nullptr;
    seat.open = true;
    seat.close_code = 0;
    unsigned generation = seat.generation;
    lws* wsi = lws_client_connect_via_info(&info);
    if (seat.generation != generation) return;  // it failed at once, and the seat moved on
    if (wsi) seat.wsi = wsi;
    else if (seat.open) seat_gone(seat);
}

std::optional<std::int64_t> number(const char* text) {
    std::int64_t value = 0;
    auto [end, failed] = std::from_chars(text, text + std::strlen(text), value);
    if (failed != std::errc() || *end) return std::nullopt;
    return value;
}

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int n = 1; n + 1 < argc; n += 2) {
        std::string_view name = argv[n];
        if (name == "--record") {
            options.record = argv[n + 1];
            continue;
        }
        if (name == "--game") {
            std::string_view which = argv[n + 1];
            if (which != "short" && which != "whole") return std::nullopt;
            options.game = which == "short" ? &kShortGame : &kWholeGame;
            continue;
        }
        auto value = number(argv[n + 1]);
        if (!value) return std::nullopt;
        if (name == "--port") options.port = int(*value);
        else if (name == "--pairs") options.pairs = int(*value);
        else if (name == "--interval-ms") options.interval_us = *value * 1000;
        else if (name == "--start-us") options.start_us = *value;
        else if (name == "--ramp-s") options.ramp_us = *value * 1'000'000;
        else if (name == "--seconds") options.run_us = *value * 1'000'000;
        else if (name == "--warm-up-s") options.warm_up_us = *value * 1'000'000;
        else if (name == "--process") options.process = int(*value);
        else return std::nullopt;
    }
    if (argc % 2 == 0 || options.port <= 0 || options.pairs <= 0 || options.interval_us <= 0) return std::nullopt;
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    auto options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: rooms_load --port P --pairs N --interval-ms MS --start-us T --ramp-s R --seconds S "
                     "[--warm-up-s W] [--process K] [--game short|whole] [--record FILE]\n");
        return 2;
    }
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    Load load;
    load.options = *options;
    load.screens_before.resize(options->game->size());
    if (options->record) load.recording.emplace();
    load.host_header = "127.0.0.1:" + std::to_string(options->port);
    lws_set_log_level(LLL_ERR, nullptr);
    load.loop = ev_loop_new(EVFLAG_AUTO);
    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = kProtocols;
    info.options = LWS_SERVER_OPTION_LIBEV;
    info.foreign_loops = reinterpret_cast<void**>(&load.loop);
    load.context = lws_create_context(&info);
    if (!load.context) {
        std::fprintf(stderr, "rooms_load: cannot start libwebsockets on libev (is libwebsockets-evlib-ev installed?)\n");
        return 1;
    }

    // Openings spread over the ramp, so the server is not asked for every room at once.
    for (int n = 0; n < options->pairs; ++n) {
        auto pair = std::make_unique<Pair>();
        pair->load = &load;
        pair->source_address = "127." + std::to_string(1 + options->process % 254) + "." +
                               std::to_string(n / 250 % 256) + "." + std::to_string(1 + n % 250);
        for (int s = 0; s < 2; ++s) {
            pair->seats[s].pair = pair.get();
            pair->seats[s].who = s + 1;
            ev_timer_init(&pair->seats[s].retry, retry_fired, 0., 0.);
            pair->seats[s].retry.data = &pair->seats[s];
        }
        ev_timer_init(&pair->timer, timer_fired, 0., 0.);
        pair->timer.data = pair.get();
        std::int64_t at = options->start_us + options->ramp_us * n / options->pairs;
        load.pairs.push_back(std::move(pair));
        schedule(*load.pairs.back(), at);
    }
    ev_timer_init(&load.ticker, check_deadlines, 0.1, 0.1);
    load.ticker.data = &load;
    ev_timer_start(load.loop, &load.ticker);
    ev_run(load.loop, 0);

    for (std::uint32_t latency : load.totals.latencies_us) std::printf("latency %u\n", latency);
    const Totals& totals = load.totals;
    for (const auto& [why, rooms] : totals.failures) std::fprintf(stderr, "rooms_load: %ld rooms failed: %s\n", rooms, why.c_str());
    for (const Totals::Rejoin& rejoin : totals.rejoins)
        std::printf("rejoin %lld %lld %lld\n", (long long)rejoin.lost_at, (long long)rejoin.open_at, (long long)rejoin.back_at);
    std::printf("counts %ld %ld %ld %ld %ld %ld %ld %ld %ld\n", totals.rooms, totals.keys, totals.lost, totals.failed,
                totals.window_keys, totals.rejoined, totals.seen_lost, totals.retyped, totals.screens_off);
    if (load.recording) {
        std::ofstream out(options->record);
        load.recording->write(out);
    }
    std::fflush(stdout);
    lws_context_destroy(load.context);
    ev_loop_destroy(load.loop);
    return 0;
}

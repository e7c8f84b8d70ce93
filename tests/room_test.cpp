// The room's pieces without sockets: the native client's addresses, the page's files, whose
// key the screen asks for, and a real game in a room fed key by key from two seats.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "fresh_game.h"
#include "hint_strip.h"
#include "hint_layer.h"
#include "key_turn.h"
#include "page_files.h"
#include "protocol.h"
#include "room.h"
#include "room_client.h"
#include "script.h"
#include "script_host.h"
#include "solver.h"
#include "support.h"

namespace {

using players::KeyTurn;

TEST(Protocol, RoomAddresses) {
    struct Case {
        std::string text, host, room;
        int port;
        bool tls;
    } good[] = {
        {"example.org:8080", "example.org", "", 8080, false},
        {"127.0.0.1:9/abcdefghjk", "127.0.0.1", "abcdefghjk", 9, false},
        {"wss://example.org:443/abcdefghjk", "example.org", "abcdefghjk", 443, true},
        {"[::1]:8080/", "::1", "", 8080, false},
        // Without a port, the scheme's own; none is ws://.
        {"example.org", "example.org", "", 80, false},
        {"example.org/abcdefghjk", "example.org", "abcdefghjk", 80, false},
        {"wss://example.org/abcdefghjk", "example.org", "abcdefghjk", 443, true},
        {"https://example.org/abcdefghjk/", "example.org", "abcdefghjk", 443, true},
        {"ws://[::1]/abcdefghjk", "::1", "abcdefghjk", 80, false},
        {"wss://[2001:db8::5]:8443", "2001:db8::5", "", 8443, true},
    };
    for (const Case& c : good) {
        std::string error;
        auto address = client::parse_room_address(c.text, error);
        ASSERT_TRUE(address) << c.text << ": " << error;
        EXPECT_EQ(address->host, c.host);
        EXPECT_EQ(address->port, c.port);
        EXPECT_EQ(address->room, c.room);
        EXPECT_EQ(address->tls, c.tls);
    }
    for (std::string bad : {"example.org:", "example.org:0", "example.org:http", ":80", "host:80/ROOM", "host:80/abc",
                            "::1:8080", "[::1", "[::1]8080", "[zz]:80", "h\x1b[31m:1", "a b:1", "h\xc2\x9b:1"}) {
        std::string error;
        EXPECT_FALSE(client::parse_room_address(bad, error)) << bad;
        EXPECT_FALSE(error.empty());
        for (unsigned char byte : error) EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << bad << ": " << error;
    }
    // Printed again as --join takes it: the scheme named for TLS, IPv6 bracketed.
    for (auto [text, printed] : {std::pair{"wss://example.org/abcdefghjk", "wss://example.org:443/abcdefghjk"},
                                 std::pair{"[::1]:8080/abcdefghjk", "[::1]:8080/abcdefghjk"},
                                 std::pair{"ws://10.0.0.2:9", "10.0.0.2:9"}}) {
        std::string error;
        auto address = client::parse_room_address(text, error);
        ASSERT_TRUE(address) << text;
        EXPECT_EQ(client::join_argument(*address), printed);
        EXPECT_EQ(client::parse_room_address(client::join_argument(*address), error)->port, address->port);
    }
}

TEST(PageFiles, RoomPathsAreThePageAndNothingLeavesTheFolder) {
    std::string folder = ::testing::TempDir() + "page_files_test";
    std::filesystem::create_directories(folder + "/sub");
    for (std::string name : {"index.html", "game.wasm", "app.webmanifest", "sub/icon.png", "notes.txt", "sub/probe.html",
                             "extra.js"})
        std::ofstream(folder + "/" + name) << "x";
    std::ofstream(folder + "/served_files.tsv")
        << "# what the build lists\nindex.html\ttext/html; charset=utf-8\ngame.wasm\tapplication/wasm\n"
           "app.webmanifest\tapplication/manifest+json\nsub/icon.png\timage/png\nmissing.js\ttext/javascript\n"
           "../outside.html\ttext/html\n";
    const server::PageFolder page(folder);
    struct Case {
        std::string path, file, type;  // file empty: not served
    } cases[] = {
        {"/", "index.html", "text/html; charset=utf-8"},
        {"/abcdefghjk", "index.html", "text/html; charset=utf-8"},
        {"/game.wasm", "game.wasm", "application/wasm"},
        {"/app.webmanifest", "app.webmanifest", "application/manifest+json"},
        {"/sub/icon.png", "sub/icon.png", "image/png"},
        {"/notes.txt", "", ""},          // a type the page never uses
        {"/missing.js", "", ""},
        {"/../page_files_test/index.html", "", ""},
        {"/sub/../index.html", "", ""},
        {"//etc/passwd.html", "", ""},
        {"/.hidden.html", "", ""},
        {"/abcdefghj", "", ""},          // not a code, not a file
        {"/sub/probe.html", "", ""},     // a known type, but not listed
        {"/extra.js", "", ""},
        {"/served_files.tsv", "", ""},
        {"/../outside.html", "", ""},    // listed, but out of the folder
    };
    for (const Case& c : cases) {
        auto file = page.file(c.path);
        if (c.file.empty()) {
            EXPECT_FALSE(file) << c.path;
            continue;
        }
        ASSERT_TRUE(file) << c.path;
        EXPECT_EQ(file->path, folder + "/" + c.file);
        EXPECT_EQ(file->mime_type, c.type);
    }
    EXPECT_FALSE(server::PageFolder("").file("/"));
    // A folder without a list has the page alone.
    std::filesystem::remove(folder + "/served_files.tsv");
    const server::PageFolder unlisted(folder);
    EXPECT_TRUE(unlisted.file("/abcdefghjk"));
    EXPECT_FALSE(unlisted.file("/game.wasm"));
}

// The page after `script`, as the room's PC would show it.
pc::VideoBuffer page_after(std::string_view script) {
    auto outcome = testing_support::run_fresh_game(script);
    pc::VideoBuffer page;
    for (int i = 0; i < pc::kVideoBytes; ++i) page.write(i, outcome.video[static_cast<std::size_t>(i)]);
    return page;
}

TEST(KeyTurn, TheScreenSaysWhoseKeyGoesIn) {
    struct Case {
        const char* script;
        KeyTurn turn;
    } cases[] = {
        {"", KeyTurn::either},                           // the title
        {"F1", KeyTurn::either},                         // the help page
        {"Enter", KeyTurn::first},                       // player 1 to place
        {"Enter 1", KeyTurn::second},                    // player 2 to place
        {"Enter 1 1", KeyTurn::second},                  // player 2 refused
        {"Enter 1 Esc", KeyTurn::exit_question},
        {"Enter 1 4 2 5 3", KeyTurn::either},            // player 1 won: the win box
        {"Enter 1 2 4 5 9 7", KeyTurn::first},           // all placed: player 1 to move
        {"Enter 1 2 4 5 9 7 Tab Right", KeyTurn::first}, // a refused move (the cell is taken)
    };
    for (const Case& c : cases) EXPECT_EQ(players::key_turn(page_after(c.script)), c.turn) << c.script;
}

std::uint64_t steady_ms() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// What a socket thread is to rooms run as coroutines: one thread that resumes each room when
// it asks, and when its time comes.
class Home {
public:
    Home() : thread_([this] { run(); }) {}
    ~Home() {
        {
            std::lock_guard lock(mutex_);
            quitting_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void runnable(server::RoomCoroutine& room) {
        std::lock_guard lock(mutex_);
        ready_.push_back(&room);
        changed_.notify_all();
    }
    void resume_at(server::RoomCoroutine& room, std::uint64_t at_ms) {
        std::lock_guard lock(mutex_);
        times_[&room] = at_ms;
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            for (auto it = times_.begin(); it != times_.end();) {
                if (it->second > steady_ms()) {
                    ++it;
                    continue;
                }
                server::RoomCoroutine* room = it->first;
                times_.erase(it);
                lock.unlock();
                room->time_is_up();
                lock.lock();
                it = times_.begin();
            }
            if (!ready_.empty()) {
                server::RoomCoroutine* room = ready_.front();
                ready_.pop_front();
                times_.erase(room);
                lock.unlock();
                room->resume();
                lock.lock();
                continue;
            }
            if (quitting_) return;
            changed_.wait_for(lock, std::chrono::milliseconds(1));
        }
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<server::RoomCoroutine*> ready_;
    std::map<server::RoomCoroutine*, std::uint64_t> times_;
    bool quitting_ = false;
    std::thread thread_;  // last: it starts once the rest is there
};

// How the Room tests run their rooms: each test runs once for each.
server::RoomsAs g_rooms_as = server::RoomsAs::threads;

// A room without sockets: keys go in through the seats, frames come out to one view. Rooms
// run as coroutines are resumed by `home`, or by a home of its own.
class QuietRoom : public server::RoomEvents {
public:
    // The room's own output: the server sends each connection's welcome before it.
    explicit QuietRoom(Home* home = nullptr) : home_(home) {
        view.welcomed = true;
        if (!home_ && g_rooms_as == server::RoomsAs::coroutines) home_ = &own_home_.emplace();
    }
    void room_runnable(server::RoomCoroutine& room) override { home_->runnable(room); }
    void room_resume_at(server::RoomCoroutine& room, std::uint64_t at_ms) override { home_->resume_at(room, at_ms); }
    void room_output(server::Room&) override {
        std::lock_guard lock(mutex_);
        ++outputs_;
        changed_.notify_all();
    }
    void room_ended(server::Room&) override {
        std::lock_guard lock(mutex_);
        ended_ = true;
        ++outputs_;
        changed_.notify_all();
    }
    // Applies the room's frames until `done` holds or two seconds pass.
    bool wait_for(server::Room& room, const std::function<bool(const net::ClientView&)>& done, int ms = 2000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (true) {
            // What came before this count is taken below; output after it wakes the wait, so
            // a frame sent between the taking and the waiting is never slept through.
            std::uint64_t seen = 0;
            {
                std::lock_guard lock(mutex_);
                seen = outputs_;
            }
            std::vector<std::shared_ptr<const std::string>> messages;
            room.take_output(messages);
            for (auto& message : messages)
                if (net::apply_server_message(*message, view).hint) hints.push_back(view.hint);
            if (done(view)) return true;
            std::unique_lock lock(mutex_);
            if (!changed_.wait_until(lock, until, [&] { return outputs_ != seen; })) return done(view);
        }
    }
    bool ended() {
        std::lock_guard lock(mutex_);
        return ended_;
    }
    net::ClientView view;
    std::vector<std::string> hints;  // every hint line the room sent, in order

private:
    std::mutex mutex_;
    std::uint64_t outputs_ = 0;
    std::condition_variable changed_;
    bool ended_ = false;
    Home* home_;
    std::optional<Home> own_home_;  // last: its thread may still resume the room's last steps
};

std::string row(const net::ClientView& view, int r, int from, int to) {
    std::string text;
    for (int c = from; c <= to; ++c) text += static_cast<char>(view.screen.page[static_cast<std::size_t>(r * 160 + c * 2)]);
    return text;
}
bool shows(const net::ClientView& view, int r, int c, std::string_view text) {
    return row(view, r, c, c + static_cast<int>(text.size()) - 1) == text;
}
bool turn_of(const net::ClientView& view, int player) {
    return shows(view, 0, 35, "PLAYER " + std::to_string(player)) && shows(view, 24, 23, "! PRESS A NUMBER");
}
KeyTurn turn(const net::ClientView& view) {
    pc::VideoBuffer page;
    for (int i = 0; i < pc::kVideoBytes; ++i) page.write(i, view.screen.page[static_cast<std::size_t>(i)]);
    return players::key_turn(page);
}
std::uint8_t cell(const net::ClientView& view, int k) {
    return view.screen.page[static_cast<std::size_t>((6 + 6 * ((k - 1) / 3)) * 160 + (20 + 19 * ((k - 1) % 3)) * 2)];
}

constexpr pc::Key kEnter{0x1c, 0x0d}, kEsc{0x01, 0x1b}, kN{0x31, 'n'}, kY{0x15, 'y'};
pc::Key digit(int k) { return {static_cast<std::uint8_t>(k + 1), static_cast<std::uint8_t>('0' + k)}; }

// Starts `room` and takes it past the title (either seat's key) to player 1's first move.
void start_at_first_move(QuietRoom& events, server::Room& room) {
    ASSERT_TRUE(room.start(256 * 1024, g_rooms_as));
    ASSERT_TRUE(events.wait_for(room, [](auto& v) { return row(v, 3, 0, 79).find("Press Any Key To Start") != std::string::npos; }));
    room.offer_key(1, kEnter);
    ASSERT_TRUE(events.wait_for(room, [](auto& v) { return turn_of(v, 1); }));
}

class Room : public testing::TestWithParam<server::RoomsAs> {
protected:
    void SetUp() override { g_rooms_as = GetParam(); }
    void TearDown() override { g_rooms_as = server::RoomsAs::threads; }
};
INSTANTIATE_TEST_SUITE_P(RoomsAs, Room, testing::Values(server::RoomsAs::threads, server::RoomsAs::coroutines),
                         [](const auto& info) {
                             return info.param == server::RoomsAs::threads ? std::string("Threads") : std::string("Coroutines");
                         });

// Rooms run as coroutines on one thread share that thread's globals: each takes its own
// program's globals with it. Both rooms place on the same cell; were the board one, the
// second would find the cell taken and refuse it.
TEST(RoomCoroutines, RoomsOnOneThreadEachHaveTheProgramsGlobalsToThemselves) {
    Home home;
    QuietRoom first_events(&home), second_events(&home);
    server::Room first("abcdefghjk", {}, first_events), second("bcdefghjkm", {}, second_events);
    for (auto [events, room] : {std::pair{&first_events, &first}, std::pair{&second_events, &second}}) {
        ASSERT_TRUE(room->start(256 * 1024, server::RoomsAs::coroutines));
        ASSERT_TRUE(events->wait_for(*room, [](auto& v) { return row(v, 3, 0, 79).find("Press Any Key To Start") != std::string::npos; }));
        room->offer_key(1, kEnter);
        ASSERT_TRUE(events->wait_for(*room, [](auto& v) { return turn_of(v, 1); }));
    }
    first.offer_key(1, digit(5));
    ASSERT_TRUE(first_events.wait_for(first, [](auto& v) { return cell(v, 5) == 2 && turn_of(v, 2); }));
    second.offer_key(1, digit(5));
    ASSERT_TRUE(second_events.wait_for(second, [](auto& v) { return cell(v, 5) == 2 && turn_of(v, 2); }));
    // And each goes on from its own board: player 2 on 1 in the first, on 9 in the second.
    first.offer_key(2, digit(1));
    second.offer_key(2, digit(9));
    ASSERT_TRUE(first_events.wait_for(first, [](auto& v) { return cell(v, 1) == 5 && turn_of(v, 1); }));
    ASSERT_TRUE(second_events.wait_for(second, [](auto& v) { return cell(v, 9) == 5 && turn_of(v, 1); }));
    EXPECT_EQ(cell(first_events.view, 9), ' ');
    EXPECT_EQ(cell(second_events.view, 1), ' ');
}

TEST_P(Room, OnlyTheMoversKeysGoInAndOthersWaitTheirTurn) {
    QuietRoom events;
    server::Room room("abcdefghjk", {}, events);
    ASSERT_TRUE(room.start(256 * 1024, g_rooms_as));
    ASSERT_TRUE(events.wait_for(room, [](auto& v) { return row(v, 3, 0, 79).find("Press Any Key To Start") != std::string::npos; }));
    room.offer_key(2, kEnter);  // either seat starts the game
    ASSERT_TRUE(events.wait_for(room, [](auto& v) { return turn_of(v, 1); }));

    // Player 2 types first, out of turn: the key waits for player 2's turn.
    room.offer_key(2, digit(5));
    room.offer_key(2, kEsc);  // and Esc out of turn asks nothing
    events.wait_for(room, [](auto&) { return false; }, 150);
    EXPECT_TRUE(turn_of(events.view, 1));
    EXPECT_EQ(cell(events.view, 5), ' ');

    room.offer_key(1, digit(1));
    // Player 1 placed on 1, then player 2's waiting 5 went in; its Esc waits for its turn.
    ASSERT_TRUE(events.wait_for(room, [](auto& v) { return cell(v, 5) == 5 && turn_of(v, 1); }));
    EXPECT_EQ(cell(events.view, 1), 2);
    room.offer_key(1, digit(9));
    ASSERT_TRUE(events.wait_for(room, [](auto& v) { return turn(v) == KeyTurn::exit_question; }));
    EXPECT_EQ(cell(events.view, 9), 2);

    // The question is player 2's to answer: player 1's Y does not end the game.
    room.offer_key(1, kY);
    events.wait_for(room, [](auto&) { return false; }, 150);
    EXPECT_EQ(turn(events.view), KeyTurn::exit_question);
    room.offer_key(2, kN);
    ASSERT_TRUE(events.wait_for(room, [](auto& v) { return turn_of(v, 2); }));
    EXPECT_FALSE(events.ended());
    room.stop();
    ASSERT_TRUE(events.wait_for(room, [&](auto&) { return events.ended(); }));
}

// A seat's held keys (typed while the screen asked the other seat) survive to that seat's
// own move, and are dropped at a wait either seat may answer and at the other seat's exit
// question: a key held for one screen never lands on another.
TEST_P(Room, HeldKeysGoInAtTheirSeatsOwnMoveAndOnNoOtherScreen) {
    using View = const net::ClientView&;
    struct Step {
        int seat;  // 0: only wait
        pc::Key key;
        std::function<bool(View)> until;  // empty: let the room settle
    };
    auto exit_question = [](View v) { return turn(v) == KeyTurn::exit_question; };
    auto no_question = [](View v) { return turn(v) != KeyTurn::exit_question; };
    auto to_move = [](int player) { return [player](View v) { return turn_of(v, player); }; };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::function<bool(View)> then;  // what the screen shows after; empty: the credits
    } cases[] = {
        {"player 1 typing in player 2's turn waits for its own move",
         {{1, digit(1), to_move(2)}, {1, digit(5), {}}, {2, digit(3), {}}},
         [](View v) { return cell(v, 5) == 2 && cell(v, 3) == 5 && turn_of(v, 2); }},
        {"player 1's y held at player 2's exit question is dropped at the credits",
         {{2, kEsc, {}}, {1, digit(1), exit_question}, {1, kY, {}}, {2, kY, no_question}}, {}},
        {"player 2's y held at player 1's exit question is dropped at the credits",
         {{1, kEsc, exit_question}, {2, kY, {}}, {1, kY, no_question}}, {}},
        {"player 1's key held in player 2's turn is dropped at player 2's exit question",
         {{1, digit(1), to_move(2)}, {1, digit(5), {}}, {2, kEsc, exit_question}, {2, kN, to_move(2)},
          {2, digit(3), to_move(1)}},
         [](View v) { return cell(v, 5) == ' ' && turn_of(v, 1); }},
        {"player 2's key held in player 1's turn is dropped at player 1's exit question",
         {{2, digit(5), {}}, {1, kEsc, exit_question}, {1, kN, to_move(1)}, {1, digit(1), to_move(2)}},
         [](View v) { return cell(v, 5) == ' ' && turn_of(v, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuietRoom events;
        server::Room room("abcdefghjk", {}, events);
        start_at_first_move(events, room);
        if (HasFatalFailure()) return;
        for (const Step& step : c.steps) {
            if (step.seat) room.offer_key(step.seat, step.key);
            if (step.until)
                ASSERT_TRUE(events.wait_for(room, step.until));
            else
                events.wait_for(room, [](auto&) { return false; }, 150);
        }
        events.wait_for(room, [](auto&) { return false; }, 300);  // whatever held keys do, done
        if (c.then) {
            EXPECT_TRUE(c.then(events.view));
        } else {
            // At the credits: the held key did not end them, a key typed there does.
            EXPECT_FALSE(events.ended());
            room.offer_key(1, kEnter);
            EXPECT_TRUE(events.wait_for(room, [&](auto&) { return events.ended(); }, 5000));
        }
        room.stop();
        ASSERT_TRUE(events.wait_for(room, [&](auto&) { return events.ended(); }));
    }
}

// The room reads the game's winner off the win box, as a player would, for the result it
// sends; a game quit with Esc + Y has none.
TEST_P(Room, TheWinnerIsReadOffTheWinBox) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, pc::Key>> keys;  // seat, key
        int winner;
    } cases[] = {
        {"player 2 makes a line", {{1, digit(1)}, {2, digit(4)}, {1, digit(2)}, {2, digit(5)}, {1, digit(9)}, {2, digit(6)}}, 2},
        {"player 1 makes a line", {{1, digit(1)}, {2, digit(4)}, {1, digit(2)}, {2, digit(5)}, {1, digit(3)}}, 1},
        {"player 1 quits", {{1, kEsc}, {1, kY}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuietRoom events;
        server::Room room("abcdefghjk", {}, events);
        start_at_first_move(events, room);
        if (HasFatalFailure()) return;
        for (auto [seat, key] : c.keys) room.offer_key(seat, key);
        auto over = [](auto& v) {
            std::string all;
            for (int r = 0; r < 25; ++r) all += row(v, r, 0, 79);
            return all.find("WON") != std::string::npos || all.find("vorental@example.org") != std::string::npos;
        };
        ASSERT_TRUE(events.wait_for(room, over, 10000));
        room.stop();
        ASSERT_TRUE(events.wait_for(room, [&](auto&) { return events.ended(); }));
        EXPECT_EQ(room.winner(), c.winner);
    }
}

TEST_P(Room, KeysPastWhatMayWaitAreDroppedForThatSeatOnly) {
    QuietRoom events;
    server::Room room("abcdefghjk", {}, events);
    ASSERT_TRUE(room.start(256 * 1024, g_rooms_as));
    ASSERT_TRUE(events.wait_for(room, [](auto& v) { return row(v, 3, 0, 79).find("Press Any Key To Start") != std::string::npos; }));
    room.offer_key(1, kEnter);
    ASSERT_TRUE(events.wait_for(room, [](auto& v) { return turn_of(v, 1); }));
    // Player 2's keys wait for a turn that does not come: the queue fills, then says the
    // rest are dropped.
    std::size_t taken = 0;
    while (room.offer_key(2, digit(3)) && taken < 1000) ++taken;
    EXPECT_EQ(taken, server::Room::kMaxWaitingKeys);
    EXPECT_TRUE(room.offer_key(1, digit(1)));  // the other seat is untouched
}

TEST_P(Room, TheComputerTakesItsSeatAndNeverHoldsUpTheOthers) {
    QuietRoom events;
    server::Room room("abcdefghjk", {2, players::Level::perfect, 1}, events);
    ASSERT_TRUE(room.start(256 * 1024, g_rooms_as));
    ASSERT_TRUE(events.wait_for(room, [](auto& v) { return row(v, 3, 0, 79).find("Press Any Key To Start") != std::string::npos; }));
    room.offer_key(1, kEnter);
    ASSERT_TRUE(events.wait_for(room, [](auto& v) { return turn_of(v, 1); }));
    room.offer_key(1, digit(5));
    // The computer answers with a symbol of its own, and it is player 1's turn again.
    ASSERT_TRUE(events.wait_for(room, [](auto& v) {
        int clubs = 0;
        for (int k = 1; k <= 9; ++k) clubs += cell(v, k) == 5;
        return clubs == 1 && turn_of(v, 1);
    }));
}


constexpr pc::Key kX{0x2d, 'x'}, kK{0x25, 'k'};

// A game with a refused cell (its box keeps the hint) that player 1 wins (its box takes
// the hint away). Each step: the seat, its key, and how many hint lines have come after it.
struct HintStep {
    int seat;
    pc::Key key;
    std::size_t hints_after;
};
const HintStep kHintGame[] = {{1, kX, 1},       {1, digit(5), 2}, {2, digit(1), 3}, {1, digit(1), 3}, {1, kK, 3},
                              {1, digit(2), 4}, {2, digit(3), 5}, {1, digit(8), 6}};

void play_hint_game(server::Room& room, QuietRoom& events, bool hints_shown) {
    ASSERT_TRUE(events.wait_for(room, [](auto& v) { return row(v, 3, 0, 79).find("Press Any Key To Start") != std::string::npos; }));
    for (const HintStep& step : kHintGame) {
        room.offer_key(step.seat, step.key);
        // One key at a time, as people type: each hint goes out before the next key.
        events.wait_for(room, [&](auto&) { return events.hints.size() >= (hints_shown ? step.hints_after : 1); },
                        hints_shown ? 1000 : 100);
    }
    // Player 1's line 2-5-8 and the winner's box.
    EXPECT_TRUE(events.wait_for(room, [](auto& v) { return turn(v) == KeyTurn::either && cell(v, 8) == 2; }));
}

TEST_P(Room, HintsEveryoneAskedForAreTheScriptRunnersAfterEachMove) {
    std::vector<std::string> expected = testing_support::strip_with_hints("x 5 1 1 k 2 3 8");
    ASSERT_EQ(expected.size(), 6u);
    QuietRoom events;
    server::Room room("abcdefghjk", {}, events, true);
    ASSERT_TRUE(room.start(256 * 1024, g_rooms_as));
    play_hint_game(room, events, true);
    EXPECT_EQ(events.hints, expected);
    // Whoever comes in now gets the hint with the screen: none, the game being won.
    EXPECT_EQ(room.full_frame().find("\nhint"), std::string::npos);
}

TEST_P(Room, NoHintLineWhileASeatDidNotAsk) {
    QuietRoom events;
    server::Room room("abcdefghjk", {}, events);
    ASSERT_TRUE(room.start(256 * 1024, g_rooms_as));
    play_hint_game(room, events, false);
    EXPECT_TRUE(events.hints.empty());
}

TEST_P(Room, HintsComeAndGoAsTheSeatsChangeTheirMinds) {
    QuietRoom events;
    server::Room room("abcdefghjk", {}, events);
    ASSERT_TRUE(room.start(256 * 1024, g_rooms_as));
    ASSERT_TRUE(events.wait_for(room, [](auto& v) { return row(v, 3, 0, 79).find("Press Any Key To Start") != std::string::npos; }));
    room.offer_key(1, kX);
    ASSERT_TRUE(events.wait_for(room, [](auto& v) { return turn_of(v, 1); }));
    // Turned on at a wait for a key: the hint for the move asked comes without a key.
    room.show_hints(true);
    ASSERT_TRUE(events.wait_for(room, [&](auto&) { return !events.hints.empty(); }));
    EXPECT_EQ(events.hints.back(), "player 1 to move: wins in 9, best 5");
    EXPECT_NE(room.full_frame().find("\nhint player 1 to move: wins in 9, best 5\n"), std::string::npos);
    // Turned off: the line goes at once, and no other comes with the next move.
    room.show_hints(false);
    ASSERT_TRUE(events.wait_for(room, [&](auto&) { return events.hints.size() == 2; }));
    EXPECT_EQ(events.hints.back(), "");
    room.offer_key(1, digit(5));
    ASSERT_TRUE(events.wait_for(room, [](auto& v) { return turn_of(v, 2); }));
    events.wait_for(room, [](auto&) { return false; }, 150);
    EXPECT_EQ(events.hints.size(), 2u);
    EXPECT_EQ(room.full_frame().find("\nhint"), std::string::npos);
}

}  // namespace

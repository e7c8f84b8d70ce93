// Games through a server on 127.0.0.1 between terminal clients in pseudo-terminals: each
// shows, after every key, the screen the headless runner shows for the same keys.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "binary.h"
#include "cp437.h"
#include "fake_room_server.h"
#include "palette.h"
#include "room_keys.h"
#include "server_process.h"
#include "support.h"
#include "terminal_helpers.h"

using testing_support::FakeRoomServer;
using testing_support::PtyTerminal;
using testing_support::ServerProcess;
using testing_support::Snapshot;
using testing_support::tapatan;

namespace {

// Every cell's glyph and colours as the snapshot has them; a blinking cell may be in
// either phase of the terminal's own blink.
bool same_screen(const PtyTerminal& t, const Snapshot& s, std::string* first_difference = nullptr) {
    const terminal::Palette colours(terminal::Palette::Kind::fixed256);
    for (int row = 0; row < pc::kScreenRows; ++row) {
        for (int column = 0; column < pc::kScreenColumns; ++column) {
            std::uint8_t attribute = s.attr(row, column);
            std::uint32_t shown = t.glyph(row, column);
            if (shown == 0) shown = ' ';
            std::uint32_t wanted = cp437::glyph(s.ch(row, column));
            if (wanted == 0) wanted = ' ';
            bool glyph_ok = shown == wanted || ((attribute & 0x80) && shown == ' ');
            bool colour_ok = t.bg(row, column) == colours.colour((attribute >> 4) & 7) &&
                             (shown == ' ' || t.fg(row, column) == colours.colour(attribute & 15));
            if (!glyph_ok || !colour_ok) {
                if (first_difference)
                    *first_difference = "row " + std::to_string(row) + " column " + std::to_string(column) + ": shows " +
                                        t.row_text(row);
                return false;
            }
        }
    }
    return true;
}

std::vector<Snapshot> runner_snapshots(const std::string& script) {
    auto run = testing_support::run_script_text(script);
    return testing_support::parse_transcript(run.out).snaps;
}

// A state folder of the test's own, gone at its end.
class StateFolder {
public:
    StateFolder() {
        std::string pattern = std::filesystem::path(::testing::TempDir()) / "tapatan-state-XXXXXX";
        path_ = mkdtemp(pattern.data()) ? pattern : throw std::runtime_error("mkdtemp");
    }
    ~StateFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The room's keys as the server at 127.0.0.1:`port` answers GET /CODE.keys (`game` 0) or
// GET /CODE/N.keys; empty if none.
std::string kept_keys(int port, const std::string& code, int game = 0) {
    std::string error;
    return client::fetch_room_keys({"127.0.0.1", port, "", false}, code, game, error).value_or("");
}

// The runner's screen before each key of game `game` as the room's server kept it, then its
// last: what everyone in the room saw of that game, if the server kept it right.
std::vector<Snapshot> kept_game_snapshots(int port, const std::string& code, int game) {
    std::istringstream lines(kept_keys(port, code, game));
    std::string snapped;
    for (std::string line; std::getline(lines, line);) snapped += (line.starts_with("wait:") ? "snap " : "") + line + "\n";
    return runner_snapshots(snapped);
}

std::string file_text(const std::string& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string room_code(const std::string& open_line) {
    std::smatch match;
    std::regex_search(open_line, match, std::regex("room ([a-z0-9]{10}) open"));
    return match[1];
}

// The code of the next room the server opens; empty when none opens in time.
std::string next_room_opened(ServerProcess& server) {
    auto opened = server.wait_for_event(" open ");
    return opened ? room_code(*opened) : std::string();
}

// A --join that opens a room in a terminal of 25 rows keeps the friend's link on the screen
// until a key, which the game never sees: the opener reads it and goes on.
void past_the_link(PtyTerminal& opener) {
    ASSERT_TRUE(opener.wait_for([&] { return opener.output().find("press a key to start") != std::string::npos; }, 8000))
        << opener.output();
    opener.send(" ");
}

void expect_shows(PtyTerminal& t, const Snapshot& s, const std::string& who, int timeout_ms = 5000) {
    bool ok = t.wait_for([&] { return same_screen(t, s); }, timeout_ms);
    std::string difference;
    if (!ok) same_screen(t, s, &difference);
    EXPECT_TRUE(ok) << who << ": " << difference;
}

struct Step {
    int player;  // who types it: 1 or 2
    std::string bytes, token;
};

// A game player 1 wins in the placement, then the win box and the credits.
const std::vector<Step> kShortGame = {{1, "\r", "Enter"}, {1, "1", "1"}, {2, "4", "4"}, {1, "2", "2"},
                                      {2, "5", "5"},      {1, "3", "3"}, {2, "\r", "Enter"}};

std::string script_of(const std::vector<Step>& steps) {
    std::string script;
    for (const Step& step : steps) script += "snap " + step.token + " ";
    return script;
}

TEST(NetworkTerminal, TwoPlayersAndAWatcherSeeTheRunnersScreenAtEveryStep) {
    auto snaps = runner_snapshots(script_of(kShortGame));
    ASSERT_EQ(snaps.size(), kShortGame.size() + 1);

    ServerProcess server;
    PtyTerminal first(25, 80, tapatan({"--join", server.address(), "--mute"}));
    std::string code = next_room_opened(server);
    ASSERT_EQ(code.size(), 10u);
    // The link it printed before the game took the terminal is the room's own.
    EXPECT_TRUE(first.wait_for([&] { return first.output().find("--join " + server.address() + "/" + code) != std::string::npos; }));
    past_the_link(first);
    PtyTerminal second(25, 80, tapatan({"--join", server.address() + "/" + code, "--mute"}));
    ASSERT_TRUE(server.wait_for_event("room " + code + " seat 2 joined"));
    PtyTerminal watcher(26, 80, tapatan({"--join", server.address() + "/" + code, "--mute"}));
    ASSERT_TRUE(server.wait_for_event("room " + code + " watcher joined"));
    EXPECT_TRUE(watcher.wait_for([&] { return watcher.output().find("Watching room " + code) != std::string::npos; }));

    PtyTerminal* players[2] = {&first, &second};
    for (std::size_t i = 0; i < kShortGame.size(); ++i) {
        for (PtyTerminal* t : {&first, &second, &watcher}) expect_shows(*t, snaps[i], "before key " + std::to_string(i));
        // The watcher's keys go nowhere: the screens stay as they are.
        if (i == 1) watcher.send("9");
        players[kShortGame[i].player - 1]->send(kShortGame[i].bytes);
    }
    // The credits run their course, then wait for a last key from either seat.
    for (PtyTerminal* t : {&first, &second, &watcher}) expect_shows(*t, snaps.back(), "the end", 15000);
    second.send(" ");
    // Each client's own end screen says how it went, per person, and offers another game.
    for (auto [t, said] : {std::pair{&first, "you won"}, std::pair{&second, "your friend won"}, std::pair{&watcher, "player 1 won"}})
        EXPECT_TRUE(t->wait_for([&] { return testing_support::row_has(*t, 7, std::string("Game 1 is over: ") + said + " with three in a line"); }))
            << t->row_text(7);
    EXPECT_TRUE(testing_support::row_has(first, 15, "A: play again, the seats swapped (you would play 2)")) << first.row_text(15);
    first.send("a");
    EXPECT_TRUE(second.wait_for([&] { return testing_support::row_has(second, 12, "Your friend asked for another game"); }))
        << second.row_text(12);
    // Player 2 declines, by leaving: the room ends, and each says why.
    second.send("\x1b");
    EXPECT_EQ(second.wait_exit(5000), 0);
    EXPECT_NE(second.output().find("room " + code + ": you left after the game"), std::string::npos);
    for (PtyTerminal* t : {&first, &watcher}) {
        EXPECT_EQ(t->wait_exit(5000), 0);
        EXPECT_NE(t->output().find("room " + code + ": Game 1 is over"), std::string::npos);
    }
    EXPECT_NE(first.output().find("score you 1, your friend 0; your friend did not play again"), std::string::npos);
    // A server that keeps nothing (--state none) names no place the game is found again.
    EXPECT_EQ(first.output().find("can be found again"), std::string::npos);
    EXPECT_TRUE(server.wait_for_event("room " + code + " closed game-over"));
}

// The screens of one game against the runner's for the same keys, at every step and at the
// credits' end; then the key that ends the credits. `players` in the seats they play now.
// The runner's screens for the same keys, which the kept game is held to.
std::vector<Snapshot> play_and_compare(PtyTerminal* const (&players)[2], PtyTerminal& watcher,
                                       const std::vector<Step>& steps, const std::string& game) {
    auto snaps = runner_snapshots(script_of(steps));
    EXPECT_EQ(snaps.size(), steps.size() + 1);
    if (snaps.size() != steps.size() + 1) return {};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        for (PtyTerminal* t : {players[0], players[1], &watcher})
            expect_shows(*t, snaps[i], game + ", before key " + std::to_string(i));
        players[steps[i].player - 1]->send(steps[i].bytes);
    }
    for (PtyTerminal* t : {players[0], players[1], &watcher}) expect_shows(*t, snaps.back(), game + ": the end", 15000);
    players[1]->send(" ");
    return snaps;
}

// Game `game` as the server keeps it (GET /CODE/N.keys) is the game played: its runner's
// screen before each key is the one every client showed then (`shown`, which ends at the
// credits' end), and the key that ended the credits is its last.
void expect_kept_as_played(ServerProcess& server, const std::string& code, int game, const std::vector<Snapshot>& shown) {
    auto kept = kept_game_snapshots(server.port(), code, game);
    ASSERT_EQ(kept.size(), shown.size() + 1) << "game " << game << ": " << kept_keys(server.port(), code, game);
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(kept[i].video, shown[i].video) << "game " << game << ", the kept keys' screen before key " << i;
}

void expect_row(PtyTerminal& t, int row, const std::string& text, const std::string& who) {
    EXPECT_TRUE(t.wait_for([&] { return testing_support::row_has(t, row, text); })) << who << " row " << row << ": " << t.row_text(row);
}

// A room a terminal opens on `server`, a second joins and a third watches (26 rows).
struct TerminalRoom {
    TerminalRoom(ServerProcess& server, int player_rows, std::vector<std::string> first_options = {}) {
        first_options.insert(first_options.begin(), {"--join", server.address(), "--mute"});
        first = std::make_unique<PtyTerminal>(player_rows, 80, tapatan(first_options));
        auto opened = server.wait_for_event(" open ");
        EXPECT_TRUE(opened);
        if (opened) code = room_code(*opened);
        if (player_rows < 26) past_the_link(*first);
        second = std::make_unique<PtyTerminal>(player_rows, 80, tapatan({"--join", server.address() + "/" + code, "--mute"}));
        EXPECT_TRUE(server.wait_for_event("seat 2 joined"));
        watcher = std::make_unique<PtyTerminal>(26, 80, tapatan({"--join", server.address() + "/" + code, "--mute"}));
        EXPECT_TRUE(server.wait_for_event("watcher joined"));
    }
    std::unique_ptr<PtyTerminal> first, second, watcher;
    std::string code;
};

// A game quit at once with Esc + Y: counted for nobody.
const std::vector<Step> kQuitGame = {{1, "\r", "Enter"}, {1, "\x1b", "Esc"}, {1, "y", "y"}};

// The room's first game quit, both players at the wait for another game.
void quit_the_first_game(TerminalRoom& room) {
    PtyTerminal &first = *room.first, &second = *room.second;
    play_and_compare({&first, &second}, *room.watcher, kQuitGame, "game 1");
    for (PtyTerminal* t : {&first, &second}) expect_row(*t, 15, "A: play again", "a player");
}

// Three games in one room: a win, an Esc + Y, a walkover claimed from a player who walked
// away. The seats swap each game, the score follows each person, the watcher follows, and
// each game's screens are the runner's for that game's keys as the server keeps them
// (/CODE/N.keys). At the end each client says where every game it saw is found again, and
// Ann's --record holds each game.
TEST(NetworkTerminal, ThreeGamesInOneRoomSwapTheSeatsAndKeepTheScore) {
    StateFolder files;
    ServerProcess server({"--away-limit", "1", "--state", files.path() + "/state"});
    const std::string recording = files.path() + "/match.keys";
    TerminalRoom room(server, 26, {"--record", recording});
    PtyTerminal &ann = *room.first, &bob = *room.second, &watcher = *room.watcher;
    const std::string& code = room.code;

    // Game 1: Ann plays 1 and wins.
    auto game_1 = play_and_compare({&ann, &bob}, watcher, kShortGame, "game 1");
    struct Shown {
        PtyTerminal* terminal;
        int row;
        const char* text;
    };
    // Each end screen as its reader sees it, then both ask for another game.
    auto after_game = [&](int next, std::initializer_list<Shown> shown) {
        for (const Shown& each : shown) expect_row(*each.terminal, each.row, each.text, "row " + std::to_string(each.row));
        ann.send("a");
        bob.send("a");
        EXPECT_TRUE(server.wait_for_event("room " + code + " game " + std::to_string(next)));
    };
    after_game(2, {{&ann, 7, "Game 1 is over: you won with three in a line"},
                   {&ann, 9, "Score: you 1, your friend 0"},
                   {&bob, 7, "Game 1 is over: your friend won"},
                   {&bob, 9, "Score: you 0, your friend 1"},
                   {&watcher, 9, "Score: player 1 1, player 2 0"}});

    expect_kept_as_played(server, code, 1, game_1);

    // Game 2: Bob plays 1 now, and quits with Esc + Y: counted for nobody.
    auto game_2 = play_and_compare({&bob, &ann}, watcher, kQuitGame, "game 2");
    after_game(3, {{&bob, 7, "Game 2 is over: it was quit, and counts for nobody"},
                   {&bob, 9, "Score: you 0, your friend 1"},
                   {&ann, 7, "Game 2 is over"},
                   {&ann, 25, "Score: you 1, your friend 0"}});

    expect_kept_as_played(server, code, 2, game_2);

    // Game 3: Ann plays 1 again; Bob walks away, and past the limit Ann claims the game.
    ASSERT_TRUE(ann.wait_for([&] { return testing_support::title_shown(ann); }));
    ann.send("\r");
    ASSERT_TRUE(ann.wait_for([&] { return testing_support::row_has(ann, 24, "PRESS A NUMBER"); }));
    bob.send("\x03");
    EXPECT_EQ(bob.wait_exit(5000), 130);
    expect_row(ann, 25, "Player 2 is away too long: F10 claims the game", "ann");
    // The room's latest game is the one in play, its runner's screen Ann's.
    const std::string game_3 = kept_keys(server.port(), code);
    auto running = runner_snapshots(game_3);
    ASSERT_FALSE(running.empty()) << game_3;
    expect_shows(ann, running.back(), "game 3 as kept while it runs");
    ann.send("\x1b[21~");  // F10
    expect_row(ann, 7, "Game 3 is over: you won by walkover", "ann");
    expect_row(ann, 9, "Score: you 2, your friend 0", "ann");
    expect_row(watcher, 7, "Game 3 is over: player 1 won by walkover", "the watcher");
    ann.send("\x1b");
    EXPECT_EQ(ann.wait_exit(5000), 0);
    EXPECT_EQ(watcher.wait_exit(5000), 0);
    EXPECT_NE(watcher.output().find("room " + code + ": Game 3 is over"), std::string::npos);
    EXPECT_TRUE(server.wait_for_event("room " + code + " closed game-over"));
    EXPECT_EQ(kept_keys(server.port(), code, 3), game_3) << "the game claimed stopped where it was";
    for (int game = 1; game <= 3; ++game) {
        const std::string where = "room " + code + ": game " + std::to_string(game) + " can be found again at http://" +
                                  server.address() + "/" + code + "/" + std::to_string(game) + ".keys";
        for (PtyTerminal* t : {&ann, &watcher}) EXPECT_NE(t->output().find(where), std::string::npos) << where;
    }
    // Ann's recording: the last game in the file she named, each earlier one beside it.
    EXPECT_EQ(file_text(recording), game_3);
    EXPECT_EQ(file_text(files.path() + "/match.1.keys"), kept_keys(server.port(), code, 1));
    EXPECT_EQ(file_text(files.path() + "/match.2.keys"), kept_keys(server.port(), code, 2));
    const std::string& in = files.path();
    EXPECT_NE(ann.output().find("--record: game 1 in " + in + "/match.1.keys, game 2 in " + in + "/match.2.keys, game 3 in " +
                                recording),
              std::string::npos);
}

// After the seats swap, the rejoin line said on leaving names the seat the person now holds,
// and takes it back.
TEST(NetworkTerminal, TheRejoinLineAfterPlayingAgainNamesTheSeatNowHeld) {
    ServerProcess server;
    TerminalRoom room(server, 26);
    PtyTerminal &ann = *room.first, &bob = *room.second;
    quit_the_first_game(room);
    ann.send("a");
    bob.send("a");
    ASSERT_TRUE(server.wait_for_event("room " + room.code + " game 2"));
    ASSERT_TRUE(bob.wait_for([&] { return testing_support::title_shown(bob); }));
    bob.send("\x03");
    EXPECT_EQ(bob.wait_exit(5000), 130);
    std::smatch rejoin;
    std::string said = bob.output();
    ASSERT_TRUE(std::regex_search(said, rejoin, std::regex("tapatan: rejoin with --join ([^ ]+) --rejoin ([12]:[0-9a-f]{32})"))) << said;
    EXPECT_EQ(rejoin[2].str().substr(0, 2), "1:") << "bob plays 1 in game 2";
    PtyTerminal back(26, 80, tapatan({"--join", rejoin[1], "--rejoin", rejoin[2], "--mute"}));
    EXPECT_TRUE(server.wait_for_event("room " + room.code + " seat 1 joined"));
    back.send("\x03");
    ann.send("\x03");
    EXPECT_EQ(back.wait_exit(5000), 130);
}

// The friend leaves at the wait for another game before anyone asked: the player left and
// the watcher are told why the room closed, not only how the game went.
TEST(NetworkTerminal, AFriendWhoLeavesAtTheWaitIsSaidToHaveLeft) {
    ServerProcess server;
    TerminalRoom room(server, 26);
    PtyTerminal &ann = *room.first, &bob = *room.second, &watcher = *room.watcher;
    quit_the_first_game(room);
    bob.send("\x1b");
    EXPECT_EQ(bob.wait_exit(5000), 0);
    for (auto [t, why] : {std::pair{&ann, "; your friend left instead of playing again"},
                          std::pair{&watcher, "; a player left instead of playing again"}}) {
        EXPECT_EQ(t->wait_exit(5000), 0);
        const std::string said = t->output();
        EXPECT_TRUE(std::regex_search(said, std::regex("Game 1 is over: it was quit, and counts for nobody; score [^;]+" +
                                                       std::string(why))))
            << said.substr(said.rfind("tapatan: room"));
        // The screen that stays says the room closed, and offers none of the wait's keys.
        std::string screen;
        for (int row = 0; row < 26; ++row) screen += t->row_text(row) + "\n";
        EXPECT_NE(screen.find("The room has closed:"), std::string::npos) << screen;
        for (const char* gone : {"Nobody has asked", "A: play again", "Esc: leave", "Ctrl+C: stop watching"})
            EXPECT_EQ(screen.find(gone), std::string::npos) << gone << " in\n" << screen;
    }
}

// A room that ends under its clients, not by its game's course: each says why and exits 1.
TEST(NetworkTerminal, ARoomEndedUnderItsClientsIsSaidAndExitsOne) {
    auto expect_said = [](PtyTerminal& t, int status, const std::string& words, const std::string& who) {
        EXPECT_EQ(t.wait_exit(8000), status) << who;
        EXPECT_NE(t.output().find(words), std::string::npos) << who << " does not say " << words;
    };
    {
        SCOPED_TRACE("the server stops");
        ServerProcess server;
        PtyTerminal first(25, 80, tapatan({"--join", server.address(), "--mute"}));
        auto opened = server.wait_for_event(" open ");
        ASSERT_TRUE(opened);
        past_the_link(first);
        PtyTerminal second(25, 80, tapatan({"--join", server.address() + "/" + room_code(*opened), "--mute"}));
        ASSERT_TRUE(server.wait_for_event("seat 2 joined"));
        ASSERT_TRUE(second.wait_for([&] { return testing_support::title_shown(second); }));
        server.stop();
        expect_said(first, 1, "the server stopped", "player 1");
        expect_said(second, 1, "the server stopped", "player 2");
    }
    {
        SCOPED_TRACE("both players leave and the watcher stays");
        ServerProcess server({"--room-timeout", "1"});
        TerminalRoom room(server, 25);
        PtyTerminal &first = *room.first, &second = *room.second, &watcher = *room.watcher;
        const std::string& code = room.code;
        for (PtyTerminal* t : {&first, &second}) {
            t->send("\x03");
            expect_said(*t, 130, "room " + code + ": you left", "a player who left");
        }
        // Until then it says who holds which seat, never that the seats are taken.
        EXPECT_TRUE(watcher.wait_for([&] { return testing_support::row_has(watcher, 25, "player 1 dropped out, player 2 dropped out"); }))
            << watcher.row_text(25);
        expect_said(watcher, 1, "room " + code + ": the room was abandoned", "the watcher");
        EXPECT_EQ(watcher.output().find("both seats are taken"), std::string::npos);
    }
}

TEST(NetworkTerminal, KeysOutOfTurnWaitAndCtrlCLeavesWithoutEndingTheRoom) {
    ServerProcess server;
    PtyTerminal first(25, 80, tapatan({"--join", server.address(), "--mute"}));
    std::string code = next_room_opened(server);
    ASSERT_EQ(code.size(), 10u);
    past_the_link(first);
    PtyTerminal second(25, 80, tapatan({"--join", server.address() + "/" + code, "--mute"}));
    ASSERT_TRUE(server.wait_for_event("seat 2 joined"));
    ASSERT_TRUE(first.wait_for([&] { return testing_support::title_shown(first); }));
    second.send("\r");  // either seat starts
    ASSERT_TRUE(second.wait_for([&] { return testing_support::row_has(second, 24, "PRESS A NUMBER"); }));
    second.send("5");  // player 2, out of turn: waits for its turn
    first.send("1");
    auto snaps = runner_snapshots("Enter 1 5 snap");
    ASSERT_FALSE(snaps.empty());
    expect_shows(first, snaps.back(), "player 1");
    expect_shows(second, snaps.back(), "player 2");

    second.send("\x03");  // the terminal's interrupt: status 130, as for a game here
    EXPECT_EQ(second.wait_exit(5000), 130);
    ASSERT_TRUE(server.wait_for_event("room " + code + " seat 2 left"));
    // Player 1 plays on and sees the seat is free to take back.
    EXPECT_TRUE(first.wait_for([&] { return first.output().find("dropped out") != std::string::npos; }));
    // The one who left takes the seat back with the secret it was given.
    std::smatch match;
    std::string said = second.output();
    ASSERT_TRUE(std::regex_search(said, match, std::regex("--rejoin (2:[0-9a-f]{32})")));
    PtyTerminal back(25, 80, tapatan({"--join", server.address() + "/" + code, "--rejoin", match[1], "--mute"}));
    ASSERT_TRUE(server.wait_for_event("room " + code + " seat 2 joined"));
    expect_shows(back, snaps.back(), "player 2 again");
    first.send("2");
    back.send("6");
    auto later = runner_snapshots("Enter 1 5 2 6 snap");
    expect_shows(first, later.back(), "player 1");
    expect_shows(back, later.back(), "player 2 again");
}

// A terminal that goes away in a room (its window closed, the line dropped: the input at
// its end, with SIGHUP, or without it under nohup) leaves the room as --text does at its
// input's end: status 129, the seat kept for a rejoin; a host's leaving ends its room, and
// its friend is told so. In the game, and at the link a room's opener reads at 25 rows
// before pressing a key.
TEST(NetworkTerminal, ATerminalThatGoesAwayLeavesTheRoomItsSeatKept) {
    struct Case {
        const char* what;
        bool hosting;       // the one who goes is a --host (else a --join)
        int rows;           // 25: the opener waits at its link
        bool ignores_hang_up;  // started under nohup: the input's end alone tells
    } cases[] = {
        {"a friend in the game", false, 26, false},
        {"the opener at its link, under nohup", false, 25, true},
        {"a host at its link", true, 25, false},
    };
    auto rejoin_argument = [](const PtyTerminal& t) {
        std::smatch match;
        const std::string& said = t.output();
        return std::regex_search(said, match, std::regex("rejoin with --join (\\S+) --rejoin ([12]:[0-9a-f]{32})"))
                   ? std::vector<std::string>{"--join", match[1], "--rejoin", match[2]}
                   : std::vector<std::string>{};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<ServerProcess> server;
        std::vector<std::string> opening = {"--join", "", "--mute"};
        if (c.hosting) {
            opening = {"--host", "127.0.0.1:0", "--state", "none", "--mute"};
        } else {
            server.emplace();
            opening[1] = server->address();
        }
        std::vector<std::string> args = tapatan(opening);
        if (c.ignores_hang_up) args.insert(args.begin(), {"/bin/sh", "-c", "trap '' HUP; exec \"$0\" \"$@\""});
        const bool opener_goes = c.rows == 25;
        auto opener = std::make_unique<PtyTerminal>(opener_goes ? c.rows : 26, 80, args);
        std::smatch printed;
        ASSERT_TRUE(opener->wait_for([&] {
            const std::string& said = opener->output();
            return std::regex_search(said, printed, std::regex("a friend joins with tapatan --join (\\S+)"));
        }, 8000)) << opener->output();
        const std::string room = printed[1];
        if (opener_goes) {
            ASSERT_TRUE(opener->wait_for([&] { return opener->output().find("press a key to start") != std::string::npos; }));
        }
        auto joiner = std::make_unique<PtyTerminal>(26, 80, tapatan({"--join", room, "--mute"}));
        ASSERT_TRUE(joiner->wait_for([&] { return testing_support::title_shown(*joiner); }, 8000));
        PtyTerminal& goes = opener_goes ? *opener : *joiner;
        PtyTerminal& stays = opener_goes ? *joiner : *opener;
        const int seat = opener_goes ? 1 : 2;
        std::vector<std::string> rejoin = rejoin_argument(goes);
        // A host's room ends with it: it is offered no rejoin.
        ASSERT_EQ(rejoin.empty(), c.hosting) << goes.output();
        goes.hang_up();
        EXPECT_EQ(goes.wait_exit(5000), 129);
        if (c.hosting) {
            EXPECT_EQ(goes.output().find("rejoin"), std::string::npos) << goes.output();
            EXPECT_EQ(stays.wait_exit(5000), 1);
            EXPECT_NE(stays.output().find("the other player left"), std::string::npos) << stays.output();
            continue;
        }
        const std::string code = room.substr(room.rfind('/') + 1);
        EXPECT_TRUE(server->wait_for_event("room " + code + " seat " + std::to_string(seat) + " left"));
        rejoin.push_back("--mute");
        PtyTerminal back(26, 80, tapatan(rejoin));
        EXPECT_TRUE(server->wait_for_event("room " + code + " seat " + std::to_string(seat) + " joined"))
            << "the seat was kept";
        back.send("\x03");
        EXPECT_EQ(back.wait_exit(5000), 130);
        stays.send("\x03");
        stays.wait_exit(5000);
    }
}

TEST(NetworkTerminal, HostServesOneRoomAndTheComputerTakesTheOtherSeat) {
    // --host with --computer: a room of one person and the computer, on a port of its own.
    PtyTerminal host(26, 80, tapatan({"--host", "127.0.0.1:0", "--state", "none", "--computer", "2", "--level", "perfect", "--seed", "3", "--mute"}));
    ASSERT_TRUE(host.wait_for([&] { return testing_support::title_shown(host); }, 8000));
    // No friend can join a room the computer holds the other seat of: they can watch.
    std::smatch printed;
    std::string before = host.output();
    ASSERT_TRUE(std::regex_search(before, printed, std::regex("the computer plays 2; a friend can watch with tapatan --join (\\S+)")))
        << before;
    EXPECT_EQ(before.find("a friend joins"), std::string::npos);
    EXPECT_TRUE(host.wait_for([&] { return testing_support::row_has(host, 25, "the computer plays 2"); })) << host.row_text(25);
    PtyTerminal watcher(26, 80, tapatan({"--join", printed[1], "--mute"}));
    EXPECT_TRUE(watcher.wait_for([&] { return testing_support::row_has(watcher, 25, "player 1 is here, the computer plays 2"); }))
        << watcher.row_text(25);
    host.send("\r");
    ASSERT_TRUE(host.wait_for([&] { return testing_support::row_has(host, 24, "PRESS A NUMBER"); }));
    host.send("5");
    // The computer answers: a club on the board and player 1 to move again.
    ASSERT_TRUE(host.wait_for([&] {
        int clubs = 0;
        for (int row : {6, 12, 18}) {
            std::string text = host.row_text(row);
            for (std::size_t at = text.find("\u2663"); at != std::string::npos; at = text.find("\u2663", at + 1)) ++clubs;
        }
        return clubs == 1 && testing_support::row_has(host, 0, "PLAYER 1");
    }, 8000));
    host.send("\x03");
    EXPECT_EQ(host.wait_exit(5000), 130);
    EXPECT_NE(host.output().find("you left, which ends the room you host"), std::string::npos);
    // The one watching hears that the player left, not that the game is over.
    EXPECT_EQ(watcher.wait_exit(5000), 1);
    EXPECT_NE(watcher.output().find(": a player left"), std::string::npos);
}

// With the computer in a --host room, playing again needs only the person: the computer
// takes the other seat, and the host's room is the one played again.
TEST(NetworkTerminal, HostPlaysAgainWithTheComputerInTheOtherSeat) {
    PtyTerminal host(26, 80, tapatan({"--host", "127.0.0.1:0", "--computer", "2", "--level", "perfect", "--seed", "3", "--mute"}));
    ASSERT_TRUE(host.wait_for([&] { return testing_support::title_shown(host); }, 8000));
    host.send("\r");
    ASSERT_TRUE(host.wait_for([&] { return testing_support::row_has(host, 24, "PRESS A NUMBER"); }));
    host.send("\x1b");
    ASSERT_TRUE(host.wait_for([&] { return host.output().find("ARE YOU SURE") != std::string::npos; }));
    host.send("y");
    ASSERT_TRUE(host.wait_for([&] {
        for (int row = 0; row < 25; ++row)
            if (testing_support::row_has(host, row, "vorental@example.org")) return true;
        return false;
    }, 15000));
    host.wait_quiet(300, 15000);  // the credits' end, where a key ends them
    host.send(" ");
    expect_row(host, 7, "Game 1 is over: it was quit, and counts for nobody", "the host");
    expect_row(host, 12, "The computer always plays again", "the host");
    host.send("a");
    expect_row(host, 25, "you play 2, the computer plays 1", "the host");
    ASSERT_TRUE(host.wait_for([&] { return testing_support::title_shown(host); }));
    host.send("\x03");
    EXPECT_EQ(host.wait_exit(5000), 130);
}

// A --host killed and started again on its --state folder hosts the room it kept, under the
// same code, its own client back in its seat at the game as it stood; no second room.
TEST(NetworkTerminal, AHostRestartedOnItsFolderTakesItsKeptRoomBack) {
    StateFolder state;
    const std::vector<std::string> args = {"--host", "127.0.0.1:0", "--state", state.path(), "--computer", "2",
                                           "--level", "perfect", "--seed", "3", "--mute"};
    auto code_shown = [](PtyTerminal& t) {
        std::smatch printed;
        std::string said = t.output();
        return std::regex_search(said, printed, std::regex("--join \\S+/([a-z0-9]{10})")) ? printed[1].str() : std::string();
    };
    auto clubs = [](PtyTerminal& t) {
        int count = 0;
        for (int row : {6, 12, 18}) {
            std::string text = t.row_text(row);
            for (std::size_t at = text.find("\u2663"); at != std::string::npos; at = text.find("\u2663", at + 1)) ++count;
        }
        return count;
    };
    std::string code;
    {
        PtyTerminal host(26, 80, tapatan(args));
        ASSERT_TRUE(host.wait_for([&] { return testing_support::title_shown(host); }, 8000));
        code = code_shown(host);
        ASSERT_FALSE(code.empty()) << host.output();
        host.send("\r");
        ASSERT_TRUE(host.wait_for([&] { return testing_support::row_has(host, 24, "PRESS A NUMBER"); }));
        host.send("5");
        ASSERT_TRUE(host.wait_for([&] { return clubs(host) == 1 && testing_support::row_has(host, 0, "PLAYER 1"); }, 8000));
        host.signal(SIGKILL);
        host.wait_exit(5000);
    }
    PtyTerminal again(26, 80, tapatan(args));
    EXPECT_TRUE(again.wait_for([&] { return !code_shown(again).empty(); }, 8000)) << again.output();
    EXPECT_EQ(code_shown(again), code) << again.output();
    EXPECT_TRUE(again.wait_for([&] { return clubs(again) == 1 && testing_support::row_has(again, 0, "PLAYER 1"); }, 8000))
        << "the game as it stood: " << again.row_text(0);
    again.send("\x03");
    EXPECT_EQ(again.wait_exit(5000), 130);
}

// Hints in a room stand on row 26 of every terminal in it, watchers too, while both seats
// asked for them with --hints; where one did not, on none.
TEST(NetworkTerminal, HintsOnRow26OnlyWhileBothSeatsAsked) {
    for (bool second_asks : {true, false}) {
        SCOPED_TRACE(second_asks ? "both ask" : "player 2 does not ask");
        ServerProcess server;
        PtyTerminal first(26, 80, tapatan({"--join", server.address(), "--hints", "--mute"}));
        std::string code = next_room_opened(server);
        ASSERT_EQ(code.size(), 10u);
        std::vector<std::string> join{"--join", server.address() + "/" + code, "--mute"};
        if (second_asks) join.push_back("--hints");
        PtyTerminal second(26, 80, tapatan(join));
        ASSERT_TRUE(server.wait_for_event("seat 2 joined"));
        PtyTerminal watcher(26, 80, tapatan({"--join", server.address() + "/" + code, "--mute"}));
        ASSERT_TRUE(server.wait_for_event("watcher joined"));
        ASSERT_TRUE(first.wait_for([&] { return testing_support::title_shown(first); }));
        PtyTerminal* everyone[] = {&first, &second, &watcher};
        first.send("\r");
        // The row is cut at 80 columns, after the watcher's notice: the hints' first words.
        for (auto [key, from, hint] : {std::tuple{"5", &first, "player 1 to move: wins in 9"},
                                       std::tuple{"1", &second, "player 2 to move: loses in 8"}}) {
            for (PtyTerminal* t : everyone) {
                if (second_asks) {
                    EXPECT_TRUE(t->wait_for([&] { return testing_support::row_has(*t, 25, hint); })) << t->row_text(25);
                } else {
                    ASSERT_TRUE(t->wait_for([&] { return testing_support::row_has(*t, 24, "PRESS A NUMBER"); }));
                    t->wait_for([] { return false; }, 200);
                    EXPECT_EQ(t->row_text(25).find("to move"), std::string::npos) << t->row_text(25);
                }
            }
            from->send(key);
        }
    }
}

// A server that is not what it says: what it writes into a link, a hint, an end, a close
// reason or a line this client cannot read reaches the terminal escaped or not at all. Each
// case tries to set the terminal's title, clear it or draw in red, with ESC or with C1's
// CSI (as UTF-8 and as the raw byte 0x9B).
TEST(NetworkTerminal, AServersWordsNeverDriveTheTerminal) {
    const std::string welcome = "welcome 1 abcdefghjk seat 1 " + std::string(32, 'a') + "\n";
    const std::string link = "link http://127.0.0.1:1/abcdefghjk 127.0.0.1:1/abcdefghjk\nseats here empty 0\n";
    struct Case {
        std::string what, lines;
        std::string close_reason;  // a close frame after the lines, when not empty
        std::string hostile;       // the bytes that must never reach the terminal as they are
        std::string said;          // what the client says instead
    } cases[] = {
        {"ESC in the link's address", welcome + "link http://h/\x1b]0;PWNED\x07 h:1/abcdefghjk\n", "", "\x1b]0;PWNED",
         "cannot read (a bad link: link http://h/\\x1B]0;PWNED\\x07"},
        {"C1 CSI in the link's join", welcome + "link http://h/ h:1/\xc2\x9b" "31mPWNED\n", "", "\xc2\x9b" "31mPWNED",
         "a bad link: link http://h/ h:1/\\xC2\\x9B31mPWNED"},
        {"raw CSI in the link", welcome + "link http://h/\x9b" "2J h:1\n", "", "\x9b" "2J", "a bad link: link http://h/\\x9B2J"},
        {"C1 CSI in a hint", welcome + link + "hint best \xc2\x9b" "2JPWNED\n", "", "\xc2\x9b" "2JPWNED",
         "a bad hint: hint best \\xC2\\x9B2JPWNED"},
        {"ESC in the end's reason", welcome + link + "end \x1b[2JPWNED\n", "", "\x1b[2JPWNED", "a bad end: end \\x1B[2JPWNED"},
        {"ESC in a line it cannot read", welcome + link + "seats \x1b[31mPWNED\n", "", "\x1b[31mPWNED",
         "bad seats: seats \\x1B[31mPWNED"},
        {"ESC in the close reason", welcome + link, "\x1b]0;PWNED\x07\x1b[31mPWNED", "\x1b]0;PWNED",
         "the server closed the connection: \\x1B]0;PWNED\\x07\\x1B[31mPWNED"},
        {"raw CSI in the close reason", welcome + link, "\x9b" "31mPWNED", "\x9b" "31mPWNED",
         "the server closed the connection: \\x9B31mPWNED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRoomServer server([&](FakeRoomServer::Connection& connection) {
            connection.text(c.lines);
            if (!c.close_reason.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the game has taken the terminal
                connection.close(4000, c.close_reason);
            }
            connection.wait_for_client_to_go(5000);
        });
        PtyTerminal t(26, 80, tapatan({"--join", server.address(), "--mute"}));
        EXPECT_EQ(t.wait_exit(8000), 1);
        t.settle(100);
        EXPECT_EQ(t.output().find(c.hostile), std::string::npos) << t.output();
        EXPECT_NE(t.output().find(c.said), std::string::npos) << t.output();
    }
}

// A connection that drops is taken back by itself, and the words say so in a plain sentence:
// no "..." for a screen reader to read out as dots.
TEST(NetworkText, ADroppedConnectionIsSaidPlainly) {
    std::atomic<int> connections{0};
    FakeRoomServer server([&](FakeRoomServer::Connection& connection) {
        // "HI" on the top row, so the room has a screen to tell.
        connection.text("welcome 1 abcdefghjk seat 1 " + std::string(32, 'a') +
                        "\nlink http://h:1/abcdefghjk h:1/abcdefghjk\nseats here empty 0\nframe 0\nfull\ncells 0 0 48074907\n");
        // The first connection ends without a close, as a network that went away does.
        if (connections++ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        else connection.wait_for_client_to_go(8000);
    });
    PtyTerminal t(20, 60, tapatan({"--text", "--join", server.address(), "--mute"}), {"TERM=dumb"});
    EXPECT_TRUE(t.wait_for([&] { return connections.load() >= 2; }, 8000)) << t.output();
    t.settle(500);
    EXPECT_NE(t.output().find("The connection dropped; taking seat 1 back."), std::string::npos) << t.output();
    EXPECT_EQ(t.output().find("..."), std::string::npos) << t.output();
    t.send("\x03");
    EXPECT_EQ(t.wait_exit(5000), 130);
}

// A message that never ends (continuation frames without a last one) is refused once it
// passes the bound, as the server refuses a client's: the client leaves rather than grow.
TEST(NetworkTerminal, AMessageThatNeverEndsIsRefused) {
    const std::size_t kGiveUpAt = 256u << 20;
    std::atomic<std::size_t> sent{0};
    FakeRoomServer server([&](FakeRoomServer::Connection& connection) {
        connection.text("welcome 1 abcdefghjk seat 1 " + std::string(32, 'a') +
                        "\nlink http://h:1/abcdefghjk h:1/abcdefghjk\nseats here empty 0\n");
        const std::string chunk(64 * 1024, 'x');
        bool going = connection.frame(0x1, false, chunk);
        while (going && sent < kGiveUpAt) {
            going = connection.frame(0x0, false, chunk);
            sent += chunk.size();
        }
        connection.wait_for_client_to_go(5000);
    });
    PtyTerminal t(25, 80, tapatan({"--join", server.address(), "--mute"}));
    EXPECT_EQ(t.wait_exit(20000), 1);
    EXPECT_LT(sent.load(), kGiveUpAt);
    EXPECT_TRUE(t.wait_for([&] { return t.output().find("a message over 256 KiB") != std::string::npos; }, 2000)) << t.output();
    EXPECT_GT(sent.load(), 256u << 10);
}

// An IPv6 address is bracketed wherever a link or a join argument is printed: this client
// names the server so in its Host header, which the server's links are made from.
TEST(NetworkTerminal, AnIPv6AddressIsBracketedInEveryLinePrinted) {
    PtyTerminal host(26, 80, tapatan({"--host", "[::1]:0", "--page", TAPATAN_SOURCE_DIR "/hosts/web/page", "--mute"}));
    // A line printed whole: the terminal may be read between two writes of it.
    auto said_whole = [](const PtyTerminal& t, const char* start) {
        const std::string out = t.output();
        auto at = out.find(start);
        return at != std::string::npos && out.find('\n', at) != std::string::npos;
    };
    bool started = host.wait_for([&] {
        return said_whole(host, "a friend joins with") || host.output().find("cannot listen") != std::string::npos;
    }, 8000);
    if (host.output().find("cannot listen") != std::string::npos) GTEST_SKIP() << "no IPv6 loopback here";
    ASSERT_TRUE(started) << host.output();
    std::smatch printed;
    std::string out = host.output();
    ASSERT_TRUE(std::regex_search(out, printed, std::regex("a friend joins with tapatan --join (\\S+) or at (\\S+)"))) << out;
    EXPECT_TRUE(printed[2].str().starts_with("http://[::1]:")) << printed[2];
    EXPECT_TRUE(printed[1].str().starts_with("[::1]:")) << printed[1];
    // The friend's rejoin line (a host's room ends with it, and offers no rejoin).
    PtyTerminal friend_(26, 80, tapatan({"--join", printed[1], "--mute"}));
    EXPECT_TRUE(friend_.wait_for([&] { return said_whole(friend_, "rejoin with"); }, 8000)) << friend_.output();
    EXPECT_NE(friend_.output().find("rejoin with --join [::1]:"), std::string::npos) << friend_.output();
    friend_.send("\x03");
    EXPECT_EQ(friend_.wait_exit(5000), 130);
    // Leaves from the game's own screen, as a player does: the terminal is the game's by then.
    ASSERT_TRUE(host.wait_for([&] { return testing_support::title_shown(host); }, 8000));
    host.send("\x03");
    EXPECT_EQ(host.wait_exit(5000), 130);
}

// Where the game cannot be shown (a terminal that cannot draw it, a window with no display),
// neither --host nor a --join that opens a room opens one or names it: a friend sent to it
// would wait for a player who is gone.
TEST(NetworkTerminal, AFrontEndThatCannotShowTheGameOpensNoRoom) {
    ServerProcess server;
    const std::vector<std::string> no_display = {"DISPLAY=", "WAYLAND_DISPLAY="};
    struct Case {
        std::vector<std::string> args, env;
        std::string said;
    } cases[] = {
        {{"--host", "127.0.0.1:0"}, {"TERM=dumb"}, "has no cursor addressing"},
        {{"--join", server.address()}, {"TERM=dumb"}, "has no cursor addressing"},
        {{"--host", "127.0.0.1:0", "--window"}, no_display, "no display"},
        {{"--join", server.address(), "--window"}, no_display, "no display"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--mute");
        PtyTerminal player(25, 80, tapatan(args), c.env);
        EXPECT_EQ(player.wait_exit(5000), 2) << args[0] << " " << args.back();
        EXPECT_NE(player.output().find(c.said), std::string::npos) << player.output();
        EXPECT_EQ(player.output().find("room "), std::string::npos) << player.output();
    }
    EXPECT_FALSE(server.wait_for_event(" open ", 300)) << "a room opened";
}

// A terminal of 25 rows has no strip for the friend's link: the lines that say it stay
// until whoever opened the room (--host, or --join without a code) presses a key, which the
// game does not see; at 26 rows the game starts at once.
TEST(NetworkTerminal, AnOpenerWithoutARowForTheStripReadsTheLinkFirst) {
    ServerProcess server;
    for (const std::vector<std::string>& way : {std::vector<std::string>{"--host", "127.0.0.1:0"},
                                                std::vector<std::string>{"--join", server.address()}}) {
        PtyTerminal opener(25, 80, tapatan({way[0], way[1], "--mute"}));
        ASSERT_TRUE(opener.wait_for([&] { return opener.output().find("press a key to start") != std::string::npos; }, 8000))
            << way[0] << ": " << opener.output();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(testing_support::title_shown(opener)) << way[0];
        std::string screen;
        for (int row = 0; row < 25; ++row) screen += opener.row_text(row) + "\n";
        EXPECT_NE(screen.find("a friend joins with tapatan --join 127.0.0.1:"), std::string::npos) << screen;
        opener.send("x");
        ASSERT_TRUE(opener.wait_for([&] { return testing_support::title_shown(opener); }, 5000)) << opener.row_text(3);
        opener.send("\x03");
        EXPECT_EQ(opener.wait_exit(5000), 130) << way[0];
    }
}

// One row of strip (80 by 26) keeps the --join argument whole: it comes first.
TEST(NetworkTerminal, AOneRowStripKeepsTheJoinArgumentWhole) {
    PtyTerminal host(26, 80, tapatan({"--host", "127.0.0.1:0", "--mute"}));
    ASSERT_TRUE(host.wait_for([&] { return testing_support::title_shown(host); }, 8000));
    std::smatch printed;
    std::string out = host.output();
    ASSERT_TRUE(std::regex_search(out, printed, std::regex("--join (127\\.0\\.0\\.1:[0-9]+/[a-z0-9]{10})"))) << out;
    const std::string join = printed[1];
    EXPECT_TRUE(host.wait_for([&] { return testing_support::row_has(host, 25, "Player 2 joins with tapatan --join " + join + " "); }))
        << host.row_text(25);
    host.send("\x03");
    EXPECT_EQ(host.wait_exit(5000), 130);
}

// A friend's link that does not fit on row 26 wraps onto the rows below where the terminal
// has them, and says that only this machine can open a loopback link.
TEST(NetworkTerminal, TheFriendsLinkWrapsAndSaysWhoCanOpenIt) {
    ServerProcess server;
    PtyTerminal first(27, 80, tapatan({"--join", server.address(), "--mute"}));
    std::string code = next_room_opened(server);
    ASSERT_EQ(code.size(), 10u);
    const std::string join = server.address() + "/" + code;
    auto strip = [&] {
        std::string rows = first.row_text(25);
        rows.erase(rows.find_last_not_of(' ') + 1);
        return rows + " " + first.row_text(26);
    };
    EXPECT_TRUE(first.wait_for([&] { return strip().find("only this machine can open it") != std::string::npos; })) << strip();
    EXPECT_NE(strip().find("http://" + join + " "), std::string::npos) << strip();
    EXPECT_NE(strip().find("--join " + join), std::string::npos) << strip();
    // Before the game took the terminal, the line printed said how to open it to others.
    EXPECT_NE(first.output().find("only this machine can open it: a friend on another uses this machine's address"), std::string::npos);
    first.send("\x03");
    EXPECT_EQ(first.wait_exit(5000), 130);
}

}  // namespace

namespace {

// --help's every option is in the README's Options block too, the network's among them,
// and each usage line says what it takes once.
TEST(NetworkCommandLine, HelpAndTheReadmeNameEveryOption) {
    auto help = testing_support::run_tapatan("--help");
    ASSERT_EQ(help.status, 0);
    std::ifstream file(TAPATAN_SOURCE_DIR "/README.md");
    std::stringstream readme;
    readme << file.rdbuf();
    const std::string text = readme.str();
    std::size_t block = text.find("### Options\n\n```\n");
    ASSERT_NE(block, std::string::npos);
    const std::string options = text.substr(block, text.find("\n```\n", block + 20) - block);
    std::istringstream lines(help.out);
    std::string line, before;
    int listed = 0;
    while (std::getline(lines, line)) {
        std::smatch option;
        if (std::regex_search(line, option, std::regex("^  (--[a-z-]+)"))) {
            ++listed;
            EXPECT_NE(options.find(option[1].str()), std::string::npos) << option[1] << " is not in the README's Options";
        }
        if (std::regex_match(line, std::regex(" +\\[--computer 1\\|2 \\.\\.\\.\\]"))) {
            EXPECT_EQ(before.find("[--computer 1|2"), std::string::npos) << "twice:\n" << before << "\n" << line;
        }
        before = line;
    }
    EXPECT_GE(listed, 30);
}

TEST(NetworkCommandLine, MistakesAndRefusalsAreSaid) {
    ServerProcess server;
    struct Case {
        std::string args;
        int status;
        std::string said;
    } cases[] = {
        {"--join :80", 2, "give the server as HOST[:PORT]"},
        {"--join ::1:80", 2, "give an IPv6 address in brackets"},
        {"--join h:80/BAD", 2, "is not a room code"},
        {"--serve 99999", 2, "is not a port"},
        {"--serve 0 --window", 2, "--serve shows nothing"},
        {"--serve 0 --hints", 2, "--serve shows nothing"},
        {"--join h:1 --origin x", 2, "are the server's"},
        {"--join h:1 --threads 2", 2, "are the server's"},
        {"--serve 0 --threads 0", 2, "--threads"},
        {"--join h:1/abcdefghjk --rejoin 3:x", 2, "--rejoin takes SEAT:SECRET"},
        {"--join h:1/abcdefghjk --computer 2", 2, "--computer opens a room of its own"},
        {"--serve 0 --cert a", 2, "--cert and --key go together"},
        {"--serve 0 --state none --keep-games 3", 2, "--keep-games needs a --state folder"},
        {"--join h:1 --state /tmp/x", 2, "--state and --join cannot go together"},
        // Each pair that cannot work together, named.
        {"--analyse x --join h:1", 2, "--analyse and --join cannot go together"},
        {"--script x --host 0", 2, "--script and --host cannot go together"},
        {"--chart c --analyse x --serve 0", 2, "--analyse and --serve cannot go together"},
        {"--record r --serve 0", 2, "--record and --serve cannot go together"},
        {"--text --serve 0", 2, "--text and --serve cannot go together"},
        {"--host 0 --join h:1", 2, "--host and --join cannot go together"},
        {"--analyse x --text", 2, "--analyse and --text cannot go together"},
        {"--rejoin 1:x --host 0", 2, "--rejoin and --host cannot go together"},
        // Ranges, named where a value falls outside them.
        {"--serve 0 --max-backlog 8", 2, "--max-backlog takes a number of kilobytes from 16 to 1048576, not '8'"},
        {"--serve 0 --room-timeout 0", 2, "--room-timeout takes a number of seconds from 1 to 86400, not '0'"},
        // What the person typed, shown escaped: nothing of it drives the terminal.
        {"--join \"$(printf 'h\033[31m:1')\"", 2, "\\x1B[31m"},
        {"--join \"h:1/$(printf '\033]0;x\007')\"", 2, "\\x1B]0;x\\x07"},
        {"--serve \"$(printf '1\2337')\"", 2, "\\x9B"},
        // A terminal that cannot show the game, refused before a room opens or a code is said.
        {"--host 127.0.0.1:0", 2, "standard input and output must be a terminal (use --text to run without one)"},
        // A page folder that serves no page, refused before anything is served.
        {"--serve 127.0.0.1:0 --state none --page /no/such/folder", 2, "--page /no/such/folder: no such folder"},
        {"--host 127.0.0.1:0 --text --page " TAPATAN_SOURCE_DIR "/docs", 2, "/docs: the folder has no index.html"},
        // A recording that cannot be written, refused before a room opens, as alone.
        {"--text --join " + server.address() + " --record /no/such/folder/room.keys", 2,
         "cannot write recording /no/such/folder/room.keys: No such file or directory"},
        {"--text --host 127.0.0.1:0 --record /no/such/folder/room.keys", 2, "cannot write recording"},
        {"--join " + server.address(), 2, "standard input and output must be a terminal (use --text to run without one)"},
        // Refused by the server: the reason it closed with.
        {"--text --join " + server.address() + "/abcdefghjk", 1, "no such room"},
        // The port the test server holds is taken.
        {"--serve " + server.address(), 1, "cannot listen on 127.0.0.1:" + std::to_string(server.port())},
    };
    for (const Case& c : cases) {
        // Bounded: a server that should have refused would serve on.
        auto run = testing_support::run_binary("/usr/bin/timeout", "20 '" TAPATAN_BINARY "' " + c.args + " </dev/null");
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.args << ": " << run.err;
        EXPECT_EQ(run.out.find("room "), std::string::npos) << c.args << ": " << run.out;
        for (unsigned char byte : run.err) EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F)) << c.args << ": " << run.err;
    }
}

}  // namespace

namespace {

// --text in a room, in terminals terminfo does not know: each player and a watcher hear the
// game from the screen the room sends, the friend's moves as the friend's, and the room's
// news, every byte as it comes.
TEST(NetworkText, TwoPlayersAndAWatcherHearTheGameInWords) {
    ServerProcess server;
    const std::vector<std::string> dumb{"TERM=dumb"};
    const std::string intro =
        "tapatan in words. Ctrl+L reads the whole screen; F2 the board, F3 whose symbols stand where, F4 where the "
        "selected symbol can slide, F7 the last move, F8 the moves so far, F9 the last sentence again.";
    const std::string title = "Title screen. F1 opens the help page; any other key starts the game.";
    struct Heard {
        std::unique_ptr<PtyTerminal> t;
        std::vector<std::string> lines;
    };
    Heard first, second, watcher;
    // Waits until `who` has said all it should so far, and compares every byte.
    auto expect_heard = [](Heard& who, const std::string& name, bool ended = false) {
        std::string expected;
        for (const std::string& line : who.lines) expected += (expected.empty() ? "" : "\r\n") + line;
        if (ended) expected += "\r\n";
        who.t->wait_for([&] { return who.t->output().size() >= expected.size(); }, 8000);
        who.t->wait_quiet(150);
        EXPECT_EQ(who.t->output(), expected) << name;
    };
    auto secret_of = [](const PtyTerminal& t) {
        std::smatch match;
        std::string said = t.output();
        return std::regex_search(said, match, std::regex("--rejoin ([12]:[0-9a-f]{32})")) ? std::string(match[1]) : "";
    };

    first.t = std::make_unique<PtyTerminal>(20, 60, tapatan({"--text", "--join", server.address(), "--mute"}), dumb);
    auto opened = server.wait_for_event(" open ");
    ASSERT_TRUE(opened);
    const std::string code = room_code(*opened), room = server.address() + "/" + code;
    ASSERT_TRUE(first.t->wait_for([&] { return !secret_of(*first.t).empty(); }));
    const std::string rejoin = "tapatan: you play 1; if the connection drops, rejoin with --join " + room + " --rejoin ";
    // A server on 127.0.0.1: its link says only this machine can open it.
    first.lines = {"room " + code + ": a friend joins with tapatan --join " + room + " or at http://" + room,
                   "room " + code + ": only this machine can open it: a friend on another uses this machine's address "
                   "on their network instead, which the server must listen on (0.0.0.0:PORT for every network)",
                   rejoin + secret_of(*first.t), intro, title,
                   "Player 2 joins with tapatan --join " + room + " or at http://" + room + " (only this machine can open it)."};
    expect_heard(first, "player 1 alone");

    second.t = std::make_unique<PtyTerminal>(20, 60, tapatan({"--text", "--join", room, "--mute"}), dumb);
    ASSERT_TRUE(second.t->wait_for([&] { return !secret_of(*second.t).empty(); }));
    std::string second_rejoin = "tapatan: you play 2; if the connection drops, rejoin with --join " + room + " --rejoin ";
    second.lines = {second_rejoin + secret_of(*second.t), intro, title, "Room " + code + ": you play 2."};
    first.lines.insert(first.lines.end(), {"Your friend joined as player 2.", "Room " + code + ": you play 1."});
    expect_heard(second, "player 2 joins");
    expect_heard(first, "player 1 hears it");

    watcher.t = std::make_unique<PtyTerminal>(20, 60, tapatan({"--text", "--join", room, "--mute"}), dumb);
    // A watcher's keys go nowhere: the words offer it none, here and below.
    watcher.lines = {intro, "Title screen. A player's key starts the game.", "Watching room " + code + ": both players are here."};
    first.lines.push_back("Room " + code + ": you play 1 (1 watching).");
    second.lines.push_back("Room " + code + ": you play 2 (1 watching).");
    for (auto [who, name] : {std::pair{&first, "player 1"}, {&second, "player 2"}, {&watcher, "the watcher"}})
        expect_heard(*who, std::string(name) + " when the watcher came");

    // Who types what, and what each then hears: player 1, player 2, the watcher.
    struct Step {
        Heard* by;
        const char* bytes;
        std::vector<std::string> first, second, watcher;
    } steps[] = {
        {&second, "\r", {"The game begins. Player 1, place a symbol."}, {"The game begins. Player 1, place a symbol."},
         {"The game begins. Player 1, place a symbol."}},
        {&first, "5", {"Player 1 placed on 5. Player 2, place a symbol."}, {"Your friend placed on 5. Player 2, place a symbol."},
         {"Player 1 placed on 5. Player 2, place a symbol."}},
        // Only the one who typed the refused key hears why.
        {&second, "5", {"Invalid position. Press a key."}, {"Invalid position: cell 5 is taken. Press a key."},
         {"Invalid position. Press a key."}},
        {&second, " ", {"Player 2, place a symbol."}, {"Player 2, place a symbol."}, {"Player 2, place a symbol."}},
        {&second, "1", {"Your friend placed on 1. Player 1, place a symbol."}, {"Player 2 placed on 1. Player 1, place a symbol."},
         {"Player 2 placed on 1. Player 1, place a symbol."}},
        {&first, "\x1b[18~", {"The last move: your friend placed on 1."}, {}, {}},
        {&watcher, "\x1b[19~", {}, {}, {"Moves so far: 1. Player 1: 5. 2. Player 2: 1."}},
        {&watcher, "9", {}, {}, {}},  // a watcher's keys go nowhere
        {&watcher, "\x0c", {}, {},
         {"Player 1, place a symbol.",
          "Board: 1 player 2, 2 empty, 3 empty, 4 empty, 5 player 1, 6 empty, 7 empty, 8 empty, 9 empty."}},
    };
    for (const Step& step : steps) {
        step.by->t->send(step.bytes);
        first.lines.insert(first.lines.end(), step.first.begin(), step.first.end());
        second.lines.insert(second.lines.end(), step.second.begin(), step.second.end());
        watcher.lines.insert(watcher.lines.end(), step.watcher.begin(), step.watcher.end());
        std::string after = "after " + testing::PrintToString(std::string(step.bytes));
        expect_heard(first, "player 1 " + after);
        expect_heard(second, "player 2 " + after);
        expect_heard(watcher, "the watcher " + after);
        if (HasFailure()) return;
    }

    // Player 2 leaves and comes back.
    const std::string secret = secret_of(*second.t);
    second.t->send("\x03");
    EXPECT_EQ(second.t->wait_exit(5000), 130);
    // Leaving is said, with the way back to the seat held now.
    second.lines.insert(second.lines.end(), {"You left the room.", "tapatan: rejoin with --join " + room + " --rejoin " + secret});
    expect_heard(second, "player 2 left", true);
    first.lines.insert(first.lines.end(), {"Your friend left; the seat waits for them to come back.",
                                           "Player 2 dropped out; waiting for them to rejoin (1 watching)."});
    // The watcher's notice says who is away, and then that both are back.
    watcher.lines.insert(watcher.lines.end(), {"Player 2 left; the seat waits for them to come back.",
                                               "Watching room " + code + ": player 1 is here, player 2 dropped out."});
    expect_heard(first, "player 1 when player 2 left");
    expect_heard(watcher, "the watcher when player 2 left");
    second.t = std::make_unique<PtyTerminal>(20, 60, tapatan({"--text", "--join", room, "--rejoin", secret, "--mute"}), dumb);
    second.lines = {second_rejoin + secret, intro, "Player 1, place a symbol.", "Room " + code + ": you play 2 (1 watching)."};
    first.lines.insert(first.lines.end(), {"Your friend came back.", "Room " + code + ": you play 1 (1 watching)."});
    watcher.lines.insert(watcher.lines.end(), {"Player 2 came back.", "Watching room " + code + ": both players are here."});
    expect_heard(second, "player 2 back");
    expect_heard(first, "player 1 when player 2 came back");
    expect_heard(watcher, "the watcher when player 2 came back");
    // Back in the middle of the game: the moves before are not known by order.
    second.t->send("\x1b[19~");
    second.lines.push_back("Before you came in: your friend placed on 5, you on 1, in an order not known. Since then: no move.");
    expect_heard(second, "player 2 asks the moves");
    second.t->send("\x1b[18~");
    second.lines.push_back("No move since you came in.");
    expect_heard(second, "player 2 asks the last move");

    // Player 1 quits: the curtain, the credits a line at a time, and the room's end.
    first.t->send("\x1b");
    for (Heard* who : {&first, &second, &watcher}) who->lines.push_back("Are you sure to exit? Y quits, any other key goes back.");
    expect_heard(first, "player 1 asked to quit");
    first.t->send("y");
    for (Heard* who : {&first, &second, &watcher}) {
        const char* end = who == &watcher ? "A player's key ends the credits." : "Press a key to finish.";
        who->lines.insert(who->lines.end(), {"The closing credits.", "THANG YOU FOR INTERESTING THIS PROGRAM.",
                                             "THIS PROGRAM IS DEVELOPED BY VORENTAL.",
                                             "YOUR SUGGESSIONS AND COMMENTS FEEL FREE CONTACT ME AT.",
                                             std::string("vorental@example.org. ") + end});
        who->t->wait_for([&] { return who->t->output().ends_with(end); }, 20000);
    }
    second.t->wait_quiet(300, 15000);  // the credits' end, where a key ends them
    second.t->send(" ");
    // The room waits for another game; player 2 leaves instead, which ends it.
    const std::string quit = "Game 1 is over: it was quit, and counts for nobody. Score: ";
    const std::string offer = "The room waits 120 seconds for another game, the seats swapped: ";
    first.lines.push_back(quit + "you 0, your friend 0. " + offer + "press A to play again, as player 2 with the club; Esc leaves the room.");
    second.lines.push_back(quit + "you 0, your friend 0. " + offer + "press A to play again, as player 1 with the face; Esc leaves the room.");
    watcher.lines.push_back(quit + "player 1 0, player 2 0. " + offer + "the players choose.");
    for (auto [who, name] : {std::pair{&first, "player 1"}, {&second, "player 2"}, {&watcher, "the watcher"}})
        expect_heard(*who, std::string(name) + " at the game's end");
    second.t->send("\x1b");
    second.lines.push_back("You left the room.");
    first.lines.push_back("The room has closed: your friend left instead of playing again.");
    watcher.lines.push_back("The room has closed: a player left instead of playing again.");
    for (auto [who, name] : {std::pair{&first, "player 1"}, {&second, "player 2"}, {&watcher, "the watcher"}}) {
        EXPECT_EQ(who->t->wait_exit(5000), 0) << name;
        expect_heard(*who, std::string(name) + " at the end", true);
    }
}

}  // namespace

namespace {

// --text --host with the computer: its moves are the computer's, told once each.
TEST(NetworkText, HostWithTheComputerInWords) {
    PtyTerminal host(20, 60, tapatan({"--text", "--host", "127.0.0.1:0", "--state", "none", "--computer", "2", "--level", "perfect", "--seed", "1", "--mute"}),
                     {"TERM=dumb"});
    ASSERT_TRUE(host.wait_for([&] { return host.output().find("Title screen.") != std::string::npos; }, 8000)) << host.output();
    // The room lives in this process: a rejoin from another could never take the seat back.
    EXPECT_NE(host.output().find("tapatan: you play 1\r\n"), std::string::npos) << host.output();
    EXPECT_EQ(host.output().find("rejoin"), std::string::npos) << host.output();
    host.send("\r");
    ASSERT_TRUE(host.wait_for([&] { return host.output().find("Player 1, place a symbol.") != std::string::npos; }));
    host.send("5");
    EXPECT_TRUE(host.wait_for([&] { return host.output().find("The computer placed on 1. Player 1, place a symbol.") != std::string::npos; }, 8000))
        << host.output();
    // Playing again needs only the person; the computer takes the other seat, and its moves
    // are still the computer's.
    for (auto [key, said] : std::initializer_list<std::pair<const char*, const char*>>{
             {"\x1b", "Are you sure to exit?"},
             {"y", "Press a key to finish."},
             {" ", "Game 1 is over: it was quit, and counts for nobody. Score: you 0, the computer 0. The room waits 120 "
                   "seconds for another game, the seats swapped; the computer always plays again: press A to play "
                   "again, as player 2 with the club; Esc leaves the room."},
             {"a", "Game 2 begins: you now play 2, the club; the computer plays 1, the face."},
             {"\r", "The game begins. Player 1, place a symbol.\r\nThe computer placed on "}}) {
        if (std::string_view(key) == " ") host.wait_quiet(300, 15000);  // the credits' end, where a key ends them
        host.send(key);
        EXPECT_TRUE(host.wait_for([&] { return host.output().find(said) != std::string::npos; }, 20000))
            << testing::PrintToString(std::string(key)) << ": " << host.output();
    }
    host.send("\x03");
    EXPECT_EQ(host.wait_exit(5000), 130);
}

}  // namespace

namespace {

bool hears(PtyTerminal& t, const std::string& line) {
    return t.wait_for([&] { return t.output().find(line) != std::string::npos; }, 8000);
}

// Two --text clients in a room of a server of their own, both with `extra` options, once
// player 1 knows player 2 is in; both leave with Ctrl+C at the end.
struct TwoInWords {
    explicit TwoInWords(const std::vector<std::string>& extra) {
        std::vector<std::string> args{"--text", "--mute", "--join", server.address()};
        args.insert(args.end(), extra.begin(), extra.end());
        first = std::make_unique<PtyTerminal>(20, 60, tapatan(args), std::vector<std::string>{"TERM=dumb"});
        auto opened = server.wait_for_event(" open ");
        if (!opened) return;
        args[3] += "/" + room_code(*opened);
        second = std::make_unique<PtyTerminal>(20, 60, tapatan(args), std::vector<std::string>{"TERM=dumb"});
        joined = server.wait_for_event("seat 2 joined") && hears(*first, "you play 1.");
    }
    ~TwoInWords() {
        for (PtyTerminal* t : {first.get(), second.get()}) {
            if (!t) continue;
            t->send("\x03");
            EXPECT_EQ(t->wait_exit(5000), 130);
        }
    }
    ServerProcess server;
    std::unique_ptr<PtyTerminal> first, second;
    bool joined = false;
};

// Input at its end in a room (nothing piped in, or keys piped in and then nothing) is the
// person leaving: the room's answer to the last keys is heard, then the words say so and the
// client ends as a hang-up, its seat kept for a rejoin.
TEST(NetworkText, InputAtItsEndLeavesTheRoom) {
    ServerProcess server;
    struct Case {
        const char* keys;
        const char* last_heard;
    } cases[] = {
        {"", "(only this machine can open it)."},
        {"\r5", "Player 1 placed on 5. Player 2, place a symbol."},
    };
    for (const Case& c : cases) {
        auto run = testing_support::run_binary("/usr/bin/timeout", "20 '" TAPATAN_BINARY "' --text --mute --join " +
                                                                       server.address(), c.keys);
        EXPECT_EQ(run.status, 129) << run.out;
        EXPECT_TRUE(run.out.ends_with(std::string(c.last_heard) + "\nYour input has ended: you left the room.\n"))
            << run.out;
        EXPECT_TRUE(server.wait_for_event("seat 1 left")) << testing::PrintToString(std::string(c.keys));
    }
}

// Ctrl+C read as a key (standard input a pipe, where no terminal turns it into a signal)
// leaves the room as the terminal's interrupt does: said, with the way back, and status 130.
TEST(NetworkText, CtrlCPipedInLeavesTheRoomAsAnInterrupt) {
    ServerProcess server;
    auto run = testing_support::run_binary("/usr/bin/timeout", "20 '" TAPATAN_BINARY "' --text --mute --join " +
                                                                   server.address(), "\x03");
    EXPECT_EQ(run.status, 130) << run.out;
    EXPECT_TRUE(run.out.ends_with("\nYou left the room.\n")) << run.out;
    EXPECT_NE(run.err.find("tapatan: rejoin with --join " + server.address() + "/"), std::string::npos) << run.err;
    EXPECT_TRUE(server.wait_for_event("seat 1 left"));
}

// --cell-moves in a room: the Tabs and the arrow go to the room as the player's keys; a
// digit out of turn is refused at home and never sent.
TEST(NetworkText, MovesByCellNumbersInARoom) {
    TwoInWords room({"--cell-moves"});
    ASSERT_TRUE(room.joined);
    PtyTerminal &first = *room.first, &second = *room.second;
    first.send("\r");
    ASSERT_TRUE(hears(second, "The game begins."));
    const char* keys[] = {"1", "2", "6", "4", "8", "9"};
    for (int i = 0; i < 6; ++i) {
        PtyTerminal* t = i % 2 ? &second : &first;
        t->send(keys[i]);
        ASSERT_TRUE(hears(*t, " placed on " + std::string(keys[i]) + ".")) << t->output();
    }
    ASSERT_TRUE(hears(second, "Player 1, move a symbol. Selected: 1."));
    second.send("4");
    EXPECT_TRUE(hears(second, "It is your friend's turn.")) << second.output();
    first.send("6");
    EXPECT_TRUE(hears(first, "6 chosen: type 3 or 5 to slide it there.")) << first.output();
    first.send("\x1bOS");  // F4: the cell typed, not the game's selection
    EXPECT_TRUE(hears(first, "6 chosen: type 3 or 5 to slide it there.\r\n6 chosen: type 3 or 5 to slide it there."))
        << first.output();
    first.send("5");
    EXPECT_TRUE(hears(first, "Player 1 moved from 6 to 5. Player 2, move a symbol. Selected: 2."));
    EXPECT_TRUE(hears(second, "Your friend moved from 6 to 5. Player 2, move a symbol. Selected: 2.")) << second.output();
    second.send("\x1b[19~");
    EXPECT_TRUE(hears(second, "7. Your friend: 6\u21925.")) << second.output();
}

// The room's hints, asked for by both seats, are said after the move they follow and
// name the keys, read from this client's own screen.
TEST(NetworkText, TheRoomsHintsNameTheKeys) {
    TwoInWords room({"--hints"});
    ASSERT_TRUE(room.joined);
    room.first->send("\r");
    EXPECT_TRUE(hears(*room.first, "The game begins. Player 1, place a symbol.\r\nPlayer 1 to move: wins in 9, best 5, press 5."))
        << room.first->output();
    room.first->send("5");
    EXPECT_TRUE(hears(*room.second, "Your friend placed on 5. Player 2, place a symbol.\r\nPlayer 2 to move: loses in 8, best 1, press 1."))
        << room.second->output();
}

// The wait for another game leaves this client's screen blank in words: Ctrl+L says the
// room's last sentence again (the result, the score and the offer), as F9 does.
TEST(NetworkText, CtrlLAtThePlayAgainWaitSaysTheOfferAgain) {
    TwoInWords room({});
    ASSERT_TRUE(room.joined);
    PtyTerminal& first = *room.first;
    for (const char* key : {"\r", "\x1b", "y"}) first.send(key), first.wait_quiet(200, 5000);
    ASSERT_TRUE(first.wait_for([&] { return first.output().ends_with("Press a key to finish."); }, 20000)) << first.output();
    first.wait_quiet(300, 15000);  // the credits' end, where a key ends them
    first.send(" ");
    const std::string offer = "Game 1 is over: it was quit, and counts for nobody.";
    ASSERT_TRUE(hears(first, "Esc leaves the room."));
    for (const char* key : {"\x0c", "\x1b[20~"}) {
        first.send(key);
        EXPECT_TRUE(hears(first, "Esc leaves the room.\r\n" + offer)) << testing::PrintToString(std::string(key)) << first.output();
        first.wait_quiet(200, 5000);
    }
    // Leaving at the wait ends the room for both.
    first.send("\x1b");
    for (auto* t : {&room.first, &room.second}) {
        EXPECT_EQ((*t)->wait_exit(5000), 0);
        t->reset();  // ended already: nothing left to stop
    }
}

// A blind player plays again: --text against a terminal, two games in one room, the second
// won by walkover. The words say each game's result and score, the offer and its key, who
// asked, the next game's seat and symbol (and the friend's moves as the friend's), the
// walkover to claim; in order, once each.
TEST(NetworkText, TwoGamesInOneRoomAgainstATerminal) {
    ServerProcess server({"--away-limit", "1"});
    PtyTerminal ann(20, 60, tapatan({"--text", "--join", server.address(), "--mute"}), {"TERM=dumb"});
    auto opened = server.wait_for_event(" open ");
    ASSERT_TRUE(opened);
    PtyTerminal bob(26, 80, tapatan({"--join", server.address() + "/" + room_code(*opened), "--mute"}));
    ASSERT_TRUE(server.wait_for_event("seat 2 joined"));
    // Each key once what it answers has been said to Ann, later than all said before.
    std::size_t heard_to = 0;
    auto then = [&](PtyTerminal* by, const char* key, const std::string& ann_hears) {
        if (by) by->send(key);
        bool said = ann.wait_for([&] { return ann.output().find(ann_hears, heard_to) != std::string::npos; }, 20000);
        ASSERT_TRUE(said) << "after " << testing::PrintToString(std::string(by ? key : "")) << ": " << ann_hears
                          << "\n" << ann.output().substr(heard_to);
        heard_to = ann.output().find(ann_hears, heard_to) + ann_hears.size();
    };
    // Game 1: Ann plays 1 and wins in the placement; then the credits.
    for (auto [by, key, said] : std::initializer_list<std::tuple<PtyTerminal*, const char*, const char*>>{
             {nullptr, "", "you play 1."}, {&ann, "\r", "The game begins."}, {&ann, "1", " placed on 1."},
             {&bob, "4", " placed on 4."}, {&ann, "2", " placed on 2."}, {&bob, "5", " placed on 5."},
             {&ann, "3", "Player 1 wins: 1, 2, 3."}, {&bob, "\r", "Press a key to finish."}})
        then(by, key, said);
    bob.wait_quiet(300, 15000);  // the credits' end, where a key ends them
    then(&bob, " ", "The room waits");
    expect_row(bob, 15, "A: play again", "bob");
    then(&bob, "a", "Your friend asked for another game");
    then(&ann, "a", "Game 2 begins");
    // Game 2: Bob plays 1, moves, and walks away; past the limit Ann claims the game.
    then(nullptr, "", "you play 2.");
    // Bob's own end screen gives way to the new game's title first: a key before it is his
    // client's, not the game's.
    ASSERT_TRUE(bob.wait_for([&] { return testing_support::title_shown(bob); }, 15000));
    then(&bob, "\r", "The game begins.");
    then(&bob, "1", "Your friend placed on 1.");
    bob.send("\x03");
    EXPECT_EQ(bob.wait_exit(5000), 130);
    then(nullptr, "", "F10 claims the game.");
    then(&ann, "\x1b[21~", "Game 2 is over");
    then(&ann, "a", "You asked for another game");
    then(&ann, "\x1b", "You left the room.");
    EXPECT_EQ(ann.wait_exit(5000), 0);

    const std::string offer = "The room waits 120 seconds for another game, the seats swapped: press A to play again, ";
    const std::vector<std::string> said_once = {
        R"(Game 1 is over: you won with three in a line\. Score: you 1, your friend 0\.)",
        offer + R"(as player 2 with the club; Esc leaves the room\.)",
        R"(Your friend asked for another game, 1[0-2][0-9] seconds left: press A to play again\.)",
        R"(Game 2 begins: you now play 2, the club; your friend plays 1, the face\.)",
        R"(Your friend placed on 1\. Player 2, place a symbol\.)",
        R"(Player 1 is away too long: F10 claims the game\.)",
        R"(Game 2 is over: you won by walkover: the other player was away too long\. Score: you 2, your friend 0\.)",
        offer + R"(as player 1 with the face; Esc leaves the room\.)",
        R"(You asked for another game; waiting for your friend, 1[0-2][0-9] seconds left\.)",
        R"(You left the room\.)",
    };
    const std::string words = ann.output();
    std::size_t last = 0;
    for (const std::string& sentence : said_once) {
        std::regex pattern(sentence);
        auto found = std::sregex_iterator(words.begin(), words.end(), pattern);
        ASSERT_EQ(std::distance(found, std::sregex_iterator()), 1) << sentence << "\n" << words;
        EXPECT_GE(static_cast<std::size_t>(found->position()), last) << sentence << " out of order";
        last = static_cast<std::size_t>(found->position());
    }
}

}  // namespace

// --- rooms kept across restarts (--state) ---------------------------------------------------

namespace {


// Starts a server on `listen`, again and again for a moment while the port is still held by
// the one that was there.
std::unique_ptr<ServerProcess> server_on(const std::string& listen, const std::string& state) {
    for (int attempt = 0;; ++attempt) {
        try {
            return std::make_unique<ServerProcess>(std::vector<std::string>{"--state", state}, listen);
        } catch (const std::runtime_error&) {
            if (attempt == 30) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

// Feeds every terminal until `done` holds: clients that write to a terminal nobody reads
// stop, and so would their reconnecting.
bool pump_until(std::initializer_list<PtyTerminal*> terminals, const std::function<bool()>& done, int timeout_ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < until) {
        for (PtyTerminal* t : terminals) t->wait_for([] { return false; }, 20);
        if (done()) return true;
    }
    return false;
}

std::size_t keys_in(const std::string& script) {
    std::size_t keys = 0;
    for (std::size_t at = script.find("wait:"); at != std::string::npos; at = script.find("wait:", at + 1)) ++keys;
    return keys;
}

// The whole short game between two terminal clients while the server is stopped twice, at
// moments picked at random, and started again on the same port and folder: the clients come
// back by themselves, no key anyone saw is lost (a key the server never took in is typed
// again, as a player would), and at the end every screen is the runner's for the key script
// the server kept.
class KeptRooms : public testing::TestWithParam<int> {
protected:
    // Two terminal clients in a room of a server keeping its rooms in a folder of the test's.
    void open_room() {
        server_ = server_on("127.0.0.1:0", state_.path());
        address_ = server_->address();
        first_ = std::make_unique<PtyTerminal>(25, 80, tapatan({"--join", address_, "--mute"}));
        auto opened = server_->wait_for_event(" open ");
        ASSERT_TRUE(opened);
        code_ = room_code(*opened);
        past_the_link(*first_);
        second_ = std::make_unique<PtyTerminal>(25, 80, tapatan({"--join", address_ + "/" + code_, "--mute"}));
        ASSERT_TRUE(server_->wait_for_event("room " + code_ + " seat 2 joined"));
    }
    StateFolder state_;
    std::unique_ptr<ServerProcess> server_;
    std::string address_, code_;
    std::unique_ptr<PtyTerminal> first_, second_;
};

TEST_P(KeptRooms, AGameOutlivesTwoRestartsAndEndsOnTheRunnersScreenForItsKeys) {
    const int signal = GetParam();
    std::random_device seed_source;
    unsigned seed = seed_source();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto snaps = runner_snapshots(script_of(kShortGame));
    ASSERT_EQ(snaps.size(), kShortGame.size() + 1);
    std::vector<std::size_t> steps(kShortGame.size());
    std::iota(steps.begin(), steps.end(), 0);
    std::shuffle(steps.begin(), steps.end(), random);
    std::set<std::size_t> restart_after{steps[0], steps[1]};

    open_room();
    if (HasFatalFailure()) return;
    auto& server = server_;
    const std::string &address = address_, &code = code_;
    PtyTerminal &first = *first_, &second = *second_;
    PtyTerminal* players[2] = {&first, &second};

    for (std::size_t i = 0; i < kShortGame.size(); ++i) {
        for (PtyTerminal* t : players) expect_shows(*t, snaps[i], "before key " + std::to_string(i));
        players[kShortGame[i].player - 1]->send(kShortGame[i].bytes);
        if (!restart_after.count(i)) continue;
        SCOPED_TRACE("restarted after key " + std::to_string(i));
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
        server->stop(5000, signal);
        server = server_on(address, state_.path());
        ASSERT_TRUE(server->wait_for_event("room " + code + " resumed"));
        // Both take their seats back (a stop said so; a kill only dropped them).
        bool back[2] = {false, false};
        ASSERT_TRUE(pump_until({&first, &second}, [&] {
            while (auto line = server->wait_for_event(" joined", 10))
                for (int seat : {1, 2})
                    if (*line == "room " + code + " seat " + std::to_string(seat) + " joined") back[seat - 1] = true;
            return back[0] && back[1];
        }, 20000));
        // A key the server had not yet taken in is lost with it, and seen by nobody.
        if (keys_in(kept_keys(server->port(), code)) < i + 1)
            players[kShortGame[i].player - 1]->send(kShortGame[i].bytes);
    }
    for (PtyTerminal* t : players) expect_shows(*t, snaps.back(), "the end", 15000);
    std::string keys = kept_keys(server->port(), code);
    EXPECT_EQ(keys_in(keys), kShortGame.size()) << keys;
    auto kept = testing_support::parse_transcript(testing_support::run_script_text(keys).out).snaps;
    ASSERT_FALSE(kept.empty());
    for (PtyTerminal* t : players) expect_shows(*t, kept.back(), "the runner's end for the kept keys");
    second.send(" ");
    // The seats taken back asked what they asked at first: both are offered another game.
    for (PtyTerminal* t : players)
        EXPECT_TRUE(t->wait_for([&] { return testing_support::row_has(*t, 15, "A: play again"); })) << t->row_text(15);
    for (PtyTerminal* t : players) t->send("\x1b");
    for (PtyTerminal* t : players) EXPECT_EQ(t->wait_exit(5000), 0);
    EXPECT_TRUE(server->wait_for_event("room " + code + " closed game-over"));
}

// A restart during the wait for another game: both come back to their end screens, the
// wait goes on with who had asked, and A starts the next game. A server that comes back
// without the room says so at once, and its clients stop coming back.
TEST_P(KeptRooms, TheWaitForAnotherGameOutlivesARestartWithWhoAsked) {
    open_room();
    if (HasFatalFailure()) return;
    auto& server = server_;
    const std::string &address = address_, &code = code_;
    PtyTerminal &first = *first_, &second = *second_;
    PtyTerminal* players[2] = {&first, &second};
    auto snaps = runner_snapshots(script_of(kShortGame));
    for (std::size_t i = 0; i < kShortGame.size(); ++i) {
        for (PtyTerminal* t : players) expect_shows(*t, snaps[i], "before key " + std::to_string(i));
        players[kShortGame[i].player - 1]->send(kShortGame[i].bytes);
    }
    second.send(" ");  // through the credits
    for (PtyTerminal* t : players) expect_row(*t, 15, "A: play again", "a player");
    first.send("a");
    expect_row(second, 12, "Your friend asked for another game", "player 2");

    server->stop(5000, GetParam());
    server = server_on(address, state_.path());
    ASSERT_TRUE(server->wait_for_event("room " + code + " resumed"));
    int back = 0;
    ASSERT_TRUE(pump_until({&first, &second}, [&] {
        while (auto line = server->wait_for_event(" joined", 10)) back += line->starts_with("room " + code + " seat ");
        return back == 2;
    }, 20000));
    // The end screens are drawn again from what the welcome back said.
    expect_row(second, 7, "Game 1 is over: your friend won", "player 2 back");
    expect_row(second, 12, "Your friend asked for another game", "player 2 back");
    expect_row(first, 7, "Game 1 is over: you won", "player 1 back");
    second.send("a");
    EXPECT_TRUE(pump_until({&first, &second}, [&] { return bool(server->wait_for_event("room " + code + " game 2", 10)); }, 5000));

    // Back on the same port with no room kept: "no such room" is the end of it.
    server->stop(5000, GetParam());
    StateFolder empty;
    server = server_on(address, empty.path());
    const std::string gone = GetParam() == SIGKILL ? "the room ended while the connection was down"
                                                   : "the room ended while the server restarted";
    EXPECT_TRUE(pump_until({&first, &second}, [&] {
        return first.output().find(gone) != std::string::npos && second.output().find(gone) != std::string::npos;
    }, 15000)) << first.row_text(25);
    for (PtyTerminal* t : players) EXPECT_EQ(t->wait_exit(3000), 1);
}

// Two --text clients in a room of a server that keeps its rooms in a folder of the test's,
// once player 1 knows player 2 is in.
struct KeptRoomInWords {
    KeptRoomInWords() {
        server = server_on("127.0.0.1:0", state.path());
        address = server->address();
        first = std::make_unique<PtyTerminal>(20, 60, tapatan({"--text", "--mute", "--join", address}),
                                              std::vector<std::string>{"TERM=dumb"});
        auto opened = server->wait_for_event(" open ");
        if (!opened) return;
        code = room_code(*opened);
        second = std::make_unique<PtyTerminal>(20, 60, tapatan({"--text", "--mute", "--join", address + "/" + code}),
                                               std::vector<std::string>{"TERM=dumb"});
        joined = hears(*first, "you play 1.");
    }
    StateFolder state;
    std::unique_ptr<ServerProcess> server;
    std::string address, code;
    std::unique_ptr<PtyTerminal> first, second;
    bool joined = false;
};

// A restart is the server's news, not the friend's: both clients lose the server and come
// back, each hears once that the server restarts and once that the game is back, and nothing
// of the friend's seat going and coming; a friend who stays away is told once all are back.
TEST(NetworkText, ARestartIsToldAsTheServersNotTheFriends) {
    KeptRoomInWords room;
    ASSERT_TRUE(room.joined);
    auto& [state, server, address, code, first, second, joined] = room;
    auto count = [](const std::string& said, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = said.find(what); at != std::string::npos; at = said.find(what, at + 1)) ++n;
        return n;
    };
    auto restart = [&](int seats_back) {
        server->stop(5000, SIGTERM);
        server = server_on(address, state.path());
        int back = 0;
        return pump_until({first.get(), second.get()}, [&] {
            while (server->wait_for_event(" joined", 10)) ++back;
            return back == seats_back;
        }, 20000);
    };
    ASSERT_TRUE(restart(2));
    // Past the time the words give the others to come back.
    pump_until({first.get(), second.get()}, [] { return false; }, 7500);
    for (PtyTerminal* t : {first.get(), second.get()}) {
        const std::string said = t->output();
        EXPECT_EQ(count(said, "The server is restarting; your game is kept"), 1u) << said;
        EXPECT_EQ(count(said, "Your game is back."), 1u) << said;
        EXPECT_EQ(count(said, "Your friend left"), 0u) << said;
        EXPECT_EQ(count(said, "came back"), 0u) << said;
    }
    // The second player's client ends while the server is away: the first hears of it once back.
    server->stop(5000, SIGTERM);
    second->send("\x03");
    EXPECT_EQ(second->wait_exit(5000), 130);
    server = server_on(address, state.path());
    EXPECT_TRUE(hears(*first, "Your game is back.\r\nYour friend left; the seat waits for them to come back.")) << first->output();
    first->send("\x03");
    EXPECT_EQ(first->wait_exit(5000), 130);
}

// A blind player at the wait for another game while the server restarts hears that the game
// is back once it is, not when the next game begins; and Ctrl+C in the next game, the seats
// swapped, says that the person left and the rejoin line of the seat they now hold.
TEST(NetworkText, BackAtTheWaitAndCtrlCNamesTheSeatNowHeld) {
    KeptRoomInWords room;
    ASSERT_TRUE(room.joined);
    auto& [state, server, address, code, first, second, joined] = room;
    ASSERT_TRUE(hears(*second, "you play 2."));
    for (const char* key : {"\r", "\x1b", "y"}) first->send(key), first->wait_quiet(200, 5000);
    ASSERT_TRUE(first->wait_for([&] { return first->output().ends_with("Press a key to finish."); }, 20000)) << first->output();
    first->wait_quiet(300, 15000);  // the credits' end, where a key ends them
    first->send(" ");
    ASSERT_TRUE(pump_until({first.get(), second.get()}, [&] {
        return first->output().find("Esc leaves the room.") != std::string::npos &&
               second->output().find("Esc leaves the room.") != std::string::npos;
    }, 8000));

    server->stop(5000, SIGTERM);
    server = server_on(address, state.path());
    const std::size_t before[2] = {first->output().size(), second->output().size()};
    EXPECT_TRUE(pump_until({first.get(), second.get()}, [&] {
        return first->output().find("Your game is back.", before[0]) != std::string::npos &&
               second->output().find("Your game is back.", before[1]) != std::string::npos;
    }, 20000)) << first->output().substr(before[0]) << "\n--\n" << second->output().substr(before[1]);

    first->send("a");
    second->send("a");
    ASSERT_TRUE(hears(*first, "Game 2 begins: you now play 2"));
    const std::size_t game_2 = first->output().size();
    first->send("\x03");
    EXPECT_EQ(first->wait_exit(5000), 130);
    const std::string said = first->output().substr(game_2);
    EXPECT_NE(said.find("You left the room."), std::string::npos) << said;
    EXPECT_TRUE(std::regex_search(said, std::regex("tapatan: rejoin with --join [^ ]+/" + code + " --rejoin 2:[0-9a-f]{32}")))
        << said;
    // The words' front end too says where the kept game is found again.
    EXPECT_NE(said.find("tapatan: room " + code + ": game 1 can be found again at http://"), std::string::npos) << said;
    second->send("\x03");
    EXPECT_EQ(second->wait_exit(5000), 130);
}

INSTANTIATE_TEST_SUITE_P(KilledOrStopped, KeptRooms, testing::Values(SIGKILL, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) { return info.param == SIGKILL ? "Killed" : "Stopped"; });

}  // namespace

namespace {

// --record in a room writes the room's own keys, the computer's too, from the server's copy:
// played by the runner they end on the screen the player left.
TEST(NetworkTerminal, RecordInARoomWritesTheRoomsKeys) {
    ServerProcess server;
    StateFolder files;
    for (bool hosting : {true, false}) {
        SCOPED_TRACE(hosting ? "--host" : "--join");
        std::string recording = files.path() + (hosting ? "/host.keys" : "/join.keys");
        std::vector<std::string> args{"--computer", "2", "--level", "perfect", "--seed", "3", "--record", recording, "--mute"};
        if (hosting)
            args.insert(args.begin(), {"--host", "127.0.0.1:0", "--state", "none"});
        else
            args.insert(args.begin(), {"--join", server.address()});
        PtyTerminal player(26, 80, tapatan(args));
        ASSERT_TRUE(player.wait_for([&] { return testing_support::title_shown(player); }, 8000));
        player.send("\r");
        ASSERT_TRUE(player.wait_for([&] { return testing_support::row_has(player, 24, "PRESS A NUMBER"); }));
        player.send("5");
        // The computer answers, and it is player 1's turn again.
        ASSERT_TRUE(player.wait_for([&] {
            bool club = false;
            for (int row : {6, 12, 18}) club |= player.row_text(row).find("\u2663") != std::string::npos;
            return club && testing_support::row_has(player, 0, "PLAYER 1");
        }, 8000));
        player.wait_for([] { return false; }, 300);
        // What the player saw last: the lines said on leaving scroll the screen after it.
        std::vector<std::string> seen;
        for (int row = 0; row < pc::kScreenRows; ++row) seen.push_back(player.row_text(row));
        player.send("\x03");
        EXPECT_EQ(player.wait_exit(5000), 130);
        std::ifstream file(recording);
        std::string script((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_GT(keys_in(script), 2u) << script;
        auto run = testing_support::run_script_text(script);
        EXPECT_EQ(run.status, 3) << run.err;  // the game waits for player 1, as it did
        auto played = testing_support::parse_transcript(run.out).snaps;
        ASSERT_FALSE(played.empty());
        for (int row = 0; row < pc::kScreenRows; ++row) {
            std::string wanted;
            for (int column = 0; column < pc::kScreenColumns; ++column) {
                std::uint8_t code = played.back().ch(row, column);
                cp437::append_utf8(wanted, code ? code : ' ');
            }
            EXPECT_EQ(seen[static_cast<std::size_t>(row)].substr(0, wanted.size()), wanted) << "the recording's last screen, row " << row;
        }
    }
}

}  // namespace

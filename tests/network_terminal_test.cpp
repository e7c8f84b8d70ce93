// Games through a server on 127.0.0.1 between terminal clients in pseudo-terminals: each
// shows, after every key, the screen the headless runner shows for the same keys.
#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <regex>
#include <tuple>

#include "binary.h"
#include "cp437.h"
#include "palette.h"
#include "server_process.h"
#include "support.h"
#include "terminal_helpers.h"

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

std::string room_code(const std::string& open_line) {
    std::smatch match;
    std::regex_search(open_line, match, std::regex("room ([a-z0-9]{10}) open"));
    return match[1];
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
    auto opened = server.wait_for_event(" open ");
    ASSERT_TRUE(opened);
    std::string code = room_code(*opened);
    ASSERT_EQ(code.size(), 10u) << *opened;
    // The link it printed before the game took the terminal is the room's own.
    EXPECT_TRUE(first.wait_for([&] { return first.output().find("--join " + server.address() + "/" + code) != std::string::npos; }));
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
    EXPECT_TRUE(server.wait_for_event("room " + code + " closed game-over"));
}

// The screens of one game against the runner's for the same keys, at every step and at the
// credits' end; then the key that ends the credits. `players` in the seats they play now.
void play_and_compare(PtyTerminal* const (&players)[2], PtyTerminal& watcher, const std::vector<Step>& steps,
                      const std::string& game) {
    auto snaps = runner_snapshots(script_of(steps));
    ASSERT_EQ(snaps.size(), steps.size() + 1);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        for (PtyTerminal* t : {players[0], players[1], &watcher})
            expect_shows(*t, snaps[i], game + ", before key " + std::to_string(i));
        players[steps[i].player - 1]->send(steps[i].bytes);
    }
    for (PtyTerminal* t : {players[0], players[1], &watcher}) expect_shows(*t, snaps.back(), game + ": the end", 15000);
    players[1]->send(" ");
}

void expect_row(PtyTerminal& t, int row, const std::string& text, const std::string& who) {
    EXPECT_TRUE(t.wait_for([&] { return testing_support::row_has(t, row, text); })) << who << " row " << row << ": " << t.row_text(row);
}

// A room a terminal opens on `server`, a second joins and a third watches (26 rows).
struct TerminalRoom {
    TerminalRoom(ServerProcess& server, int player_rows) {
        first = std::make_unique<PtyTerminal>(player_rows, 80, tapatan({"--join", server.address(), "--mute"}));
        auto opened = server.wait_for_event(" open ");
        EXPECT_TRUE(opened);
        if (opened) code = room_code(*opened);
        second = std::make_unique<PtyTerminal>(player_rows, 80, tapatan({"--join", server.address() + "/" + code, "--mute"}));
        EXPECT_TRUE(server.wait_for_event("seat 2 joined"));
        watcher = std::make_unique<PtyTerminal>(26, 80, tapatan({"--join", server.address() + "/" + code, "--mute"}));
        EXPECT_TRUE(server.wait_for_event("watcher joined"));
    }
    std::unique_ptr<PtyTerminal> first, second, watcher;
    std::string code;
};

// Three games in one room: a win, an Esc + Y, a walkover claimed from a player who walked
// away. The seats swap each game, the score follows each person, the watcher follows, and
// each game's screens are the runner's for that game's keys.
TEST(NetworkTerminal, ThreeGamesInOneRoomSwapTheSeatsAndKeepTheScore) {
    ServerProcess server({"--away-limit", "1"});
    TerminalRoom room(server, 26);
    PtyTerminal &ann = *room.first, &bob = *room.second, &watcher = *room.watcher;
    const std::string& code = room.code;

    // Game 1: Ann plays 1 and wins.
    play_and_compare({&ann, &bob}, watcher, kShortGame, "game 1");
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

    // Game 2: Bob plays 1 now, and quits with Esc + Y: counted for nobody.
    const std::vector<Step> quit = {{1, "\r", "Enter"}, {1, "\x1b", "Esc"}, {1, "y", "y"}};
    play_and_compare({&bob, &ann}, watcher, quit, "game 2");
    after_game(3, {{&bob, 7, "Game 2 is over: it was quit, and counts for nobody"},
                   {&bob, 9, "Score: you 0, your friend 1"},
                   {&ann, 7, "Game 2 is over"},
                   {&ann, 25, "Score: you 1, your friend 0"}});

    // Game 3: Ann plays 1 again; Bob walks away, and past the limit Ann claims the game.
    ASSERT_TRUE(ann.wait_for([&] { return testing_support::title_shown(ann); }));
    ann.send("\r");
    ASSERT_TRUE(ann.wait_for([&] { return testing_support::row_has(ann, 24, "PRESS A NUMBER"); }));
    bob.send("\x03");
    EXPECT_EQ(bob.wait_exit(5000), 130);
    expect_row(ann, 25, "Player 2 is away too long: F10 claims the game", "ann");
    ann.send("\x1b[21~");  // F10
    expect_row(ann, 7, "Game 3 is over: you won by walkover", "ann");
    expect_row(ann, 9, "Score: you 2, your friend 0", "ann");
    expect_row(watcher, 7, "Game 3 is over: player 1 won by walkover", "the watcher");
    ann.send("\x1b");
    EXPECT_EQ(ann.wait_exit(5000), 0);
    EXPECT_EQ(watcher.wait_exit(5000), 0);
    EXPECT_NE(watcher.output().find("room " + code + ": Game 3 is over"), std::string::npos);
    EXPECT_TRUE(server.wait_for_event("room " + code + " closed game-over"));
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
    auto opened = server.wait_for_event(" open ");
    ASSERT_TRUE(opened);
    std::string code = room_code(*opened);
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

TEST(NetworkTerminal, HostServesOneRoomAndTheComputerTakesTheOtherSeat) {
    // --host with --computer: a room of one person and the computer, on a port of its own.
    PtyTerminal host(26, 80, tapatan({"--host", "127.0.0.1:0", "--computer", "2", "--level", "perfect", "--seed", "3", "--mute"}));
    ASSERT_TRUE(host.wait_for([&] { return testing_support::title_shown(host); }, 8000));
    // No friend can join a room the computer holds the other seat of: they can watch.
    std::smatch printed;
    std::string before = host.output();
    ASSERT_TRUE(std::regex_search(before, printed, std::regex("the computer plays 2; a friend can watch at \\S+ or with tapatan --join (\\S+)")))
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

// Hints in a room stand on row 26 of every terminal in it, watchers too, while both seats
// asked for them with --hints; where one did not, on none.
TEST(NetworkTerminal, HintsOnRow26OnlyWhileBothSeatsAsked) {
    for (bool second_asks : {true, false}) {
        SCOPED_TRACE(second_asks ? "both ask" : "player 2 does not ask");
        ServerProcess server;
        PtyTerminal first(26, 80, tapatan({"--join", server.address(), "--hints", "--mute"}));
        auto opened = server.wait_for_event(" open ");
        ASSERT_TRUE(opened);
        std::string code = room_code(*opened);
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

}  // namespace

namespace {

TEST(NetworkCommandLine, MistakesAndRefusalsAreSaid) {
    ServerProcess server;
    struct Case {
        std::string args;
        int status;
        std::string said;
    } cases[] = {
        {"--join nohost", 2, "give the server as HOST:PORT"},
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
        // Refused by the server: the reason it closed with.
        {"--join " + server.address() + "/abcdefghjk", 1, "no such room"},
        // The port the test server holds is taken.
        {"--serve " + server.address(), 1, "cannot listen on 127.0.0.1:" + std::to_string(server.port())},
    };
    for (const Case& c : cases) {
        auto run = testing_support::run_tapatan(c.args + " </dev/null");
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.args << ": " << run.err;
    }
}

}  // namespace

// Games through a server on 127.0.0.1 between terminal clients in pseudo-terminals: each
// shows, after every key, the screen the headless runner shows for the same keys.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <regex>
#include <set>
#include <thread>
#include <tuple>

#include "binary.h"
#include "cp437.h"
#include "palette.h"
#include "room_keys.h"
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
    for (PtyTerminal* t : {&first, &second, &watcher}) EXPECT_EQ(t->wait_exit(5000), 0);
    EXPECT_TRUE(server.wait_for_event("room " + code + " closed game-over"));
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
    PtyTerminal host(26, 80, tapatan({"--host", "127.0.0.1:0", "--state", "none", "--computer", "2", "--level", "perfect", "--seed", "3", "--mute"}));
    ASSERT_TRUE(host.wait_for([&] { return testing_support::title_shown(host); }, 8000));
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
        {"--serve 0 --state none --keep-games 3", 2, "--keep-games needs a --state folder"},
        {"--join h:1 --state /tmp/x", 2, "--state and --keep-games are the server's"},
        {"--serve 0 --record x.keys", 2, "--record goes with --host or --join"},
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
    first.lines = {"room " + code + ": a friend joins at http://" + room + " or with tapatan --join " + room,
                   rejoin + secret_of(*first.t), intro, title,
                   "Player 2 joins at http://" + room + " or with tapatan --join " + room + "."};
    expect_heard(first, "player 1 alone");

    second.t = std::make_unique<PtyTerminal>(20, 60, tapatan({"--text", "--join", room, "--mute"}), dumb);
    ASSERT_TRUE(second.t->wait_for([&] { return !secret_of(*second.t).empty(); }));
    std::string second_rejoin = "tapatan: you play 2; if the connection drops, rejoin with --join " + room + " --rejoin ";
    second.lines = {second_rejoin + secret_of(*second.t), intro, title, "Room " + code + ": you play 2."};
    first.lines.insert(first.lines.end(), {"Your friend joined as player 2.", "Room " + code + ": you play 1."});
    expect_heard(second, "player 2 joins");
    expect_heard(first, "player 1 hears it");

    watcher.t = std::make_unique<PtyTerminal>(20, 60, tapatan({"--text", "--join", room, "--mute"}), dumb);
    watcher.lines = {intro, title, "Watching room " + code + ": both seats are taken."};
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
    expect_heard(second, "player 2 left", true);
    first.lines.insert(first.lines.end(), {"Your friend left; the seat waits for them to come back.",
                                           "Player 2 dropped out; waiting for them to rejoin (1 watching)."});
    watcher.lines.push_back("Player 2 left; the seat waits for them to come back.");
    expect_heard(first, "player 1 when player 2 left");
    expect_heard(watcher, "the watcher when player 2 left");
    second.t = std::make_unique<PtyTerminal>(20, 60, tapatan({"--text", "--join", room, "--rejoin", secret, "--mute"}), dumb);
    second.lines = {second_rejoin + secret, intro, "Player 1, place a symbol.", "Room " + code + ": you play 2 (1 watching)."};
    first.lines.insert(first.lines.end(), {"Your friend came back.", "Room " + code + ": you play 1 (1 watching)."});
    watcher.lines.push_back("Player 2 came back.");
    expect_heard(second, "player 2 back");
    expect_heard(first, "player 1 when player 2 came back");
    expect_heard(watcher, "the watcher when player 2 came back");

    // Player 1 quits: the curtain, the credits a line at a time, and the room's end.
    first.t->send("\x1b");
    for (Heard* who : {&first, &second, &watcher}) who->lines.push_back("Are you sure to exit? Y quits, any other key goes back.");
    expect_heard(first, "player 1 asked to quit");
    first.t->send("y");
    for (Heard* who : {&first, &second, &watcher}) {
        who->lines.insert(who->lines.end(), {"The closing credits.", "THANG YOU FOR INTERESTING THIS PROGRAM.",
                                             "THIS PROGRAM IS DEVELOPED BY VORENTAL.",
                                             "YOUR SUGGESSIONS AND COMMENTS FEEL FREE CONTACT ME AT.",
                                             "vorental@example.org. Press a key to finish."});
        who->t->wait_for([&] { return who->t->output().ends_with("Press a key to finish."); }, 20000);
    }
    second.t->send(" ");
    for (auto [who, name] : {std::pair{&first, "player 1"}, {&second, "player 2"}, {&watcher, "the watcher"}}) {
        EXPECT_EQ(who->t->wait_exit(5000), 0) << name;
        who->lines.push_back("The room has closed: game over.");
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
    host.send("\r");
    ASSERT_TRUE(host.wait_for([&] { return host.output().find("Player 1, place a symbol.") != std::string::npos; }));
    host.send("5");
    EXPECT_TRUE(host.wait_for([&] { return host.output().find("The computer placed on 1. Player 1, place a symbol.") != std::string::npos; }, 8000))
        << host.output();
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

}  // namespace

// --- rooms kept across restarts (--state) ---------------------------------------------------

namespace {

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

// The room's keys as the server at 127.0.0.1:`port` answers GET /CODE.keys; empty if none.
std::string kept_keys(int port, const std::string& code) {
    std::string error;
    return client::fetch_room_keys({"127.0.0.1", port, "", false}, code, error).value_or("");
}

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
class KeptRooms : public testing::TestWithParam<int> {};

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

    StateFolder state;
    auto server = server_on("127.0.0.1:0", state.path());
    const std::string address = server->address();
    PtyTerminal first(25, 80, tapatan({"--join", address, "--mute"}));
    auto opened = server->wait_for_event(" open ");
    ASSERT_TRUE(opened);
    const std::string code = room_code(*opened);
    PtyTerminal second(25, 80, tapatan({"--join", address + "/" + code, "--mute"}));
    ASSERT_TRUE(server->wait_for_event("room " + code + " seat 2 joined"));
    PtyTerminal* players[2] = {&first, &second};

    for (std::size_t i = 0; i < kShortGame.size(); ++i) {
        for (PtyTerminal* t : players) expect_shows(*t, snaps[i], "before key " + std::to_string(i));
        players[kShortGame[i].player - 1]->send(kShortGame[i].bytes);
        if (!restart_after.count(i)) continue;
        SCOPED_TRACE("restarted after key " + std::to_string(i));
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
        server->stop(5000, signal);
        server = server_on(address, state.path());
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
    for (PtyTerminal* t : players) EXPECT_EQ(t->wait_exit(5000), 0);
    EXPECT_TRUE(server->wait_for_event("room " + code + " closed game-over"));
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
        player.send("\x03");
        EXPECT_EQ(player.wait_exit(5000), 130);
        std::ifstream file(recording);
        std::string script((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_GT(keys_in(script), 2u) << script;
        auto run = testing_support::run_script_text(script);
        EXPECT_EQ(run.status, 3) << run.err;  // the game waits for player 1, as it did
        auto played = testing_support::parse_transcript(run.out).snaps;
        ASSERT_FALSE(played.empty());
        expect_shows(player, played.back(), "the recording's last screen");
    }
}

}  // namespace

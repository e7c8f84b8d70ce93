// The room protocol's text both ways, as the server, the native clients and the page all
// read and write it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "protocol.h"
#include "room_links.h"
#include "room_news.h"

namespace {

const std::string kSecret = "0123456789abcdef0123456789abcdef";
const std::string kWelcome = "welcome 1 abcdefghjk seat 2 " + kSecret + "\n";

// A view of a connection the server has welcomed to seat 2.
net::ClientView welcomed() {
    net::ClientView view;
    EXPECT_EQ(net::apply_server_message(kWelcome, view).error, "");
    return view;
}

TEST(Protocol, ClientMessagesParseOrSayWhyNot) {
    const std::string secret(32, 'a');
    struct Case {
        std::string text;
        std::string error;  // empty: parses
    } cases[] = {
        {"hello 1 new", ""},
        {"hello 1 new computer 2", ""},
        {"hello 1 join abcdefghjk", ""},
        {"hello 1 rejoin abcdefghjk 2 " + secret, ""},
        {"hello 1 new hints", ""},
        {"hello 1 new computer 2 hints", ""},
        {"hello 1 join abcdefghjk hints", ""},
        {"hello 1 rejoin abcdefghjk 2 " + secret + " hints", ""},
        {"hello 1 new hints hints", "malformed: hello"},
        {"hello 1 hints", "malformed: hello"},
        {"hello 1 join hints", "malformed: hello"},
        {"hello 1 new again", ""},
        {"hello 1 join abcdefghjk hints again", ""},
        {"hello 1 rejoin abcdefghjk 2 " + secret + " again hints", ""},
        {"hello 1 new again again", "malformed: hello"},
        {"hello 1 again", "malformed: hello"},
        {"again\nkey 1c 0d\nclaim", ""},
        {"again 1", "malformed: unknown line"},
        {"hello 1 new\nagain", "malformed: hello must be alone"},
        {"key 1c 0d\nkey 48 00\n", ""},
        {"hello 2 new", "version 1 only"},
        {"hello 10 new", "version 1 only"},
        {"hello  1 new", "malformed: hello"},  // an empty field is no version
        {"hello v1 new", "malformed: hello"},
        {"hello 1", "malformed: hello needs a version and what to do"},
        {"hello 1 join ABCDEFGHJK", "malformed: hello"},     // codes are lower case
        {"hello 1 join abcdefghj", "malformed: hello"},      // one short
        {"hello 1 rejoin abcdefghjk 3 " + secret, "malformed: hello"},
        {"hello 1 rejoin abcdefghjk 1 " + secret.substr(1), "malformed: hello"},
        {"hello 1 new computer 3", "malformed: hello"},
        {"hello 1 new\nkey 1c 0d", "malformed: hello must be alone"},
        {"key 1c 0d\nhello 1 new", "malformed: hello must be alone"},
        {"key 1c", "malformed: key"},
        {"key 1c 0g", "malformed: key"},
        {"key  1c 0d", "malformed: key"},
        {"keys 1c 0d", "malformed: unknown line"},
        {"", "malformed: empty message"},
        {"\n\n", "malformed: unknown line"},
    };
    for (const Case& c : cases) {
        net::ClientMessage message = net::parse_client_message(c.text);
        EXPECT_EQ(message.error, c.error) << c.text;
        if (!c.error.empty()) {
            EXPECT_TRUE(!message.hello && message.keys.empty() && !message.again && !message.claim) << c.text;
        }
    }
    auto asks = net::parse_client_message("again\nkey 1c 0d\nclaim");
    EXPECT_TRUE(asks.again && asks.claim && asks.keys.size() == 1);
    EXPECT_FALSE(net::parse_client_message("key 1c 0d").again);
    auto both = net::parse_client_message("hello 1 join abcdefghjk again hints").hello;
    ASSERT_TRUE(both);
    EXPECT_TRUE(both->again && both->hints);
    auto keys = net::parse_client_message(net::key_line({0x48, 0}) + net::key_line({0x1c, 0x0d})).keys;
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], (pc::Key{0x48, 0}));
    EXPECT_EQ(keys[1], (pc::Key{0x1c, 0x0d}));
    net::Hello rejoin{net::Hello::Kind::rejoin, "abcdefghjk", 2, secret, 0};
    auto back = net::parse_client_message(net::hello_message(rejoin)).hello;
    ASSERT_TRUE(back);
    EXPECT_EQ(back->seat, 2);
    EXPECT_EQ(back->secret, secret);
    EXPECT_FALSE(back->hints);
    for (auto kind : {net::Hello::Kind::create, net::Hello::Kind::join, net::Hello::Kind::rejoin}) {
        net::Hello asking{kind, "abcdefghjk", 1, secret, kind == net::Hello::Kind::create ? 2 : 0, true};
        auto parsed = net::parse_client_message(net::hello_message(asking)).hello;
        ASSERT_TRUE(parsed) << net::hello_message(asking);
        EXPECT_TRUE(parsed->hints) << net::hello_message(asking);
        EXPECT_EQ(parsed->kind, kind);
    }
}

// What a client sends is what the server reads back, word for word.
TEST(Protocol, ClientLinesAsTheyAreSent) {
    using Kind = net::Hello::Kind;
    struct Case {
        net::Hello hello;
        std::string text;
    } cases[] = {
        // kind, code, seat, secret, the computer's seat, hints
        {{Kind::create, "", 0, "", 0, false}, "hello 1 new"},
        {{Kind::create, "", 0, "", 1, false}, "hello 1 new computer 1"},
        {{Kind::create, "", 0, "", 2, true}, "hello 1 new computer 2 hints"},
        {{Kind::join, "abcdefghjk", 0, "", 0, false}, "hello 1 join abcdefghjk"},
        {{Kind::join, "abcdefghjk", 0, "", 0, true}, "hello 1 join abcdefghjk hints"},
        {{Kind::rejoin, "abcdefghjk", 2, kSecret, 0, false}, "hello 1 rejoin abcdefghjk 2 " + kSecret},
        {{Kind::rejoin, "abcdefghjk", 1, kSecret, 0, true}, "hello 1 rejoin abcdefghjk 1 " + kSecret + " hints"},
        {{Kind::join, "abcdefghjk", 0, "", 0, true, true}, "hello 1 join abcdefghjk hints again"},
        {{Kind::create, "", 0, "", 2, false, true}, "hello 1 new computer 2 again"},
    };
    for (const Case& c : cases) EXPECT_EQ(net::hello_message(c.hello), c.text);
    EXPECT_EQ(net::key_line({0x1c, 0x0d}), "key 1c 0d\n");
    EXPECT_EQ(net::key_line({0x48, 0x00}), "key 48 00\n");
}

// A client that applies the frames a room sends ends with the room's screen, whether it
// got the first whole frame or came in later with a full one.
TEST(Protocol, FramesCarryOnlyChangesAndRebuildTheScreen) {
    net::Screen first;
    for (std::size_t i = 0; i < first.page.size(); i += 2) first.page[i] = 'a' + (i / 2) % 26, first.page[i + 1] = 0x17;
    net::Screen second = first;
    second.page[0] = 'X';                      // row 0, column 0
    second.page[2 * 5] = 'Y';                  // column 5: more than two cells away, a run of its own
    second.page[24 * 160 + 79 * 2 + 1] = 0x9e; // the last cell's attribute, blinking
    second.cursor = {24, 79, pc::Cursor::block};
    second.tone_hz = 440;

    std::string whole = net::frame_message(0, nullptr, first);
    std::string change = net::frame_message(15, &first, second);
    EXPECT_EQ(net::frame_message(20, &second, second), "");
    EXPECT_LT(change.size(), 120u) << change;
    EXPECT_NE(change.find("cells 0 0 "), std::string::npos);
    EXPECT_NE(change.find("cells 0 5 "), std::string::npos);
    EXPECT_NE(change.find("tone 440"), std::string::npos);

    net::ClientView view = welcomed();
    EXPECT_TRUE(net::apply_server_message(whole, view).screen);
    EXPECT_TRUE(view.have_screen);
    EXPECT_EQ(view.screen.page, first.page);
    net::ServerUpdate update = net::apply_server_message(change, view);
    EXPECT_TRUE(update.error.empty()) << update.error;
    EXPECT_TRUE(update.tone);
    EXPECT_EQ(view.screen, second);
    EXPECT_EQ(view.frame_ms, 15u);
}

// Each tone keeps the time of the frame it came in, though one message brings several
// frames: a client that schedules its tones plays them as far apart as the room did.
TEST(Protocol, ServerMessagesDrawTheScreenAndTimeTheTones) {
    net::ClientView view;
    EXPECT_EQ(view.screen.page[0], ' ');  // blank in the PC's colours until the room's screen
    EXPECT_EQ(view.screen.page[1], 0x07);
    net::ServerUpdate update = net::apply_server_message(kWelcome + "link http://h:1/abcdefghjk h:1/abcdefghjk\n", view);
    EXPECT_TRUE(update.welcome && update.link && update.error.empty()) << update.error;
    EXPECT_EQ(view.seat, 2);
    EXPECT_EQ(view.secret, kSecret);
    EXPECT_EQ(view.code, "abcdefghjk");

    update = net::apply_server_message("frame 120\nfull\ncells 0 0 41071e4f\ncursor 24 79 normal\ntone 0\n"
                                       "frame 350\ncells 12 78 03140520\ntone 880\nlater-line 1 2\nframe 351\ntone 0",
                                       view);
    EXPECT_TRUE(update.screen && update.error.empty()) << update.error;
    EXPECT_EQ(update.tones, (std::vector<net::Tone>{{0, 120}, {880, 350}, {0, 351}}));
    EXPECT_EQ(view.screen.tone_hz, 0u);
    const auto& page = view.screen.page;
    EXPECT_EQ(std::vector<int>(page.begin(), page.begin() + 6), (std::vector<int>{0x41, 0x07, 0x1e, 0x4f, ' ', 0x07}));
    EXPECT_EQ(page[12 * 160 + 78 * 2], 0x03);
    EXPECT_EQ(page[12 * 160 + 79 * 2 + 1], 0x20);

    // The end's reason is the rest of its line.
    EXPECT_TRUE(net::apply_server_message("end game-over\n", view).end);
    EXPECT_EQ(view.ended, "game-over");
    net::ClientView other = welcomed();
    net::apply_server_message("end game over", other);
    EXPECT_EQ(other.ended, "game over");
}

// A client leaves on a line it cannot trust; the first such line is named, and what it
// would have drawn is not half drawn.
TEST(Protocol, ServerLinesThatDoNotParseAreSaidSo) {
    const std::string w = kWelcome;
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"a line before the welcome", {"frame 1\nfull", "news of a later version"}},
        {"a bad welcome",
         {"welcome 2 abcdefghjk watch", "welcome 01 abcdefghjk watch", "welcome 1 abcdefghjk seat 3 " + kSecret,
          "welcome 1 abcdefghjk seat 1 abc",
          // a secret the server's rejoin would refuse
          "welcome 1 abcdefghjk seat 1 0123456789ABCDEF0123456789abcdef"}},
        {"a second welcome", {w + w}},
        // below the page, past the row's end, half a cell, not hex, a row before the first
        {"bad cells", {w + "cells 25 0 4141", w + "cells 0 79 41414141", w + "cells 0 0 414", w + "cells 0 0 07zz",
                       w + "cells -1 0 0741"}},
        {"a bad cursor", {w + "cursor 0 0 round", w + "cursor -1 0 normal"}},
        {"bad seats", {w + "seats here gone 0"}},
        // a link is plain text a terminal's title may show, and its page one a browser opens
        {"a bad link", {w + "link http://h:1/abcdefghjk", w + "link http://h/\x1b]0;x\x07 h:1", w + "link http://h/ h:1\x9b" "2J",
                        w + "link http://h/\xc2\x9b" "2J h:1", w + "link javascript:x h:1", w + "link http://h/ h:1 more"}},
        {"a bad end", {w + "end \x1b[2J", w + "end \xc2\x9b" "31m", w + "end \x9b"}},
        {"a bad frame", {w + "frame soon"}},
        {"a bad tone", {w + "tone high\ntone 440"}},
        // hints are words for a strip: no terminal controls, nothing huge
        {"a bad hint", {w + "hint \x1b]0;owned\x07", w + "hint a\tb", w + "hint \x7f", w + "hint " + std::string(201, 'a'),
                        // C1, as UTF-8 and as the raw byte; bytes no well-formed UTF-8 has
                        w + "hint \xc2\x9b" "2J", w + "hint \xc2\x85", w + "hint \x9b" "2J", w + "hint \xe2\x86",
                        w + "hint \xc0\xaf", w + "hint \xed\xa0\x80"}},
        {"a bad result", {w + "result 3 line", w + "result 1 luck", w + "result 1", w + "result none quit now"}},
        {"a bad again", {w + "again yes", w + "again yes maybe"}},
        {"a bad game", {w + "game 0 1", w + "game 2 3", w + "game two 1"}},
        // a seat stays a seat and a watcher a watcher from game to game
        {"a game that makes a watcher a player or back", {w + "game 2 watch"}},
        {"a bad score", {w + "score 1", w + "score 1 -1"}},
        {"a bad claimable", {w + "claimable 3", w + "claimable"}},
        {"a bad kept", {w + "kept 0", w + "kept", w + "kept 1 2"}},
    };
    for (const auto& [what, messages] : cases) {
        for (const std::string& message : messages) {
            net::ClientView view;
            net::ServerUpdate update = net::apply_server_message(message, view);
            EXPECT_TRUE(update.error.starts_with(what + ": ")) << message << ": " << update.error;
            EXPECT_EQ(view.screen, net::blank_screen()) << message;
            EXPECT_TRUE(update.tones.empty()) << message;
        }
    }
    // The error names the line as it starts, escaped: it is the server's own bytes.
    net::ClientView twice;
    EXPECT_EQ(net::apply_server_message(w + w, twice).error, "a second welcome: welcome 1 abcdefghjk seat 2 0123456789ab");
    net::ClientView hostile;
    EXPECT_EQ(net::apply_server_message(w + "seats \x1b[31m\xc2\x9b\x9b\\ \u2192", hostile).error,
              "bad seats: seats \\x1B[31m\\xC2\\x9B\\x9B\\\\ \u2192");

    // Lines of a later version are skipped once welcomed. A cursor off the page is a
    // program's way of hiding it: it is kept as sent, for each front end to leave unshown.
    net::ClientView view = welcomed();
    net::ServerUpdate update = net::apply_server_message("news of a later version\nseats here away 3\n\ncursor 25 0 normal", view);
    EXPECT_EQ(update.error, "");
    EXPECT_EQ(view.seats[1], net::SeatState::away);
    EXPECT_EQ(view.watchers, 3u);
    EXPECT_EQ(view.screen.cursor.row, 25);

    // A hint is the rest of its line, spaces and UTF-8 kept; `hint` alone takes it away.
    const std::string hint = "player 1 to move: wins in 7, best 4\u21925";
    update = net::apply_server_message(net::hint_line(hint), view);
    EXPECT_TRUE(update.hint && update.error.empty());
    EXPECT_EQ(view.hint, hint);
    EXPECT_TRUE(net::apply_server_message(net::hint_line(""), view).hint);
    EXPECT_EQ(view.hint, "");

    // Play again: a game's end, who asked for another, the next game with the seats
    // swapped (the end's news forgotten), the score.
    net::ClientView player = welcomed();
    update = net::apply_server_message("result 2 line\nscore 0 1\nkept 1\nagain no yes\nclaimable 2", player);
    EXPECT_TRUE(update.result && update.score && update.kept && update.again && update.claimable && update.error.empty())
        << update.error;
    ASSERT_TRUE(player.result);
    EXPECT_EQ(player.result->winner, 2);
    EXPECT_EQ(player.result->how, "line");
    EXPECT_TRUE(!player.asked_again[0] && player.asked_again[1]);
    EXPECT_EQ(player.claimable, 2);
    update = net::apply_server_message(net::game_line(2, 1) + net::score_line(1, 0), player);
    EXPECT_TRUE(update.game && update.error.empty()) << update.error;
    EXPECT_EQ(player.game, 2);
    EXPECT_EQ(player.seat, 1);
    EXPECT_EQ(player.score[0], 1);
    EXPECT_TRUE(!player.result && !player.asked_again[1] && player.claimable == 0);
    net::apply_server_message(net::result_line(0, "quit") + net::kept_line(2) + net::kept_line(2), player);
    EXPECT_EQ(player.result->winner, 0);
    EXPECT_EQ(player.kept, (std::vector<int>{1, 2})) << "each game kept is said once, in order";
    EXPECT_EQ(net::result_line(1, "walkover"), "result 1 walkover\n");
    EXPECT_EQ(net::again_line(true, false), "again yes no\n");
    EXPECT_EQ(net::game_line(3, 0), "game 3 watch\n");
    EXPECT_EQ(net::claimable_line(0), "claimable none\n");

    // A connection made again begins with a welcome of its own.
    view.welcomed = false;
    EXPECT_EQ(net::apply_server_message("welcome 1 abcdefghjk watch", view).error, "");
    EXPECT_EQ(view.seat, 0);
}

// What a client prints of the server's words: controls (C1 too) and broken UTF-8 as \xHH,
// a backslash doubled, every other character as it is.
TEST(Protocol, TheServersWordsAreShownEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"no such room", "no such room"},
        {"\x1b]0;PWNED\x07", "\\x1B]0;PWNED\\x07"},
        {"\xc2\x9b" "2J \x9b" "31m", "\\xC2\\x9B2J \\x9B31m"},
        {"best 4\u21925 \u00b7 caf\u00e9", "best 4\u21925 \u00b7 caf\u00e9"},
        {"a\\b\x7f\xff", "a\\\\b\\x7F\\xFF"},
    };
    for (const auto& [said, shown] : cases) {
        EXPECT_EQ(net::escaped(said), shown);
        EXPECT_EQ(net::shows_safely(said), said == shown) << said;
    }
}

// A friend's link as a client shows it: wss:// named where the room is over TLS, a
// loopback address known as one only this machine can open, the --join argument first (a
// short strip keeps it whole), no page's address where the server has none (its URL the
// scheme alone, which clients before it parse too), and where a game of the room is found
// again, over https where the room is over TLS.
TEST(Protocol, TheFriendsLinkAsShown) {
    struct Case {
        std::string url, join;
        bool connected_over_tls;
        std::string shown;
        bool only_here;
        std::string ways_in = {};
        std::string game_2_keys = {};  // where its game 2 is found again
    } cases[] = {
        {"http://127.0.0.1:8080/abcdefghjk", "127.0.0.1:8080/abcdefghjk", false, "127.0.0.1:8080/abcdefghjk", true,
         "with tapatan --join 127.0.0.1:8080/abcdefghjk or at http://127.0.0.1:8080/abcdefghjk"},
        {"http://", "192.168.1.5:9/abcdefghjk", false, "192.168.1.5:9/abcdefghjk", false,
         "with tapatan --join 192.168.1.5:9/abcdefghjk", "http://192.168.1.5:9/abcdefghjk/2.keys"},
        {"https://", "h:443/abcdefghjk", false, "wss://h:443/abcdefghjk", false, "with tapatan --join wss://h:443/abcdefghjk",
         "https://h:443/abcdefghjk/2.keys"},
        {"https://example.org:8443/abcdefghjk", "example.org:8443/abcdefghjk", false, "wss://example.org:8443/abcdefghjk", false},
        {"http://example.org/abcdefghjk", "example.org:80/abcdefghjk", true, "wss://example.org:80/abcdefghjk", false, "",
         "https://example.org:80/abcdefghjk/2.keys"},
        {"https://h/abcdefghjk", "wss://h:443/abcdefghjk", true, "wss://h:443/abcdefghjk", false, "",
         "https://h:443/abcdefghjk/2.keys"},
        {"http://[::1]:9/abcdefghjk", "[::1]:9/abcdefghjk", false, "[::1]:9/abcdefghjk", true, "",
         "http://[::1]:9/abcdefghjk/2.keys"},
        {"http://localhost:9/abcdefghjk", "localhost:9/abcdefghjk", false, "localhost:9/abcdefghjk", true},
        {"http://127.0.0.1.example.org:9/x", "127.0.0.1.example.org:9/x", false, "127.0.0.1.example.org:9/x", false},
        {"http://192.168.1.5:9/x", "192.168.1.5:9/x", false, "192.168.1.5:9/x", false},
    };
    for (const Case& c : cases) {
        net::ClientView view;
        view.link_url = c.url;
        view.link_join = c.join;
        EXPECT_EQ(net::shown_join(view, c.connected_over_tls), c.shown) << c.url;
        EXPECT_EQ(net::only_this_machine(c.join), c.only_here) << c.join;
        if (!c.ways_in.empty()) {
            EXPECT_EQ(net::ways_in(view, c.connected_over_tls), c.ways_in) << c.url;
        }
        if (!c.game_2_keys.empty()) {
            EXPECT_EQ(net::game_keys_url(view, 2, c.connected_over_tls), c.game_2_keys) << c.url;
        }
    }
    // A server without a page: the scheme alone is a link today's parser takes.
    net::ClientView view;
    auto update = net::apply_server_message("welcome 1 abcdefghjk watch\nlink http:// h:1/abcdefghjk\n", view);
    EXPECT_TRUE(update.error.empty()) << update.error;
    EXPECT_TRUE(net::page_address(view).empty());
}

}  // namespace

namespace {

// The room's news as each client hears it: a player of the other seat, a watcher of both.
TEST(RoomNews, WhoCameLeftOrCameBack) {
    using S = net::SeatState;
    struct Case {
        int my_seat;
        S before[2], after[2];
        const char* news;
        bool again_wait = false;  // the game is over: who goes ends the room, which says so
    } cases[] = {
        {1, {S::here, S::empty}, {S::here, S::here}, "Your friend joined as player 2."},
        {1, {S::here, S::here}, {S::here, S::away}, "Your friend left; the seat waits for them to come back."},
        {1, {S::here, S::away}, {S::here, S::here}, "Your friend came back."},
        {2, {S::here, S::here}, {S::away, S::here}, "Your friend left; the seat waits for them to come back."},
        {1, {S::here, S::here}, {S::here, S::here}, ""},                  // a watcher came: the seats are as they were
        {1, {S::here, S::computer}, {S::here, S::computer}, ""},          // the computer never comes nor goes
        {2, {S::away, S::here}, {S::here, S::here}, "Your friend came back."},
        {1, {S::away, S::here}, {S::here, S::here}, ""},                  // this client's own seat taken back
        {0, {S::here, S::here}, {S::away, S::away},
         "Player 1 left; the seat waits for them to come back. Player 2 left; the seat waits for them to come back."},
        {0, {S::here, S::empty}, {S::here, S::here}, "Player 2 joined."},
        {1, {S::here, S::here}, {S::here, S::away}, "", true},
        {0, {S::here, S::away}, {S::here, S::here}, "Player 2 came back.", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(net::room_news(c.my_seat, c.before, c.after, c.again_wait), c.news) << "seat " << c.my_seat << ": " << c.news;
    EXPECT_EQ(net::room_end_news("game-over"), "The room has closed: game over.");
}

}  // namespace

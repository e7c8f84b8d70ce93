// The page's view of a room: the addresses it joins, the room's screen for the renderer and
// the words beside the picture.
#include <gtest/gtest.h>

#include <string>

#include "fresh_game.h"
#include "questions.h"
#include "reconnect.h"
#include "room_view.h"
#include "room_words.h"

namespace {

using web::RoomAddress;

constexpr const char* kSecret = "0123456789abcdef0123456789abcdef";

void take(net::ClientView& view, const std::string& message) {
    EXPECT_EQ(net::apply_server_message(message, view).error, "") << message;
}

net::ClientView welcomed(const std::string& message) {
    net::ClientView view;
    take(view, message);
    return view;
}

TEST(RoomAddresses, FromTheJoinParameterAndTheServedPath) {
    struct Case {
        const char* join;
        std::optional<RoomAddress> address;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"127.0.0.1:8080/abcdefghjk", RoomAddress{"127.0.0.1:8080", "abcdefghjk"}},
             {"example.org:80/23456789mn/", RoomAddress{"example.org:80", "23456789mn"}},
             {"[::1]:9000", RoomAddress{"[::1]:9000", ""}},
             {"game-server.lan:65535/", RoomAddress{"game-server.lan:65535", ""}},
             // as tapatan --join takes it: without a port the scheme's own, wss:// for TLS
             {"127.0.0.1", RoomAddress{"127.0.0.1", ""}},
             {"[::1]/abcdefghjk", RoomAddress{"[::1]", "abcdefghjk"}},
             {"wss://example.org/abcdefghjk", RoomAddress{"example.org", "abcdefghjk", true}},
             {"https://example.org:8443", RoomAddress{"example.org:8443", "", true}},
             {"ws://h:1/abcdefghjk", RoomAddress{"h:1", "abcdefghjk"}},
             {"127.0.0.1:0", std::nullopt},
             {"127.0.0.1:65536", std::nullopt},
             {"127.0.0.1:", std::nullopt},
             {"wss://", std::nullopt},
             {"ftp://h:1", std::nullopt},
             {":80", std::nullopt},
             {"host:80/abcdefghji", std::nullopt},        // i is no code letter
             {"host:80/abcdefghj", std::nullopt},         // one letter short
             {"host:80/ABCDEFGHJK", std::nullopt},
             {"evil.org@host:80/abcdefghjk", std::nullopt},  // nothing that changes the URL's meaning
             {"host:80/abcdefghjk?x", std::nullopt},
         }) {
        EXPECT_EQ(web::join_address(c.join), c.address) << c.join;
    }
    EXPECT_EQ(web::served_room_address("10.0.0.2:7000", "/abcdefghjk"), (RoomAddress{"10.0.0.2:7000", "abcdefghjk"}));
    EXPECT_EQ(web::served_room_address("10.0.0.2:7000", "/"), std::nullopt);
    EXPECT_EQ(web::served_room_address("10.0.0.2:7000", "/index.html"), std::nullopt);
    EXPECT_EQ(web::socket_url({"h:1", "abcdefghjk"}, false), "ws://h:1/ws/abcdefghjk");
    EXPECT_EQ(web::socket_url({"h:1", ""}, true), "wss://h:1/ws");
    EXPECT_EQ(web::socket_url({"h", "", true}, false), "wss://h/ws");
    EXPECT_EQ(web::keys_url({"h:1", "abcdefghjk"}, false), "http://h:1/abcdefghjk.keys");
    EXPECT_EQ(web::keys_url({"h", "abcdefghjk", true}, false), "https://h/abcdefghjk.keys");
    EXPECT_EQ(web::join_text({"h:1", "abcdefghjk", true}), "wss://h:1/abcdefghjk");
    EXPECT_EQ(web::join_text({"[::1]:9", ""}), "[::1]:9");
}

// The room's screen as the renderer draws it; a cursor the room moved off the page is not
// shown, rather than drawn outside it.
TEST(RoomView, TheRoomsScreenForTheRenderer) {
    net::ClientView view = welcomed("welcome 1 abcdefghjk watch\nframe 5\nfull\ncells 12 78 03140520\ncursor 3 4 block");
    render::TextScreen screen = web::screen_of(view);
    EXPECT_EQ(screen.page.data(), view.screen.page.data());
    EXPECT_EQ(screen.page[12 * 160 + 78 * 2], 0x03);
    EXPECT_EQ(screen.cursor_row, 3);
    EXPECT_EQ(screen.cursor_column, 4);
    EXPECT_EQ(screen.cursor_shape, render::CursorShape::block);
    for (const char* off_page : {"cursor 25 0 normal", "cursor 0 80 block", "cursor 30 100 normal"}) {
        take(view, off_page);
        screen = web::screen_of(view);
        EXPECT_EQ(screen.cursor_shape, render::CursorShape::hidden) << off_page;
        EXPECT_EQ(screen.cursor_row, 0) << off_page;
        EXPECT_EQ(screen.cursor_column, 0) << off_page;
    }
}

TEST(RoomView, SaysWhoIsInTheRoom) {
    EXPECT_EQ(web::notice(net::ClientView{}), "");
    net::ClientView player = welcomed(std::string("welcome 1 abcdefghjk seat 1 ") + kSecret);
    take(player, "link http://10.0.0.2:7000/abcdefghjk 10.0.0.2:7000/abcdefghjk\nseats here empty 0");
    EXPECT_EQ(web::notice(player), "You play 1 in room abcdefghjk. Your friend joins at http://10.0.0.2:7000/abcdefghjk "
                                   "(or tapatan --join 10.0.0.2:7000/abcdefghjk).");
    // Over wss:// the friend's command names it; a loopback link says who can open it.
    EXPECT_NE(web::notice(player, true).find("(or tapatan --join wss://10.0.0.2:7000/abcdefghjk)"), std::string::npos);
    net::ClientView here = welcomed(std::string("welcome 1 abcdefghjk seat 1 ") + kSecret);
    take(here, "link http://127.0.0.1:9/abcdefghjk 127.0.0.1:9/abcdefghjk\nseats here empty 0");
    EXPECT_TRUE(web::notice(here).ends_with("127.0.0.1:9/abcdefghjk) (only this machine can open it).")) << web::notice(here);
    // A server without a page has only the --join argument to give.
    net::ClientView pageless = welcomed(std::string("welcome 1 abcdefghjk seat 1 ") + kSecret);
    take(pageless, "link http:// 10.0.0.2:7000/abcdefghjk\nseats here empty 0");
    EXPECT_EQ(web::notice(pageless), "You play 1 in room abcdefghjk. Your friend joins with tapatan --join 10.0.0.2:7000/abcdefghjk.");
    // Once the friend is in the link is no longer needed; dropped out, they are waited for.
    take(player, "seats here here 1");
    EXPECT_EQ(web::notice(player), "You play 1 in room abcdefghjk.");
    take(player, "seats here away 1");
    EXPECT_NE(web::notice(player).find("Player 2 dropped out"), std::string::npos) << web::notice(player);
    // The computer's seat is no friend's to take: they can watch.
    take(player, "seats here computer 0");
    EXPECT_EQ(web::notice(player), "You play 1 in room abcdefghjk. The computer plays 2; a friend can watch at "
                                   "http://10.0.0.2:7000/abcdefghjk (or tapatan --join 10.0.0.2:7000/abcdefghjk).");

    // A watcher is told who holds each seat, and who is away.
    net::ClientView watcher = welcomed("welcome 1 abcdefghjk watch\nlink http://h:1/abcdefghjk h:1/abcdefghjk");
    for (auto [seats, said] : {std::pair{"here here", "both players are here"},
                               std::pair{"here away", "player 1 is here, player 2 dropped out"},
                               std::pair{"computer here", "the computer plays 1, player 2 is here"},
                               std::pair{"away empty", "player 1 dropped out, seat 2 is free"}}) {
        take(watcher, std::string("seats ") + seats + " 1");
        EXPECT_EQ(web::notice(watcher), std::string("Watching room abcdefghjk: ") + said + "; your keys go nowhere.");
    }
}

TEST(RoomView, SaysWhyTheRoomEnded) {
    struct Case {
        const char* reason;
        int seat;
        const char* words;
        bool by_course;
        const char* closed;  // what the words say at the end line, in a game with no wait for another
    } cases[] = {
        {"game-over", 1, "the game ended", true, "The room has closed: game over."},
        {"game over", 0, "the game ended", true, "The room has closed: game over."},  // as a close's reason text says it
        {"player-left", 2, "the other player left", false, "The room has closed: the other player left."},
        {"player-left", 0, "a player left", false, "The room has closed: a player left."},
        {"server stopping", 1, "the server stopped", false, "The room has closed: the server stopped."},
        {"abandoned", 0, "the room was abandoned: no player was in it for too long", false,
         "The room was abandoned: no player was in it for too long."},
        {"slow reader", 1, "the room ended (slow reader)", false, "The room has closed: slow reader."},
    };
    for (const Case& c : cases) {
        net::RoomEnding ending = net::room_ending(c.reason, c.seat);
        EXPECT_EQ(ending.words, c.words) << c.reason;
        EXPECT_EQ(ending.by_course, c.by_course) << c.reason;
        net::ClientView view;
        view.seat = c.seat;
        view.ended = c.reason;
        EXPECT_EQ(net::room_closed_news(view), c.closed) << c.reason;
    }
}

// A room's words, message by message, as each page (a player's, a watcher's) speaks them.
class RoomWordsTest : public ::testing::Test {
protected:
    // The screen with one line of text at its top.
    static net::Screen showing(const std::string& text) {
        net::Screen screen = net::blank_screen();
        for (std::size_t i = 0; i < text.size(); ++i) screen.page[i * 2] = static_cast<std::uint8_t>(text[i]);
        return screen;
    }
    // What the page says after `message`, which the view then takes in, at `now_ms` of
    // the page's clock.
    std::string says(const std::string& message, std::uint64_t now_ms = 0) {
        net::ClientView before = view;
        take(view, message);
        return words.after_message(message, before, now_ms).text;
    }
    std::string frame(const std::string& from, const std::string& to) {
        net::Screen before = showing(from);
        return net::frame_message(++ms, &before, showing(to));
    }

    // The screens a game of `keys` waits on, each as the room sends it.
    struct GameScreens {
        explicit GameScreens(const char* keys) : pages(testing_support::screens_of(keys)) {}
        net::Screen operator()(std::size_t n) const {
            net::Screen each = net::blank_screen();
            each.page = pages.at(n).bytes();
            return each;
        }
        std::vector<pc::VideoBuffer> pages;
    };

    net::ClientView view;
    web::RoomWords words;
    std::uint64_t ms = 0;
};

TEST_F(RoomWordsTest, EveryFrameOfAMessageIsToldInTurnAndTheRoomsNews) {
    EXPECT_EQ(says(std::string("welcome 1 abcdefghjk seat 1 ") + kSecret + "\nseats here empty 0\n" +
                   net::frame_message(0, nullptr, showing("HELLO"))),
              "HELLO.");
    EXPECT_EQ(says("seats here here 0\n"), "Your friend joined as player 2.");
    EXPECT_EQ(says("seats here here 1\n"), "");  // a watcher came: no one's move to make
    // The server sends what piled up at once: each frame is told, in order.
    EXPECT_EQ(says(frame("HELLO", "ONE") + frame("ONE", "TWO")), "ONE. TWO.");
    EXPECT_EQ(says("seats here away 1\n" + frame("TWO", "THREE")),
              "Your friend left; the seat waits for them to come back. THREE.");
    EXPECT_EQ(says("seats here here 1\n"), "Your friend came back.");
    EXPECT_EQ(says("end game-over\n"), "The room has closed: game over.");
    // A new connection learns the seats anew: they are not news, and the screen goes on from
    // what was told.
    words.connected();
    view = net::ClientView();
    EXPECT_EQ(says(std::string("welcome 1 abcdefghjk seat 1 ") + kSecret + "\nseats here here 0\n" +
                   net::frame_message(9, nullptr, showing("THREE"))),
              "");
}

// A connection that takes the room back (the server restarted): said once, and the friend's
// seat away meanwhile is no news if it comes back while the others may still be on their way;
// one still away then is.
TEST_F(RoomWordsTest, BackAfterARestartTheFriendsSeatIsNewsOnlyIfItStaysAway) {
    const std::string welcome = std::string("welcome 1 abcdefghjk seat 1 ") + kSecret + "\n";
    says(welcome + "seats here here 0\n" + net::frame_message(0, nullptr, showing("ONE")));
    for (std::uint64_t back_ms : {net::kOthersBackMs - 1, net::kOthersBackMs}) {
        words.connected(true, 1000);
        view = net::ClientView();
        EXPECT_EQ(says(welcome + "seats here away 0\n" + net::frame_message(9, nullptr, showing("ONE")), 1000), "");
        std::string away = back_ms < net::kOthersBackMs ? "" : " Your friend left; the seat waits for them to come back.";
        EXPECT_EQ(says("seats here away 0\n", 1000 + back_ms), back_ms < net::kOthersBackMs ? "" : "Your game is back." + away);
        if (back_ms < net::kOthersBackMs) {
            EXPECT_EQ(says("seats here here 0\n", 1000 + back_ms), "Your game is back.");
        }
    }
}

// The seats line names the sides: the other seat's moves are the friend's, or the
// computer's; a watcher hears players 1 and 2.
TEST_F(RoomWordsTest, TheMovesAreNamedAsTheSeatsSay) {
    GameScreens screen("x 5 1");
    struct Case {
        std::string welcome, seats, second_move;
    };
    for (const Case& c : std::initializer_list<Case>{
             {std::string("seat 1 ") + kSecret, "here here", "Your friend placed on 1. Player 1, place a symbol."},
             {std::string("seat 1 ") + kSecret, "here computer", "The computer placed on 1. Player 1, place a symbol."},
             {"watch", "here here", "Player 2 placed on 1. Player 1, place a symbol."},
         }) {
        view = net::ClientView();
        words = web::RoomWords();
        says("welcome 1 abcdefghjk " + c.welcome + "\nseats " + c.seats + " 0\n" +
             net::frame_message(0, nullptr, screen(1)));
        net::Screen first = screen(1), second = screen(2);
        EXPECT_EQ(says(net::frame_message(1, &first, screen(2))), "Player 1 placed on 5. Player 2, place a symbol.")
            << c.welcome << " " << c.seats;
        EXPECT_EQ(says(net::frame_message(2, &second, screen(3))), c.second_move) << c.welcome << " " << c.seats;
    }
}

// A page that comes into a room in mid-game, a watcher or a seat come back: its questions
// and its log say the moves before are not known, and number the placements from the board.
TEST_F(RoomWordsTest, APageThatComesInMidGameSaysTheMovesBeforeAreUnknown) {
    GameScreens screen("x 5 1 9");
    struct Case {
        std::string welcome, seats;
        const char *moves, *before;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"watch", "here here",
              "Before you came in: player 1 placed on 5, player 2 on 1, in an order not known. Since then: 3. Player 1: 9.",
              "Before you came in: player 1 placed on 5, player 2 on 1, in an order not known."},
             {std::string("seat 2 ") + kSecret, "here here",
              "Before you came in: your friend placed on 5, you on 1, in an order not known. Since then: 3. Your friend: 9.",
              "Before you came in: your friend placed on 5, you on 1, in an order not known."},
         }) {
        view = net::ClientView();
        words = web::RoomWords();
        says("welcome 1 abcdefghjk " + c.welcome + "\nseats " + c.seats + " 0\n" + net::frame_message(0, nullptr, screen(3)));
        EXPECT_EQ(words.narrator().answer(players::Question::last_move, web::page_of(view)),
                  std::vector<std::string>{"No move since you came in."})
            << c.welcome;
        net::Screen third = screen(3);
        says(net::frame_message(1, &third, screen(4)));
        EXPECT_EQ(words.narrator().answer(players::Question::moves, web::page_of(view)), std::vector<std::string>{c.moves})
            << c.welcome;
        EXPECT_EQ(players::moves_before(words.narrator().moves(), words.narrator().sides()), c.before) << c.welcome;
        EXPECT_EQ(players::first_move_number(words.narrator().moves()), 3u) << c.welcome;
    }
}

// Play again as a player's page and a watcher's hear it: each game's end and score, the wait
// with its key and the seconds left, who asked, the next game's seat, a walkover to claim,
// and why the room closed; each once, as its line comes.
TEST_F(RoomWordsTest, PlayAgainIsToldOnceEachAsItHappens) {
    struct Step {
        std::string message;  // ME stands for the seat of the viewer's welcome and game lines
        std::uint64_t at_ms;
        const char *player, *watcher;
    } steps[] = {
        {"welcome 1 abcdefghjk ME\nseats here here 0\n", 0, "", ""},
        {"result 1 line\nscore 1 0\nagain no no\n", 1000,
         "Game 1 is over: you won with three in a line. Score: you 1, your friend 0. The room waits 120 seconds for "
         "another game, the seats swapped: press A or the Play again button to play again, as player 2 with the club.",
         "Game 1 is over: player 1 won with three in a line. Score: player 1 1, player 2 0. The room waits 120 seconds "
         "for another game, the seats swapped: the players choose."},
        {"again no yes\n", 26500,
         "Your friend asked for another game, 95 seconds left: press A or the Play again button to play again.",
         "Player 2 asked for another game."},
        {"again yes yes\n", 30000, "", "Player 1 asked for another game."},
        {"game 2 ME\nseats here here 0\nscore 0 1\n", 30000,
         "Game 2 begins: you now play 2, the club; your friend plays 1, the face.", "Game 2 begins: the players swapped seats."},
        {"score 0 1\n", 31000, "", ""},  // nothing changed
        {"seats away here 0\nclaimable 2\n", 40000,
         "Your friend left; the seat waits for them to come back. Your friend has been away too long: F10 or the Claim "
         "the game button wins the game by walkover.",
         "Player 1 left; the seat waits for them to come back."},
        {"result 2 walkover\nscore 0 2\nagain no no\n", 41000,
         "Game 2 is over: you won by walkover: the other player was away too long. Score: you 2, your friend 0. The room "
         "waits 120 seconds for another game, the seats swapped: press A or the Play again button to play again, as "
         "player 1 with the face.",
         "Game 2 is over: player 2 won by walkover: the other player was away too long. Score: player 1 0, player 2 2. "
         "The room waits 120 seconds for another game, the seats swapped: the players choose."},
        {"seats here here 0\n", 50000, "Your friend came back.", "Player 1 came back."},
        {"again no yes\n", 52000, "You asked for another game; waiting for your friend, 109 seconds left.",
         "Player 2 asked for another game."},
        {"end game-over\n", 161000, "The room has closed: the time to play again ran out.",
         "The room has closed: the time to play again ran out."},
    };
    for (bool watching : {false, true}) {
        view = net::ClientView();
        words = web::RoomWords();
        for (const Step& step : steps) {
            std::string message = step.message;
            if (std::size_t at = message.find("ME"); at != std::string::npos)
                message.replace(at, 2, watching ? "watch" : message.starts_with("game") ? "2" : std::string("seat 1 ") + kSecret);
            EXPECT_EQ(says(message, step.at_ms), watching ? step.watcher : step.player)
                << (watching ? "the watcher at " : "the player at ") << step.message;
        }
    }
}

}  // namespace

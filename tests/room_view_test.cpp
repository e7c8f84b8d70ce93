// The page's view of a room: the addresses it joins, the room's screen for the renderer and
// the words beside the picture.
#include <gtest/gtest.h>

#include <string>

#include "fresh_game.h"
#include "room_view.h"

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
             {"127.0.0.1", std::nullopt},                 // no port
             {"127.0.0.1:0", std::nullopt},
             {"127.0.0.1:65536", std::nullopt},
             {"[::1]", std::nullopt},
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
    // Once the friend is in the link is no longer needed; dropped out, they are waited for.
    take(player, "seats here here 1");
    EXPECT_EQ(web::notice(player), "You play 1 in room abcdefghjk.");
    take(player, "seats here away 1");
    EXPECT_NE(web::notice(player).find("Player 2 dropped out"), std::string::npos) << web::notice(player);
    take(player, "seats here computer 0");
    EXPECT_EQ(web::notice(player), "You play 1 in room abcdefghjk.");

    net::ClientView watcher = welcomed("welcome 1 abcdefghjk watch\nlink http://h:1/abcdefghjk h:1/abcdefghjk\nseats here here 1");
    EXPECT_NE(web::notice(watcher).find("Watching room abcdefghjk"), std::string::npos) << web::notice(watcher);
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
    // What the page says after `message`, which the view then takes in.
    std::string says(const std::string& message) {
        net::ClientView before = view;
        take(view, message);
        return words.after_message(message, before).text;
    }
    std::string frame(const std::string& from, const std::string& to) {
        net::Screen before = showing(from);
        return net::frame_message(++ms, &before, showing(to));
    }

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

// The seats line names the sides: the other seat's moves are the friend's, or the
// computer's; a watcher hears players 1 and 2.
TEST_F(RoomWordsTest, TheMovesAreNamedAsTheSeatsSay) {
    std::vector<pc::VideoBuffer> screens = testing_support::screens_of("x 5 1");
    auto screen = [&](std::size_t n) {
        net::Screen each = net::blank_screen();
        each.page = screens.at(n).bytes();
        return each;
    };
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

}  // namespace

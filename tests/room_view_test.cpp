// The page's view of a room: the addresses it joins, the lines it sends, and what the
// server's lines do to the screen, the tones and the words beside the picture.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "room_view.h"

namespace {

using web::RoomAddress;
using web::RoomView;

constexpr const char* kSecret = "0123456789abcdef0123456789ABCDEF";

RoomView::Update take(RoomView& view, const std::string& message) {
    auto result = view.take(message);
    if (auto* bad = std::get_if<RoomView::Malformed>(&result)) ADD_FAILURE() << bad->reason;
    return std::get_if<RoomView::Update>(&result) ? std::get<RoomView::Update>(result) : RoomView::Update{};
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
    EXPECT_EQ(web::socket_url({"h:1", "abcdefghjk"}, false), "ws://h:1/ws");
    EXPECT_EQ(web::socket_url({"h:1", ""}, true), "wss://h:1/ws");
}

TEST(RoomLines, TheClientSends) {
    EXPECT_EQ(web::hello_new(std::nullopt), "hello 1 new");
    EXPECT_EQ(web::hello_new(2), "hello 1 new computer 2");
    EXPECT_EQ(web::hello_new(1), "hello 1 new computer 1");
    EXPECT_EQ(web::hello_join("abcdefghjk"), "hello 1 join abcdefghjk");
    EXPECT_EQ(web::hello_rejoin("abcdefghjk", 2, kSecret), std::string("hello 1 rejoin abcdefghjk 2 ") + kSecret);
    // A seat that asks for hints says so with a last word.
    EXPECT_EQ(web::hello_new(2, true), "hello 1 new computer 2 hints");
    EXPECT_EQ(web::hello_join("abcdefghjk", true), "hello 1 join abcdefghjk hints");
    EXPECT_EQ(web::hello_rejoin("abcdefghjk", 1, kSecret, true),
              std::string("hello 1 rejoin abcdefghjk 1 ") + kSecret + " hints");
    EXPECT_EQ(web::key_line({0x1c, 0x0d}), "key 1c 0d");
    EXPECT_EQ(web::key_line({0x48, 0x00}), "key 48 00");
}

TEST(RoomView, DrawsTheFramesAndKeepsTheirTones) {
    RoomView view;
    EXPECT_FALSE(view.has_screen());
    auto welcome = take(view, std::string("welcome 1 abcdefghjk seat 1 ") + kSecret + "\n");
    EXPECT_TRUE(welcome.welcomed);
    EXPECT_EQ(view.seat(), 1);
    EXPECT_EQ(view.secret(), kSecret);
    EXPECT_FALSE(view.watching());

    // The whole screen, then a change: a cell run in the middle of a row, the cursor, a beep.
    auto full = take(view, "frame 120\nfull\ncells 0 0 " + std::string(80, '0').replace(0, 8, "41071e4f") +
                               "\ncursor 24 79 normal\ntone 0\n");
    EXPECT_TRUE(full.screen);
    EXPECT_TRUE(view.has_screen());
    auto changed = take(view, "frame 350\ncells 12 78 03140520\ncursor 3 4 hidden\ntone 880\nlater-line 1 2\n");
    EXPECT_TRUE(changed.screen);
    ASSERT_EQ(changed.tones.size(), 1u);
    EXPECT_EQ(changed.tones[0], (web::RoomTone{880, 350}));
    EXPECT_EQ(full.tones, (std::vector<web::RoomTone>{{0, 120}}));

    render::TextScreen screen = view.screen();
    auto cell = [&](int row, int column) {
        std::size_t i = static_cast<std::size_t>(row * 80 + column) * 2;
        return std::pair<int, int>(screen.page[i], screen.page[i + 1]);
    };
    EXPECT_EQ(cell(0, 0), std::make_pair(0x41, 0x07));
    EXPECT_EQ(cell(0, 1), std::make_pair(0x1e, 0x4f));
    EXPECT_EQ(cell(0, 2), std::make_pair(0x00, 0x00));
    EXPECT_EQ(cell(12, 78), std::make_pair(0x03, 0x14));
    EXPECT_EQ(cell(12, 79), std::make_pair(0x05, 0x20));
    EXPECT_EQ(cell(13, 0), std::make_pair(0x20, 0x07));  // untouched since the blank start
    EXPECT_EQ(screen.cursor_row, 3);
    EXPECT_EQ(screen.cursor_column, 4);
    EXPECT_EQ(screen.cursor_shape, render::CursorShape::hidden);

    auto end = take(view, "end game over\n");
    EXPECT_EQ(end.ended, "game over");
}

TEST(RoomView, SaysWhoIsInTheRoom) {
    RoomView player;
    take(player, std::string("welcome 1 abcdefghjk seat 1 ") + kSecret);
    auto link = take(player, "link http://10.0.0.2:7000/abcdefghjk 10.0.0.2:7000/abcdefghjk\nseats here empty 0");
    EXPECT_TRUE(link.people);
    EXPECT_NE(player.notice().find("http://10.0.0.2:7000/abcdefghjk"), std::string::npos) << player.notice();
    EXPECT_NE(player.notice().find("--join 10.0.0.2:7000/abcdefghjk"), std::string::npos) << player.notice();
    // Once the friend is in the link is no longer needed; dropped out, they are waited for.
    take(player, "seats here here 1");
    EXPECT_EQ(player.notice(), "You play 1 in room abcdefghjk.");
    take(player, "seats here away 1");
    EXPECT_NE(player.notice().find("Player 2 dropped out"), std::string::npos) << player.notice();
    take(player, "seats here computer 0");
    EXPECT_EQ(player.notice(), "You play 1 in room abcdefghjk.");

    RoomView watcher;
    take(watcher, "welcome 1 abcdefghjk watch\nlink http://h:1/abcdefghjk h:1/abcdefghjk\nseats here here 1");
    EXPECT_TRUE(watcher.watching());
    EXPECT_EQ(watcher.seat(), 0);
    EXPECT_NE(watcher.notice().find("Watching room abcdefghjk"), std::string::npos) << watcher.notice();

    // The room's hint is the rest of its line, with the frame it came after; `hint` alone
    // takes it away.
    EXPECT_FALSE(take(watcher, "frame 5\nfull\ncursor 0 0 hidden").hint);
    auto hinted = take(watcher, "frame 6\ncells 0 0 0741\nhint player 1 to move: wins in 7, best 4\u21925");
    EXPECT_TRUE(hinted.hint && hinted.screen);
    EXPECT_EQ(watcher.hint(), "player 1 to move: wins in 7, best 4\u21925");
    EXPECT_TRUE(take(watcher, "hint").hint);
    EXPECT_EQ(watcher.hint(), "");
}

TEST(RoomView, RefusesWhatItCannotTrust) {
    const std::string welcome = std::string("welcome 1 abcdefghjk seat 2 ") + kSecret + "\n";
    for (const std::string& message : {
             std::string("frame 1\nfull\n"),                          // before the welcome
             std::string("welcome 2 abcdefghjk watch"),               // another version
             std::string("welcome 1 abcdefghjk seat 3 ") + kSecret,   // no such seat
             std::string("welcome 1 abcdefghjk seat 1 abc"),          // a short secret
             welcome + welcome,
             welcome + "cells 25 0 0741",                             // below the page
             welcome + "cells 0 79 07410741",                         // past the row's end
             welcome + "cells 0 0 074",                               // half a cell
             welcome + "cells 0 0 07zz",
             welcome + "cells -1 0 0741",
             welcome + "cursor 1 2 sideways",
             welcome + "seats here nobody 0",
             welcome + "frame soon",
             welcome + "tone loud",
             welcome + "hint \x1b[2J",                                // no terminal's controls
             welcome + "hint a\tb",
             welcome + "hint " + std::string(201, 'a'),
         }) {
        RoomView view;
        EXPECT_TRUE(std::holds_alternative<RoomView::Malformed>(view.take(message))) << message;
    }
    // A cursor the room moved off the page is not shown, rather than drawn outside it.
    RoomView view;
    take(view, welcome + "cursor 30 100 normal");
    EXPECT_EQ(view.screen().cursor_shape, render::CursorShape::hidden);
}

}  // namespace

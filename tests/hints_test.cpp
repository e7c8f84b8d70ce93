// Hints beside the picture: the strip's text as a scripted game goes on, through the script
// runner's "strip" lines, and the rule for rooms.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fresh_game.h"
#include "hint_strip.h"
#include "hint_layer.h"
#include "host_layer.h"
#include "machine.h"
#include "screen_reader.h"
#include "script.h"
#include "script_host.h"
#include "solver.h"

TEST(Hints, TheStripAfterEachMoveOfAScriptedGame) {
    // The title shows no hint; a refused cell (the second 1) and its box leave the hint as it
    // was; the winner's box takes it away.
    EXPECT_EQ(testing_support::strip_with_hints("x 5 1 1 k 2 3 8 k x"), (std::vector<std::string>{
                                                                "player 1 to move: wins in 9, best 5",
                                                                "player 2 to move: loses in 8, best 1",
                                                                "player 1 to move: wins in 7, best 6",
                                                                "player 2 to move: holds, best 8",
                                                                // 2-5-8 is open: the line at once
                                                                "player 1 to move: wins in 1, best 8",
                                                                "",
                                                            }));
    // In the movement phase the best move is a slide; Tabs change nothing; the exit question
    // answered N leaves the hint.
    std::vector<std::string> sliding = testing_support::strip_with_hints("x 5 1 3 7 4 6 Tab Esc n");
    ASSERT_EQ(sliding.size(), 7u);
    EXPECT_NE(sliding.back().find("player 1 to move: "), std::string::npos);
    EXPECT_NE(sliding.back().find("\u2192"), std::string::npos) << sliding.back();
}

// A room turns hints off while a seat that did not ask is taken: the line goes at once and
// comes back at the next turn once they are on again.
TEST(Hints, TurnedOffAndOnDuringAGame) {
    auto parsed = script::parse("x 5 1 3");
    std::ostringstream transcript;
    script::ScriptHost host(std::get<script::Script>(std::move(parsed)), transcript);
    players::HintLayer hints(host, players::solved_game());
    // Off while player 2 is asked for a move, as if a seat that did not ask were taken then.
    class Switch final : public pc::HostLayer {
    public:
        Switch(pc::Host& inner, players::HintLayer& hints) : HostLayer(inner), hints_(hints) {}
        void look_for_keys(pc::Machine& machine) override {
            decide(machine);
            inner().look_for_keys(machine);
        }
        void wait_for_key(pc::Machine& machine) override {
            decide(machine);
            inner().wait_for_key(machine);
        }

    private:
        void decide(const pc::Machine& machine) {
            auto request = players::read_move_request(machine.video);
            hints_.set_shown(!request || request->position.to_move == players::Player::first);
        }
        players::HintLayer& hints_;
    } room(hints, hints);
    pc::Machine machine(room);
    testing_support::run_fresh_game(machine);
    std::string text = transcript.str();
    EXPECT_NE(text.find("player 1 to move: wins in 9, best 5\n"), std::string::npos);
    EXPECT_EQ(text.find("player 2 to move"), std::string::npos);
    EXPECT_NE(text.find("\nstrip t=0\n"), std::string::npos);  // player 1's line taken away
    EXPECT_NE(text.find("player 1 to move: wins in 7"), std::string::npos);
}

TEST(Hints, InARoomOnlyWhereEverySeatAsked) {
    EXPECT_TRUE(players::room_shows_hints({true, true}));
    EXPECT_FALSE(players::room_shows_hints({true, false}));
    EXPECT_FALSE(players::room_shows_hints({false, true}));
    EXPECT_FALSE(players::room_shows_hints({}));
}

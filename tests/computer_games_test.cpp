// Whole games with the computer at the keyboard, through the script runner: against random
// legal players and against itself, with script keys that fall into its turns, and the
// replay of its keys as plain script keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "binary.h"
#include "computer_player.h"
#include "fresh_game.h"
#include "host_layer.h"
#include "machine.h"
#include "script_host.h"
#include "solver.h"
#include "strategy.h"
#include "support.h"

using namespace players;

namespace {

bool page_shows(const pc::VideoBuffer& page, std::string_view text) {
    std::string all;
    for (int i = 0; i < pc::kVideoBytes; i += 2) all += static_cast<char>(page.read(i));
    return all.find(text) != std::string::npos;
}

// Stands above both players and watches the game: every box that refuses a cell or a
// move, who won, and a cap on how long a game that may cycle can go on.
class Referee final : public pc::HostLayer {
public:
    Referee(pc::Host& inner, int max_waits) : HostLayer(inner), waits_left_(max_waits) {}

    void wait_for_key(pc::Machine& machine) override {
        if (--waits_left_ < 0) {
            capped = true;
            throw pc::Halt{pc::Halt::Cause::out_of_input, 3};
        }
        refused_boxes += page_shows(machine.video, "INVALID");
        if (page_shows(machine.video, "WON BY PLAYWER 1!!!")) winner = Player::first;
        if (page_shows(machine.video, "WON BY PLAYWER 2!!!")) winner = Player::second;
        inner().wait_for_key(machine);
    }

    int refused_boxes = 0;
    Player winner = Player::none;
    bool capped = false;

private:
    int waits_left_;
};

enum class Side { perfect, easy, random, perfect_after_corner };

struct Game {
    Player winner = Player::none;
    bool capped = false;
    int refused_boxes = 0;
    int turns = 0;            // computer lines in the transcript
    bool had_a_way[2] = {};   // a side faced a position that was not lost
};

Game play(Side first, Side second, std::uint64_t seed) {
    const Solution& solution = solved_game();
    Game game;
    auto chooser = [&](Side side, int seat) -> MoveChooser {
        MoveChooser pick = side == Side::easy     ? chooser_for(Level::easy, solution)
                           : side == Side::random ? MoveChooser(random_move)
                                                  : chooser_for(Level::perfect, solution);
        if (side == Side::perfect_after_corner) {
            pick = [pick](const Position& position, Random& random) {
                return position == Position{} ? Move{Move::kPlacing, 0} : pick(position, random);
            };
        }
        return [&game, &solution, pick, seat](const Position& position, Random& random) {
            game.had_a_way[seat] |= solution.value(position).outcome != Value::Outcome::loss;
            return pick(position, random);
        };
    };
    // The person only starts the game, closes the winner's box and ends the credits.
    std::ostringstream transcript;
    script::ScriptHost host(std::get<script::Script>(script::parse("x k k")), transcript);
    ComputerPlayer player2(host, Player::second, chooser(second, 1), seed * 2 + 1);
    ComputerPlayer player1(player2, Player::first, chooser(first, 0), seed * 2);
    Referee referee(player1, 3000);
    pc::Machine machine(referee);
    host.finish(machine, testing_support::run_fresh_game(machine));

    game.winner = referee.winner;
    game.capped = referee.capped;
    game.refused_boxes = referee.refused_boxes;
    std::istringstream lines(transcript.str());
    for (std::string line; std::getline(lines, line);) game.turns += line.rfind("computer t=", 0) == 0;
    return game;
}

TEST(ComputerGames, AgainstRandomPlayersAndItself) {
    struct Case {
        const char* name;
        Side first, second;
        int games;
        Player favourite;  // none: no side is bound to win
        int percent;       // of the games the favourite wins at least
        int turns;         // 0: any number
    } cases[] = {
        {"perfect player 1 beats random player 2", Side::perfect, Side::random, 200, Player::first, 100, 0},
        {"perfect player 2 against random player 1", Side::random, Side::perfect, 200, Player::none, 0, 0},
        // Easy as player 1 opens in the centre one game in nine and may stumble on the win.
        {"easy player 1 loses to perfect player 2", Side::easy, Side::perfect, 100, Player::second, 80, 0},
        {"easy player 2 loses to perfect player 1", Side::perfect, Side::easy, 100, Player::first, 100, 0},
        // The quickest win meets the longest defence: three placements and two moves.
        {"perfect against perfect", Side::perfect, Side::perfect, 20, Player::first, 100, 9},
        // After a corner opening neither can force a line: the game goes round until the cap.
        {"perfect after a corner opening", Side::perfect_after_corner, Side::perfect, 5, Player::none, 0, 0},
    };
    for (const Case& c : cases) {
        int wins[3] = {};
        for (int n = 0; n < c.games; ++n) {
            Game game = play(c.first, c.second, static_cast<std::uint64_t>(n));
            SCOPED_TRACE(std::string(c.name) + ", game " + std::to_string(n));
            ASSERT_EQ(game.refused_boxes, 0);
            ASSERT_EQ(game.capped, c.first == Side::perfect_after_corner);
            if (c.percent == 100) {
                ASSERT_EQ(game.winner, c.favourite);
            }
            if (c.turns) {
                ASSERT_EQ(game.turns, c.turns);
            }
            // A perfect side loses only where every position it met was already lost.
            for (int seat = 0; seat < 2; ++seat) {
                bool perfect = (seat == 0 ? c.first : c.second) == Side::perfect;
                if (perfect && game.winner == static_cast<Player>(2 - seat)) {
                    ASSERT_FALSE(game.had_a_way[seat]);
                }
            }
            ++wins[static_cast<int>(game.winner)];
        }
        if (c.favourite != Player::none) {
            EXPECT_GE(100 * wins[static_cast<int>(c.favourite)], c.percent * c.games) << c.name;
        }
        // Against random play player 2 sometimes has a way and then takes it.
        if (c.first == Side::random) {
            EXPECT_GT(wins[2], 0) << c.name;
        }
    }
}

// --- through the runner's command line ----------------------------------------------------

using testing_support::parse_transcript;
using testing_support::run_tapatan;
using testing_support::Transcript;

std::vector<std::string> computer_lines(const std::string& transcript) {
    std::vector<std::string> lines;
    std::istringstream in(transcript);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("computer ", 0) == 0) lines.push_back(line);
    return lines;
}

// The exit question covers the top row of the board; the two rows below stay in view.
int clubs_below_the_top_row(const testing_support::Snapshot& s) {
    int n = 0;
    for (int cell = 3; cell < 9; ++cell) n += s.ch(6 + 6 * (cell / 3), 20 + 19 * (cell % 3)) == 5;
    return n;
}

// Script keys that fall due while the computer looks or types wait until its move is made,
// and then go to the person's turn; Ctrl+C does not wait.
TEST(ComputerInTheRunner, ScriptKeysDueInItsTurnWaitForIt) {
    struct Case {
        const char* why;
        const char* script;
        const char* seed;
        std::vector<std::string> lines;  // the computer's
        const char* last_line;
        bool exit_box;
        int clubs;  // below the top row
    } cases[] = {
        {"Esc typed while it looks at the board", "x 5 wait:300 Esc", "0",
         {"computer t=600 keys=8"}, "end t=800 waiting", true, 1},
        {"Esc typed between its Tabs", "x 1 3 8 Tab Tab Up wait:650 Esc", "1",
         {"computer t=600 keys=4", "computer t=1200 keys=2", "computer t=1800 keys=7",
          "computer t=2400 keys=Tab Tab Right"},
         "end t=2900 waiting", true, 2},
        {"Ctrl+C ends the run at once", "x 5 wait:300 C-c", "0", {}, "exit t=300 status=130", false, 0},
        // The person's second key is never the computer's move: it waits for that move.
        {"two keys typed in its turn", "x 5 wait:100 1 wait:100 3", "0",
         {"computer t=600 keys=8", "computer t=1200 keys=9", "computer t=1800 keys=7"}, "end t=2000 waiting", false, 3},
        {"keys typed ahead together", "x [ 5 1 3 ]", "0",
         {"computer t=600 keys=8", "computer t=1200 keys=9", "computer t=1800 keys=7"}, "end t=2000 waiting", false, 3},
        // Typed in its winning turn, they go in once its move is made, as keys typed ahead:
        // the first closes the winner's box, the second cuts the curtain short.
        {"keys typed in its winning turn", "x 2 4 6 wait:100 k wait:10 q", "0",
         {"computer t=600 keys=5", "computer t=1200 keys=9", "computer t=1800 keys=1"}, "exit t=2000 status=0", false, 0},
    };
    for (const Case& c : cases) {
        auto run = run_tapatan(std::string("--script - --computer 2 --level perfect --seed ") + c.seed, c.script);
        SCOPED_TRACE(c.why);
        EXPECT_EQ(computer_lines(run.out), c.lines);
        Transcript t = parse_transcript(run.out);
        ASSERT_FALSE(t.snaps.empty());
        EXPECT_EQ(t.last_line, c.last_line);
        const auto& last = t.snaps.back();
        EXPECT_EQ(last.text(6, 13, 41) == "ARE YOU SURE TO EXIT[Y/N] ???", c.exit_box);
        EXPECT_EQ(clubs_below_the_top_row(last), c.clubs);
    }
}

// The front end held the program back for a second in the computer's first pause, as a
// suspend or a terminal too small does: the pause goes on by the program's clock.
class HeldInTheFirstDelay final : public pc::HostLayer {
public:
    using HostLayer::HostLayer;
    std::uint64_t now_ms() const override { return inner().now_ms() + held_; }
    void pass_time(pc::Machine& machine, unsigned ms) override {
        held_ = 1000;
        inner().pass_time(machine, ms);
    }

private:
    std::uint64_t held_ = 0;
};

TEST(ComputerInTheRunner, ItsPausesGoByTheProgramsClock) {
    std::ostringstream transcript;
    script::ScriptHost host(std::get<script::Script>(script::parse("x 5")), transcript);
    HeldInTheFirstDelay held(host);
    ComputerPlayer player(held, Player::second, chooser_for(Level::perfect, solved_game()), 0);
    pc::Machine machine(player);
    host.finish(machine, testing_support::run_fresh_game(machine));
    EXPECT_EQ(computer_lines(transcript.str()), std::vector<std::string>{"computer t=600 keys=8"}) << transcript.str();
}

// The transcript with the computer's keys typed in by the script instead, at the times the
// transcript gives, is the same transcript, less the computer's lines.
TEST(ComputerInTheRunner, ItsKeysReplayedAsScriptKeysGiveTheSameScreens) {
    const std::vector<std::string> person = {"x",   "5",   "1",     "9",   "3",     "7",    "Tab", "Up",
                                             "Down", "Tab", "Left",  "Tab", "Right", "Up",   "Tab", "Down",
                                             "Left", "Tab", "Right", "Up",  "Down",  "Tab",  "Left", "Right",
                                             "Tab",  "Up",  "k",     "k",   "k"};
    std::string script;
    for (const std::string& key : person) script += "snap " + key + "\n";
    auto original = run_tapatan("--script - --computer 2 --level good --seed 1", script);
    Transcript t = parse_transcript(original.out);
    // One snapshot as each of the person's keys went in, and the last.
    ASSERT_EQ(t.snaps.size(), person.size() + 1);

    struct Entry {
        std::uint64_t t;
        std::string key;
        bool computer;
    };
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < person.size(); ++i) entries.push_back({t.snaps[i].t, person[i], false});
    int turns = 0, keys = 0;
    for (const std::string& line : computer_lines(original.out)) {
        std::istringstream fields(line.substr(line.find("t=") + 2));
        std::uint64_t at = 0;
        fields >> at;
        std::string token;
        fields >> token;  // "keys=K1"
        token = token.substr(5);
        for (std::uint64_t n = 0; !token.empty(); ++n, token.clear(), fields >> token) {
            entries.push_back({at + 150 * n, token, true});
            ++keys;
        }
        ++turns;
    }
    // In time order; a person's key that goes in at the moment of the computer's last key
    // went in after it.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.t != b.t ? a.t < b.t : a.computer && !b.computer;
    });
    std::string replay;
    std::uint64_t previous = 0;
    for (const Entry& entry : entries) {
        // The person's keys go in as before, when the program waits; the computer's at
        // their own moment.
        replay += entry.computer ? "wait:" + std::to_string(entry.t - previous) + " " : "snap ";
        replay += entry.key + "\n";
        previous = entry.t;
    }
    auto replayed = run_tapatan("--script -", replay);

    EXPECT_GE(turns, 8);
    EXPECT_GT(keys, turns);  // some turns took Tabs
    EXPECT_EQ(replayed.status, original.status);
    std::string without_computer;
    std::istringstream in(original.out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("computer ", 0) != 0) without_computer += line + "\n";
    EXPECT_TRUE(replayed.out == without_computer) << replay;
}

// A seed replays the same game; the runner's own is 0; other seeds play other games.
TEST(ComputerInTheRunner, SeedsRepeatAndVary) {
    const std::string script = "x 1 3 8 Tab Tab Up Tab Up Down";
    auto with_seed = [&](const std::string& seed) {
        return run_tapatan("--script - --computer 2 --level good" + (seed.empty() ? "" : " --seed " + seed), script).out;
    };
    EXPECT_EQ(with_seed(""), with_seed("0"));
    EXPECT_EQ(with_seed("7"), with_seed("7"));
    std::set<std::vector<std::string>> games;
    for (int seed = 0; seed < 6; ++seed) games.insert(computer_lines(with_seed(std::to_string(seed))));
    EXPECT_GE(games.size(), 3u);
}

TEST(ComputerInTheRunner, OptionMistakes) {
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"--script - --computer 3", "--computer takes 1 or 2"},
        {"--script - --computer", "--computer needs 1 or 2"},
        {"--script - --computer 1 --level hard", "--level takes perfect, good or easy"},
        {"--script - --computer 1 --seed -4", "--seed takes a whole number"},
        {"--script - --level easy", "--level and --seed go with --computer"},
        {"--script - --seed 1", "--level and --seed go with --computer"},
    };
    for (const Case& c : cases) {
        auto run = run_tapatan(c.args, "x");
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << c.args;
    }
}

}  // namespace

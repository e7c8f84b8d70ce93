// Many random key scripts through the runner: whatever is typed, the game never crashes,
// keeps six symbols on the board once moving, and ends only through the credits.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "binary.h"
#include "support.h"

using testing_support::parse_transcript;
using testing_support::run_script_text;
using testing_support::Snapshot;

namespace {

constexpr int kScriptsPerShard = 100;

// Repeated names weight the draw: Tab has three of the 38 entries, each arrow two.
const char* const kCommonKeys[] = {"1",  "2",   "3",  "4",    "5",    "6",    "7",    "8",   "9",   "0",
                                   "kp1", "kp5", "kp9", "Up",  "Down", "Left", "Right", "Tab", "Tab", "Tab",
                                   "Esc", "n",   "k",  "Enter", "Space", "F1",  "Home", "End", "PgUp", "PgDn",
                                   "Ins", "Del", "q",  "S-F1", "Up",   "Left", "Down", "Right"};

// One roll `p` steers each step: below 3 adds a wait outside a group, 3 to 5 opens or closes a
// bracket group, 90 to 98 gives a raw key with two random bytes, 99 gives y, and the rest a common
// key. A roll of 4 therefore writes a bracket and then a common key. Step 0 is always outside a
// group, so every script begins with a snap.
std::string random_script(std::mt19937& rng) {
    std::uniform_int_distribution<int> length(5, 60), percent(0, 99), byte(0, 255);
    std::uniform_int_distribution<std::size_t> common(0, std::size(kCommonKeys) - 1);
    std::string script;
    int keys = length(rng);
    bool in_group = false;
    for (int n = 0; n < keys; ++n) {
        int p = percent(rng);
        if (!in_group && n % 4 == 0) script += "snap ";
        if (!in_group && p < 3) script += "wait:" + std::to_string(byte(rng) * 20) + " ";
        if (p >= 3 && p < 6) {
            script += in_group ? "] " : "[ ";
            in_group = !in_group;
        }
        if (p == 99)
            script += "y ";
        else if (p >= 90)
            script += "key:" + std::to_string(byte(rng)) + ":" + std::to_string(byte(rng)) + " ";
        else
            script += std::string(kCommonKeys[common(rng)]) + " ";
    }
    // Closes a group left open, so the brackets always balance.
    if (in_group) script += "] ";
    return script;
}

// Any one of three sample cells with attribute 0x4E, yellow on red, counts as a box; such
// snapshots are left out of the symbol count.
bool box_up(const Snapshot& s) {
    return s.attr(10, 20) == 0x4E || s.attr(5, 10) == 0x4E || s.attr(4, 5) == 0x4E;
}

bool moving(const Snapshot& s) { return s.text(23, 19, 57) == "! PRESS TAB KEY TO SELECT NEXT SYMBOL !"; }

class RandomGames : public ::testing::TestWithParam<int> {};

TEST_P(RandomGames, AlwaysHold) {
    // The shard number is the seed, so a failing shard repeats the same scripts on the same
    // standard library.
    std::mt19937 rng(static_cast<unsigned>(GetParam()));
    for (int n = 0; n < kScriptsPerShard; ++n) {
        std::string script = random_script(rng);
        auto run = run_script_text(script);
        // Prints the script with any failure below.
        SCOPED_TRACE(script);
        ASSERT_TRUE(run.status == 0 || run.status == 3) << "status " << run.status << ": " << run.err;
        auto t = parse_transcript(run.out);
        ASSERT_FALSE(t.snaps.empty());
        // Status 0 must leave the credits line in the last snapshot and an "exit " line at the
        // end; status 3 must finish with an "end " line.
        if (run.status == 0) {
            EXPECT_EQ(t.snaps.back().text(0, 21, 58), "THANG YOU FOR INTERESTING THIS PROGRAM");
            EXPECT_EQ(t.last_line.rfind("exit ", 0), 0u);
        } else {
            EXPECT_EQ(t.last_line.rfind("end ", 0), 0u);
        }
        for (const Snapshot& s : t.snaps) {
            if (!moving(s) || box_up(s)) continue;
            int mine = 0, theirs = 0;
            for (int k = 1; k <= 9; ++k) {
                // Maps squares 1 to 9 to a 3 x 3 grid, six rows and 19 columns apart: 1 is at (6,
                // 20), 5 at (12, 39), 9 at (18, 58).
                std::uint8_t v = s.ch(6 + 6 * ((k - 1) / 3), 20 + 19 * ((k - 1) % 3));
                mine += v == 2;
                theirs += v == 5;
            }
            ASSERT_EQ(mine, 3) << "at t=" << s.t;
            ASSERT_EQ(theirs, 3) << "at t=" << s.t;
        }
    }
}

// Ten shards of a hundred scripts, so they run side by side.
INSTANTIATE_TEST_SUITE_P(Shards, RandomGames, ::testing::Range(1, 11));

}  // namespace

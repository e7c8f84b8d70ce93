// What the computer player costs: solving the game at start-up, and choosing one move at
// each level, over every position play can reach.
// Usage: build/bench/computer_bench [SOLVES]   (bench/computer_player.sh runs it)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "solver.h"
#include "strategy.h"

using namespace players;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int solves = argc > 1 ? std::atoi(argv[1]) : 200;
    std::vector<double> times;
    for (int n = 0; n < solves; ++n) {
        // Only the solve is timed; the check below runs after the clock is read. It ends the bench
        // with status 1 unless the empty position is a win.
        auto start = Clock::now();
        Solution solution = Solution::solve();
        times.push_back(ms_since(start));
        if (solution.value(Position{}).outcome != Value::Outcome::win) return 1;
    }
    // Sorted, so the ends are best and worst; with 200 runs the median is times[100].
    std::sort(times.begin(), times.end());
    std::printf("solve:  %d runs  best %.2f ms  median %.2f ms  worst %.2f ms\n", solves, times.empty() ? 0 : times[0],
                times[times.size() / 2], times.back());

    std::vector<Position> in_play;
    // Not every index is a position play can reach, and a finished game leaves no move to choose,
    // so both kinds are dropped.
    for (std::size_t i = 0; i < kPositionIndices; ++i) {
        Position position = position_at(i);
        if (position.possible() && !position.finished()) in_play.push_back(position);
    }
    // Fetched before the timers start, so no solving is counted as choosing.
    const Solution& solution = solved_game();
    const char* names[] = {"perfect", "good", "easy"};
    for (Level level : {Level::perfect, Level::good, Level::easy}) {
        MoveChooser chooser = chooser_for(level, solution);
        // Reseeded for each level, so its choices don't depend on the levels run before it.
        Random random(0);
        double worst_us = 0;
        int checksum = 0;
        auto all = Clock::now();
        for (const Position& position : in_play) {
            auto start = Clock::now();
            // Summing the moves uses each result, and the sum's last digit is printed.
            checksum += chooser(position, random).to;
            worst_us = std::max(worst_us, ms_since(start) * 1000);
        }
        // This span includes the loop's own clock reads; 5 ms over 2000 positions would be 2.5 us.
        double mean_us = ms_since(all) * 1000 / static_cast<double>(in_play.size());
        // `names` is indexed by the level's value, so its order must match the enum's.
        std::printf("choose: %-7s  %zu positions  mean %.2f us  worst %.2f us  (%d)\n", names[static_cast<int>(level)],
                    in_play.size(), mean_us, worst_us, checksum % 10);
    }
}

#include "solver.h"

#include <cstddef>

namespace players {

namespace {

// The reverse of the move graph, compactly: predecessors of position i are
// sources[first[i]] .. sources[first[i + 1] - 1].
struct Predecessors {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> sources;
};

}  // namespace

Solution Solution::solve() {
    using Outcome = Value::Outcome;
    constexpr std::size_t n = kPositionIndices;

    // One pass forward: which positions take part, how many moves each has, and the
    // edges, kept for building the reverse graph.
    std::vector<bool> possible(n, false);
    std::vector<std::uint8_t> moves_left(n, 0);
    std::vector<std::uint32_t> edge_from, edge_to;
    edge_from.reserve(100000);
    edge_to.reserve(100000);
    for (std::size_t i = 0; i < n; ++i) {
        Position position = position_at(i);
        if (!position.possible()) continue;
        possible[i] = true;
        MoveList moves = legal_moves(position);
        moves_left[i] = static_cast<std::uint8_t>(moves.size());
        for (Move move : moves) {
            edge_from.push_back(static_cast<std::uint32_t>(i));
            edge_to.push_back(static_cast<std::uint32_t>(index_of(after(position, move))));
        }
    }
    Predecessors predecessors;
    predecessors.first.assign(n + 1, 0);
    for (std::uint32_t to : edge_to) ++predecessors.first[to + 1];
    for (std::size_t i = 0; i < n; ++i) predecessors.first[i + 1] += predecessors.first[i];
    predecessors.sources.resize(edge_to.size());
    {
        std::vector<std::uint32_t> fill(predecessors.first.begin(), predecessors.first.end() - 1);
        for (std::size_t e = 0; e < edge_to.size(); ++e) predecessors.sources[fill[edge_to[e]]++] = edge_from[e];
    }

    // Backwards from the finished games, nearest first, so that a win is found by its
    // shortest way and a loss is settled only when its longest way out is known.
    Solution solution;
    solution.values_.assign(n, Value{});
    std::vector<bool> settled(n, false);
    std::vector<std::uint32_t> queue;
    queue.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (possible[i] && position_at(i).finished()) {
            solution.values_[i] = {Outcome::loss, 0};
            settled[i] = true;
            queue.push_back(static_cast<std::uint32_t>(i));
        }
    }
    for (std::size_t head = 0; head < queue.size(); ++head) {
        std::uint32_t done = queue[head];
        Value known = solution.values_[done];
        for (std::uint32_t e = predecessors.first[done]; e < predecessors.first[done + 1]; ++e) {
            std::uint32_t before = predecessors.sources[e];
            if (settled[before]) continue;
            if (known.outcome == Outcome::loss) {
                solution.values_[before] = {Outcome::win, static_cast<std::uint16_t>(known.plies + 1)};
            } else if (--moves_left[before] == 0) {
                solution.values_[before] = {Outcome::loss, static_cast<std::uint16_t>(known.plies + 1)};
            } else {
                continue;
            }
            settled[before] = true;
            queue.push_back(before);
        }
    }
    return solution;
}

const Solution& solved_game() {
    static const Solution solution = Solution::solve();
    return solution;
}

}  // namespace players

// The analysis beside a kept game's replay on the page: what the watcher has read so far,
// shown at each screen that adds a move, and once the replay is over, how the game ended
// there, as --analyse would end it for the same keys. After that the game is the person's,
// and nothing more is valued.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "analysis.h"
#include "machine.h"
#include "move_log.h"

namespace app {

class AnalysisBeside {
public:
    // `say` puts a line on the page's strip in place of the page's own (how the replay ended).
    explicit AnalysisBeside(std::function<void(const std::string&)> say) : say_(std::move(say)) {}

    // Who calls: the move watcher over the replay, at each screen; `waiting` says the
    // program waits for a key there, `keys_ran_out` that every key of the replay's script
    // has gone in.
    void looked(bool keys_ran_out, const players::MoveLog& log, const pc::Machine& machine, bool waiting);
    // Who calls: the replay, when the person stops it before its keys ran out.
    void taken_over(const players::MoveLog& log);
    // Who calls: the page, once the program has ended.
    void ended(const players::MoveLog& log, const pc::RunResult& result);

private:
    void finish(const players::MoveLog& log, analysis::Ending ending);

    // What was shown last; none at first, so the first screen shows the table.
    std::size_t moves_ = static_cast<std::size_t>(-1), unseen_ = static_cast<std::size_t>(-1);
    bool over_ = false;
    std::function<void(const std::string&)> say_;
};

}  // namespace app

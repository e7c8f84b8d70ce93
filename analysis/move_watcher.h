// A watcher at the keyboard that notes a game's moves off its screens: it sits over every
// other player, so it sees each screen the program hands over, whoever typed the keys that
// made it, and each key as it goes into the keyboard buffer. --analyse seats it over the
// script runner; the page seats it over the replay of a finished room's game.
#pragma once

#include <functional>
#include <vector>

#include "analysis.h"
#include "host_layer.h"
#include "machine.h"
#include "move_log.h"

namespace analysis {

class MoveWatcher final : public pc::HostLayer {
public:
    // `looked`, if given, is called after each screen is read into the log, before the call
    // goes on to the layers beneath (which may wait for a person): `waiting` says the program
    // waits for a key there.
    using Looked = std::function<void(const MoveLog& log, const pc::Machine& machine, bool waiting)>;
    explicit MoveWatcher(pc::Host& inner, Looked looked = {}) : HostLayer(inner), looked_(std::move(looked)) {}

    void look_for_keys(pc::Machine& machine) override;
    void wait_for_key(pc::Machine& machine) override;
    void pass_time(pc::Machine& machine, unsigned ms) override;
    void speaker(pc::Machine& machine, unsigned hz) override;

    const MoveLog& log() const { return log_; }

private:
    void look(pc::Machine& machine, bool waiting);
    // What the layers beneath put in the buffer behind what was there.
    void note_typed(pc::Machine& machine);

    MoveLog log_;
    Looked looked_;
    std::vector<pc::Key> unread_;  // the buffer as it stood before the layers beneath were called
};

// How a run ended, from the program's end and the moves the watcher saw.
Ending ending_of(const pc::RunResult& result, const MoveLog& log);

}  // namespace analysis

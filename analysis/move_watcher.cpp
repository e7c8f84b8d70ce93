#include "move_watcher.h"

#include <algorithm>

namespace analysis {

namespace {

// The keys in the buffer, oldest first; the buffer is left as it was.
std::vector<pc::Key> buffered(pc::KeyboardBuffer& keyboard) {
    std::vector<pc::Key> keys;
    for (std::size_t i = keyboard.size(); i > 0; --i) keys.push_back(keyboard.take());
    for (pc::Key key : keys) keyboard.push(key);
    return keys;
}

}  // namespace

void MoveWatcher::look_for_keys(pc::Machine& machine) {
    look(machine, false);
    inner().look_for_keys(machine);
    note_typed(machine);
}

void MoveWatcher::wait_for_key(pc::Machine& machine) {
    look(machine, true);
    inner().wait_for_key(machine);
    note_typed(machine);
}

void MoveWatcher::pass_time(pc::Machine& machine, unsigned ms) {
    look(machine, false);
    inner().pass_time(machine, ms);
    note_typed(machine);
}

void MoveWatcher::speaker(pc::Machine& machine, unsigned hz) {
    look(machine, false);
    inner().speaker(machine, hz);
    note_typed(machine);
}

void MoveWatcher::look(pc::Machine& machine, bool waiting) {
    unread_ = buffered(machine.keyboard);
    log_.look(machine.video, unread_);
    if (looked_) looked_(log_, machine, waiting);
}

// (A layer that held keys back and gave them again, as the computer's seat does with a
// person's, only appends too.)
void MoveWatcher::note_typed(pc::Machine& machine) {
    std::vector<pc::Key> now = buffered(machine.keyboard);
    if (now.size() >= unread_.size() && std::equal(unread_.begin(), unread_.end(), now.begin()))
        for (std::size_t i = unread_.size(); i < now.size(); ++i) log_.typed(now[i]);
    unread_ = std::move(now);
}

Ending ending_of(const pc::RunResult& result, const MoveLog& log) {
    if (log.winner()) return Ending::won;
    switch (result.cause) {
    case pc::Halt::Cause::break_key: return Ending::broken_off;
    case pc::Halt::Cause::out_of_input: return Ending::out_of_keys;
    case pc::Halt::Cause::exit: return result.status == 0 && log.exit_question_last() ? Ending::quit : Ending::other;
    case pc::Halt::Cause::signal: return Ending::other;
    }
    return Ending::other;
}

}  // namespace analysis

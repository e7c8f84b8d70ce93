#include "hint_layer.h"

#include <algorithm>

#include "hints.h"
#include "machine.h"
#include "screen_reader.h"

namespace players {

void HintLayer::look_for_keys(pc::Machine& machine) {
    look_at(machine);
    inner().look_for_keys(machine);
}

void HintLayer::wait_for_key(pc::Machine& machine) {
    look_at(machine);
    inner().wait_for_key(machine);
}

void HintLayer::pass_time(pc::Machine& machine, unsigned ms) {
    look_at(machine);
    inner().pass_time(machine, ms);
}

void HintLayer::set_shown(bool shown) {
    shown_ = shown;
    // Forgetting the position makes the next look write its hint again once hints are back on,
    // even if the board has not moved.
    if (shown || !shown_for_) return;
    shown_for_.reset();
    set_strip_line(kSource, "");
}

void HintLayer::look_at(const pc::Machine& machine) {
    if (!shown_) return;
    if (auto request = read_move_request(machine.video)) {
        if (shown_for_ == request->position) return;
        shown_for_ = request->position;
        std::string hint = hint_for(solution_, request->position);
        if (auto best = hinted_move(solution_, request->position); best && keys_ != Keys::none)
            hint += ", " + keys_words(*best, request->selected_cell, keys_ == Keys::cells);
        set_strip_line(kSource, hint);
        return;
    }
    if (!shown_for_) return;
    if (box_shown(machine.video) && !board_has_line(read_board(machine.video))) return;
    shown_for_.reset();
    set_strip_line(kSource, "");
}

}  // namespace players

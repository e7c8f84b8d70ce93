#include "cell_moves.h"

#include "machine.h"

namespace players {

namespace {

std::vector<int> free_neighbours(const Position& position, int cell) {
    std::vector<int> cells;
    for (int other = 0; other < kCells; ++other)
        if (next_to(cell, other) && position.cells[other] == Player::none) cells.push_back(other);
    return cells;
}

std::string either(const std::vector<int>& cells) {
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) text += i + 1 == cells.size() ? " or " : ", ";
        text += cell_number(cells[i]);
    }
    return text;
}

// "your friend's", "the computer's", "player 2's".
std::string possessive(const Sides& sides, Player player) { return side_in_sentence(sides, player) + "'s"; }

CellStep refused(std::string why) { return {{}, capitalised(std::move(why)) + ".", true}; }

std::string chosen_words(const Position& position, int cell) {
    return cell_number(cell) + " chosen: type " + either(free_neighbours(position, cell)) + " to slide it there.";
}

std::string not_your_turn(const Sides& sides, Player mover) {
    return capitalised("it is " + possessive(sides, mover) + " turn.");
}

}  // namespace

CellStep CellMoves::digit(const MoveRequest& request, int cell, const Sides& sides) {
    const Position& position = request.position;
    const Player mover = position.to_move;
    if (position.cells[cell] == mover) {
        std::vector<int> to = free_neighbours(position, cell);
        if (to.empty()) {
            from_.reset();
            return refused(cell_number(cell) + " cannot slide: no free cell is next to it");
        }
        from_ = cell;
        return {{}, chosen_words(position, cell), false};
    }
    if (!from_) {
        if (position.cells[cell] == Player::none) return refused("cell " + cell_number(cell) + " is empty: type one of your symbols first");
        return refused("that is " + possessive(sides, opponent(mover)) + " symbol");
    }
    int from = *from_;
    if (!next_to(from, cell)) return refused(cell_number(cell) + " is not next to " + cell_number(from));
    if (position.cells[cell] != Player::none) return refused("cell " + cell_number(cell) + " is taken");
    from_.reset();
    Move move{static_cast<std::int8_t>(from), static_cast<std::int8_t>(cell)};
    return {keys_for(position, move, request.selected_cell.value_or(from)), "", false};
}

std::string CellMoves::where_to_slide(const Position& position, const Sides& sides) const {
    const Player mover = position.to_move;
    if (std::optional<Player> own = own_side(sides); own && mover != *own) return not_your_turn(sides, mover);
    if (from_ && position.cells[*from_] == mover && !free_neighbours(position, *from_).empty())
        return chosen_words(position, *from_);
    std::vector<int> movable;
    for (int cell = 0; cell < kCells; ++cell)
        if (position.cells[cell] == mover && !free_neighbours(position, cell).empty()) movable.push_back(cell);
    if (movable.empty()) return "No symbol of " + side_in_sentence(sides, mover) + " can slide.";
    return "No symbol chosen: type " + either(movable) + " to choose one that can slide.";
}

void CellMoveLayer::look_for_keys(pc::Machine& machine) {
    std::size_t before = machine.keyboard.size();
    inner().look_for_keys(machine);
    take_typed_keys(machine, before);
}

void CellMoveLayer::wait_for_key(pc::Machine& machine) {
    std::size_t before = machine.keyboard.size();
    inner().wait_for_key(machine);
    take_typed_keys(machine, before);
}

void CellMoveLayer::pass_time(pc::Machine& machine, unsigned ms) {
    std::size_t before = machine.keyboard.size();
    inner().pass_time(machine, ms);
    take_typed_keys(machine, before);
}

TypedKey CellMoves::typed(pc::Key key, const std::optional<MoveRequest>& request, const Sides& sides) {
    bool sliding = request && !request->position.placing();
    bool is_digit = key.character >= '1' && key.character <= '9';
    if (!sliding || !is_digit) {
        reset();
        return {{key}, "", false, false};
    }
    std::optional<Player> own = own_side(sides);
    if (own && request->position.to_move != *own) {
        reset();
        return {{}, not_your_turn(sides, request->position.to_move), true, false};
    }
    CellStep step = digit(*request, key.character - '1', sides);
    TypedKey typed{{}, step.said, step.refused, !step.keys.empty()};
    for (const Keystroke& stroke : step.keys) typed.keys.push_back(stroke.key);
    return typed;
}

void CellMoveLayer::take_typed_keys(pc::Machine& machine, std::size_t before) {
    std::size_t total = machine.keyboard.size();
    if (total == before) return;  // nothing typed: no need to read the screen
    auto request = read_move_request(machine.video);
    std::vector<pc::Key> keys;
    for (std::size_t n = 0; n < total; ++n) keys.push_back(machine.keyboard.take());
    // The keys already there stay in front: they were typed first.
    for (std::size_t n = 0; n < before; ++n) machine.keyboard.push(keys[n]);
    for (std::size_t n = before; n < total; ++n) {
        TypedKey typed = moves_.typed(keys[n], request, sides_());
        if (!typed.said.empty()) tell(typed.said, typed.urgent);
        for (const pc::Key& key : typed.keys) machine.keyboard.push(key);
        // Once the move's keys are in, the screen they were read from no longer holds.
        if (typed.slide) request.reset();
    }
}

}  // namespace players

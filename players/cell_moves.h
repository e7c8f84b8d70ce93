// Moves by cell numbers in the sliding phase, for players who cannot see which symbol the
// Tabs have reached: typing 3 then 2 slides the symbol on 3 to 2. A layer at the keyboard
// takes the digits, and types the Tabs and the arrow the program needs, as the computer
// player does; a pair of cells that makes no move is refused in words, and nothing of it
// reaches the program. Digits in the placement, and every other key, pass as they came.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host_layer.h"
#include "keystrokes.h"
#include "screen_reader.h"
#include "screen_words.h"

namespace players {

// What one digit did, given the move the screen asks for.
struct CellStep {
    std::vector<Keystroke> keys;  // the move's keys, once both cells make one
    std::string said;             // words for the person: the cells it may go to, or why not
    bool refused = false;
};

// What one key the person typed becomes.
struct TypedKey {
    std::vector<pc::Key> keys;  // to hand on: the key itself, a slide's keys, or none
    std::string said;           // words for the person, if any
    bool urgent = false;        // a refusal
    bool slide = false;         // `keys` make a slide: the screen it was read from no longer holds
};

// The digits typed so far: the first names the symbol, the second where it goes. Pure, so
// any front end can drive it.
class CellMoves {
public:
    // Who calls: the layer below, and the page in a room (which has no machine), with each
    // key the person typed and the move the screen asked for when it was typed (none where
    // it asks none, or no longer shows what is asked). Digits while the person's symbol is
    // to slide are taken; every other key passes.
    TypedKey typed(pc::Key key, const std::optional<MoveRequest>& request, const Sides& sides);
    // Who calls: the layer below, with each digit (`cell` 0 to 8) typed while `request`
    // asks the mover to slide. A digit on another of the mover's symbols chooses that one
    // instead.
    CellStep digit(const MoveRequest& request, int cell, const Sides& sides);
    // A key that is no digit, or a screen that asks for no slide: the first cell is let go.
    void reset() { from_.reset(); }
    std::optional<int> chosen() const { return from_; }
    // Who calls: the answer to the question where the selected symbol can slide, with moves
    // by cell numbers on, where `position` is asked a slide in: the chosen symbol and the
    // cells to type for it, or, with none chosen, the cells of the mover's that can slide.
    std::string where_to_slide(const Position& position, const Sides& sides) const;

private:
    std::optional<int> from_;
};

class CellMoveLayer final : public pc::HostLayer {
public:
    // `sides` says which sides the person plays (all where nobody else does), so digits
    // typed for the computer's or a friend's turn are refused, not kept for later.
    CellMoveLayer(pc::Host& inner, Sides sides) : CellMoveLayer(inner, [sides] { return sides; }) {}
    // The same where the sides change during the run (a room's seats swap with each game):
    // `sides` is asked with each key.
    CellMoveLayer(pc::Host& inner, std::function<Sides()> sides) : HostLayer(inner), sides_(std::move(sides)) {}

    void look_for_keys(pc::Machine& machine) override;
    void wait_for_key(pc::Machine& machine) override;
    void pass_time(pc::Machine& machine, unsigned ms) override;
    // Who calls: the front end beneath, for the question where a symbol can slide.
    const CellMoves& moves() const { return moves_; }

private:
    // Goes through the keys the front end beneath put in during a call that began with
    // `before` keys waiting.
    void take_typed_keys(pc::Machine& machine, std::size_t before);

    std::function<Sides()> sides_;
    CellMoves moves_;
};

}  // namespace players

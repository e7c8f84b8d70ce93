// The screen in words, for players who cannot see it: the whole of what a screen shows as
// a few lines, and the change from one screen to the next as the one sentence that tells
// it. Both read the page only (through read_screen), so they speak alike for a person, a
// replay, the computer and anyone else at the keyboard.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "screen_reader.h"
#include "video.h"

namespace players {

// What changed, to be said now. `urgent` for a refusal or a win: a screen reader may
// interrupt itself for it.
struct Sentence {
    std::string text;  // empty: nothing a player needs to hear changed
    bool urgent = false;
    friend bool operator==(const Sentence&, const Sentence&) = default;
};

// Who plays which side, as the front end knows it (never from the screen): the computer
// from --computer or a room's seats line, and the seat a room gave this front end. The
// words name those sides' moves so ("The computer placed on 5.", "Your friend moved from 9
// to 6."); every other side is "Player 1" or "Player 2", as the turn label says.
struct Sides {
    std::optional<Player> computer;
    std::optional<Player> me;  // the seat a room gave this front end; none alone or watching
    bool watching = false;     // a room's watcher: its keys go nowhere, so none are offered
    friend bool operator==(const Sides&, const Sides&) = default;
};

// "The computer", "Your friend" (the other seat of a room), else "Player 1" or "Player 2".
std::string side_name(const Sides& sides, Player player);
// The same inside a sentence: "the computer", "your friend", "player 1".
std::string side_in_sentence(const Sides& sides, Player player);
// The side the person at this front end plays: the room's seat, else the side the computer
// leaves, else nothing (two people at one keyboard, a watcher).
std::optional<Player> own_side(const Sides& sides);

// Who calls: the text front end when asked for everything, the page for its review text.
// The whole of what `page` shows, line by line.
std::vector<std::string> describe_screen(const pc::VideoBuffer& page, const Sides& sides = {});

// Who calls: every words front end, at each moment the program waits for a key (and the
// text front end also while the credits are typed). The change from `before` to `after`.
Sentence describe_change(const pc::VideoBuffer& before, const pc::VideoBuffer& after, const Sides& sides = {});

// Who calls: the page's text board. The nine cells of the board on `page` as words ("1
// empty", "5 player 1, selected", "4 covered"); empty when the page shows no board.
std::vector<std::string> board_cells(const pc::VideoBuffer& page);

// The same, for what a caller has already read. The computer's own selections (its Tabs)
// are not told: only its move.
std::vector<std::string> describe_view(const ScreenView& view, const Sides& sides = {});
Sentence describe_change(const ScreenView& before, const ScreenView& after, const Sides& sides = {});

// The board and the turn as words: "Player 1, place a symbol." and "Board: 1 empty, 2
// player 1, ...". Empty where `view` shows no board.
std::vector<std::string> describe_board(const ScreenView& view);

// The number a cell goes by, as the key that chooses it: cell 0 is "1".
std::string cell_number(int cell);

// A sentence's first letter in capitals, as a sentence starts.
std::string capitalised(std::string text);

}  // namespace players

// The screen in words, for players who cannot see it: the whole of what a screen shows as
// a few lines, and the change from one screen to the next as the one sentence that tells
// it. Both read the page only (through read_screen), so they speak alike for a person, a
// replay, the computer and anyone else at the keyboard.
#pragma once

#include <array>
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

// Who calls: the text front end when asked for everything, the page for its review text.
// The whole of what `page` shows, line by line.
std::vector<std::string> describe_screen(const pc::VideoBuffer& page);

// Who calls: every words front end, at each moment the program waits for a key (and the
// text front end also while the credits are typed). The change from `before` to `after`.
Sentence describe_change(const pc::VideoBuffer& before, const pc::VideoBuffer& after);

// Who calls: the page's text board. The nine cells of the board on `page` as words ("1
// empty", "5 player 1, selected", "4 covered"); empty when the page shows no board.
std::vector<std::string> board_cells(const pc::VideoBuffer& page);

// The same, for what a caller has already read.
std::vector<std::string> describe_view(const ScreenView& view);
Sentence describe_change(const ScreenView& before, const ScreenView& after);

}  // namespace players

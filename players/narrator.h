// When a words front end speaks: what it told last, and the moments worth a sentence. Each
// front end that carries words (the text front end, the page, the window's title) keeps one,
// so all of them say the same at the same moments.
#pragma once

#include <string>
#include <vector>

#include "screen_words.h"
#include "video.h"

namespace players {

class Narrator {
public:
    // Who calls: a front end each time the program waits for a key, and once the program
    // has ended. The change since the screen last told; empty text when nothing is new.
    Sentence at_wait(const pc::VideoBuffer& page);
    // Who calls: a front end when the program takes one look for a key without waiting.
    // The same, except on the credits, which look between one typed character and the next
    // turning bar, where a half typed line looks whole: they are told at their delays.
    Sentence at_look(const pc::VideoBuffer& page);
    // Who calls: a front end at each delay the program makes. The same as at_wait: in a
    // delay the credits show their turning bar on the line being typed. A layer that
    // types for the person (a replay, the computer) takes the program's waits for itself,
    // so its moves and the boxes it closes are seen here.
    Sentence at_delay(const pc::VideoBuffer& page);
    // Who calls: a front end asked for everything. The whole screen; what comes next is
    // told from here.
    std::vector<std::string> whole_screen(const pc::VideoBuffer& page);

private:
    Sentence tell(const pc::VideoBuffer& page, const ScreenView& view);

    pc::VideoBuffer told_;  // blank at first: the first screen is told whole
    ScreenView told_view_ = read_screen(told_);
};

}  // namespace players

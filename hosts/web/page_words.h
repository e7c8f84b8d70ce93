// The page's words for screen readers: at each moment the narrator finds worth a sentence,
// the sentence goes to the page's live region, and the board and the whole screen to its
// review text (page/words.js).
#pragma once

#include "machine.h"
#include "narrator.h"
#include "screen_words.h"
#include "video.h"

namespace web {

// Who calls: whatever tells the page's words (the web host through PageWords, the room
// client). `sentence` to the live region, and the board and the screen on `page` to the
// review text; nothing when the sentence is empty.
void show_words(const pc::VideoBuffer& page, const players::Sentence& sentence);

class PageWords {
public:
    // Who calls: the web host when the program waits for a key, takes one look for a
    // key, and makes a delay. Reads the machine's page only.
    void at_wait(const pc::Machine& machine);
    void at_look(const pc::Machine& machine);
    void at_delay(const pc::Machine& machine);

private:
    players::Narrator narrator_;
};

}  // namespace web

// The page's words for screen readers: at each moment the narrator finds worth a sentence,
// the sentence goes to the page's live region, and the board and the whole screen to its
// review text (page/words.js).
#pragma once

#include "machine.h"
#include "narrator.h"

namespace web {

class PageWords {
public:
    // Who calls: the web host when the program waits for a key, takes one look for a
    // key, and makes a delay. Reads the machine's page only.
    void at_wait(const pc::Machine& machine);
    void at_look(const pc::Machine& machine);
    void at_delay(const pc::Machine& machine);

private:
    void show(const pc::Machine& machine, const players::Sentence& sentence);

    players::Narrator narrator_;
};

}  // namespace web

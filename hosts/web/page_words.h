// The page's words for screen readers: at each moment the narrator finds worth a sentence,
// the sentence goes to the page's live region, and the board, the whole screen and the moves
// so far to its review text (page/words.js). The keys that ask (the question keys, and
// Ctrl+L where the browser leaves it to the page) are answered there too.
#pragma once

#include <optional>
#include <string_view>

#include "cell_moves.h"
#include "keyboard.h"
#include "machine.h"
#include "narrator.h"
#include "questions.h"
#include "screen_words.h"
#include "video.h"

namespace web {

// Who calls: whatever tells the page's words (the web host through PageWords, the room
// client). `sentence` to the live region, and the board and the screen on `page` and the
// moves `narrator` has read so far to the review text; nothing when the sentence is empty.
void show_words(const pc::VideoBuffer& page, const players::Sentence& sentence, const players::Narrator& narrator);
// Who calls: the same, for words about no screen (a layer's refusal, a room's news).
void say_words(std::string_view sentence, bool urgent);

// Who calls: the page's main, once: the key help for screen readers names the question keys,
// and with moves by cell numbers says how to type them.
void show_words_key_help(bool cell_moves);

// A key that asks rather than plays: a question key, or Ctrl+L for the whole screen.
struct PageQuestion {
    std::optional<players::Question> question;  // none: the whole screen
};
// Who calls: the web host and the room client with each key the person typed, before it
// goes anywhere. The question it asks, if any; such a key never reaches the program.
std::optional<PageQuestion> page_question(pc::Key key);
// The answer to `asked` from `page`, as one sentence for the live region.
players::Sentence answer(players::Narrator& narrator, const PageQuestion& asked, const pc::VideoBuffer& page);

class PageWords {
public:
    // `sides`: who plays which side, as the page's address says (the computer).
    explicit PageWords(const players::Sides& sides) { narrator_.set_sides(sides); }

    // Who calls: the web host when the program waits for a key, takes one look for a
    // key, and makes a delay. Reads the machine's page only.
    void at_wait(const pc::Machine& machine);
    void at_look(const pc::Machine& machine);
    void at_delay(const pc::Machine& machine);
    // Who calls: the web host with each key of the person's it hands to the program, so a
    // refusal that follows says why.
    void note_own_key(pc::Key key) { narrator_.note_own_key(key); }
    // Who calls: the web host, with moves by cell numbers: the digits typed so far answer
    // where a symbol can slide.
    void use_cell_moves(const players::CellMoves& moves) { narrator_.use_cell_moves(moves); }
    // Who calls: the web host for a key that asks.
    void answer(const PageQuestion& asked, const pc::Machine& machine);
    // Who calls: the web host, with the words of a layer at the keyboard (a refused move by
    // cell numbers).
    void tell(std::string_view sentence, bool urgent);

private:
    players::Narrator narrator_;
};

}  // namespace web

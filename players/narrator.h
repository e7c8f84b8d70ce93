// When a words front end speaks: what it told last, and the moments worth a sentence. Each
// front end that carries words (the text front end, the page, the window's title) keeps one,
// so all of them say the same at the same moments. It also keeps what the questions need:
// the moves read off the screens so far and the last sentence told.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "keyboard.h"
#include "move_log.h"
#include "questions.h"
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

    // Who calls: a front end that took a question key, with the screen now. The answer;
    // what comes next is still told from the screen last told.
    std::vector<std::string> answer(Question question, const pc::VideoBuffer& page);

    // Who calls: a front end with each key of its own person it hands to the program (not
    // those of a replay or the computer): a refusal box that follows says why, read from
    // the board the key was typed at.
    void note_own_key(pc::Key key) { own_key_ = key; }

    // Who calls: the front end, once it knows (a room tells its seats after the start).
    void set_sides(const Sides& sides) { sides_ = sides; }
    const Sides& sides() const { return sides_; }
    // Who calls: a front end with moves by cell numbers, once: the question where the
    // selected symbol slides is answered from the cell the person typed, in `moves`, which
    // outlives this narrator's answers.
    void use_cell_moves(const CellMoves& moves) { cell_moves_ = &moves; }
    // Who calls: a front end that lists the moves (the page's log). Those read so far.
    const MoveLog& moves() const { return moves_; }

    // Who calls: a front end that tells the person more than the screen's changes (a room's
    // news, a refused cell move): F9 says it again.
    void said(const std::string& sentence) {
        if (!sentence.empty()) last_ = sentence;
    }

private:
    Sentence tell(const pc::VideoBuffer& page, const ScreenView& view);

    pc::VideoBuffer told_;  // blank at first: the first screen is told whole
    ScreenView told_view_ = read_screen(told_);
    Sides sides_;
    std::optional<pc::Key> own_key_;  // typed since the screen last told
    MoveLog moves_;
    const CellMoves* cell_moves_ = nullptr;
    std::string last_;
};

}  // namespace players

#include "narrator.h"

#include "landmarks.h"
#include "refusal_reasons.h"

namespace players {

namespace {

bool is_refusal(const ScreenView& view) {
    if (!view.box) return false;
    for (std::string_view refusal : landmarks::kRefusals)
        if (view.box->message == refusal) return true;
    return false;
}

// "Invalid position. Press a key." with the reason: "Invalid position: cell 5 is taken.
// Press a key."
Sentence with_reason(Sentence sentence, const std::string& reason) {
    std::size_t stop = sentence.text.find(". Press a key.");
    if (reason.empty() || stop == std::string::npos) return sentence;
    sentence.text.insert(stop, ": " + reason);
    return sentence;
}

}  // namespace

Sentence Narrator::at_wait(const pc::VideoBuffer& page) {
    if (page.bytes() == told_.bytes()) return {};
    return tell(page, read_screen(page));
}

Sentence Narrator::at_look(const pc::VideoBuffer& page) {
    if (page.bytes() == told_.bytes()) return {};
    ScreenView view = read_screen(page);
    // Leaving before tell keeps told_ as it was, so the lines passed over here are still new at
    // the next delay.
    if (view.kind == ScreenView::Kind::credits) return {};
    return tell(page, view);
}

Sentence Narrator::at_delay(const pc::VideoBuffer& page) { return at_wait(page); }

std::vector<std::string> Narrator::whole_screen(const pc::VideoBuffer& page) {
    told_ = page;
    told_view_ = read_screen(page);
    moves_.look(page);
    return describe_view(told_view_, sides_);
}

std::vector<std::string> Narrator::answer(Question question, const pc::VideoBuffer& page) {
    ScreenView view = read_screen(page);
    return players::answer(question, {view, moves_, last_, sides_, cell_moves_});
}

Sentence Narrator::tell(const pc::VideoBuffer& page, const ScreenView& view) {
    Sentence sentence = describe_change(told_view_, view, sides_);
    // The refusal of this person's own key: the board it was typed at says why.
    if (own_key_ && is_refusal(view) && !is_refusal(told_view_))
        sentence = with_reason(sentence, refusal_reason(told_view_, *own_key_));
    own_key_.reset();
    moves_.look(page);
    told_ = page;
    told_view_ = view;
    said(sentence.text);
    return sentence;
}

}  // namespace players

/*
 * Remembers the last page told together with its reading and speaks the difference from it; tell
 * replaces both at once, so they must not be set apart.
 */
#include "narrator.h"

namespace players {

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
    return describe_view(told_view_);
}

Sentence Narrator::tell(const pc::VideoBuffer& page, const ScreenView& view) {
    Sentence sentence = describe_change(told_view_, view);
    told_ = page;
    told_view_ = view;
    return sentence;
}

}  // namespace players

#include "page_words.h"

#include <emscripten.h>

#include <string>

namespace {

// clang-format off
// Lines go across joined by new lines; the page splits them.
EM_JS(void, js_words, (const char* sentence, bool urgent, const char* cells, const char* screen), {
    if (typeof tapatanWords !== "undefined")
        tapatanWords.tell(UTF8ToString(sentence), urgent, UTF8ToString(cells), UTF8ToString(screen));
});
// clang-format on

std::string lines(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += part + "\n";
    return text;
}

}  // namespace

namespace web {

void show_words(const pc::VideoBuffer& page, const players::Sentence& sentence) {
    if (sentence.text.empty()) return;
    js_words(sentence.text.c_str(), sentence.urgent, lines(players::board_cells(page)).c_str(),
             lines(players::describe_screen(page)).c_str());
}

void PageWords::at_wait(const pc::Machine& machine) { show_words(machine.video, narrator_.at_wait(machine.video)); }
void PageWords::at_look(const pc::Machine& machine) { show_words(machine.video, narrator_.at_look(machine.video)); }
void PageWords::at_delay(const pc::Machine& machine) { show_words(machine.video, narrator_.at_delay(machine.video)); }

}  // namespace web

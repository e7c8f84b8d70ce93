#include "page_words.h"

#include <emscripten.h>

#include <string>

namespace {

// clang-format off
// Lines go across joined by new lines; the page splits them.
// The log of the moves begins at `first_move`, after the words `before` on the moves it
// never saw (empty where it saw the game from its start).
EM_JS(void, js_words, (const char* sentence, bool urgent, const char* cells, const char* screen, const char* moves,
                       const char* before, int first_move), {
    if (typeof tapatanWords !== "undefined")
        tapatanWords.tell(UTF8ToString(sentence), urgent, UTF8ToString(cells), UTF8ToString(screen), UTF8ToString(moves),
                          UTF8ToString(before), first_move);
});
EM_JS(void, js_words_key_help, (const char* help), {
    const line = document.getElementById("key-help-words");
    if (line) line.textContent = UTF8ToString(help);
});
EM_JS(void, js_say, (const char* sentence, bool urgent), {
    if (typeof tapatanWords !== "undefined") tapatanWords.say(UTF8ToString(sentence), urgent);
});
// clang-format on

std::string lines(const std::vector<std::string>& parts) {
    // Every part gets a new line, the last one too: "a" and "b" become "a\nb\n", and no parts give
    // an empty text.
    std::string text;
    for (const std::string& part : parts) text += part + "\n";
    return text;
}

// Ctrl+L's character, as the BIOS reports it: the text front end's key for the whole screen
// too.
constexpr std::uint8_t kWholeScreenCharacter = 0x0c;

}  // namespace

namespace web {

void show_words(const pc::VideoBuffer& page, const players::Sentence& sentence, const players::Narrator& narrator) {
    if (sentence.text.empty()) return;
    js_words(sentence.text.c_str(), sentence.urgent, lines(players::board_cells(page)).c_str(),
             lines(players::describe_screen(page, narrator.sides())).c_str(),
             lines(players::move_entries(narrator.moves(), narrator.sides())).c_str(),
             players::moves_before(narrator.moves(), narrator.sides()).c_str(),
             static_cast<int>(players::first_move_number(narrator.moves())));
}

void say_words(std::string_view sentence, bool urgent) {
    if (!sentence.empty()) js_say(std::string(sentence).c_str(), urgent);
}

void show_words_key_help(bool cell_moves) {
    std::string help = "Questions, answered in words and never the game's: " + players::question_keys_help() +
                       "; Ctrl+L the whole screen, where the browser leaves it to the page.";
    if (cell_moves) help += " While symbols slide, type a symbol's cell, then the cell it slides to.";
    js_words_key_help(help.c_str());
}

std::optional<PageQuestion> page_question(pc::Key key) {
    if (key.character == kWholeScreenCharacter) return PageQuestion{};
    if (auto question = players::question_of(key)) return PageQuestion{question};
    return std::nullopt;
}

players::Sentence answer(players::Narrator& narrator, const PageQuestion& asked, const pc::VideoBuffer& page) {
    std::vector<std::string> answer =
        asked.question ? narrator.answer(*asked.question, page) : narrator.whole_screen(page);
    players::Sentence sentence;
    for (const std::string& line : answer) {
        if (!sentence.text.empty()) sentence.text += ' ';
        sentence.text += line;
    }
    return sentence;
}

void PageWords::at_wait(const pc::Machine& machine) {
    show_words(machine.video, narrator_.at_wait(machine.video), narrator_);
}
void PageWords::at_look(const pc::Machine& machine) {
    show_words(machine.video, narrator_.at_look(machine.video), narrator_);
}
void PageWords::at_delay(const pc::Machine& machine) {
    show_words(machine.video, narrator_.at_delay(machine.video), narrator_);
}

void PageWords::answer(const PageQuestion& asked, const pc::Machine& machine) {
    show_words(machine.video, web::answer(narrator_, asked, machine.video), narrator_);
}

void PageWords::tell(std::string_view sentence, bool urgent) {
    say_words(sentence, urgent);
    narrator_.said(std::string(sentence));
}

}  // namespace web

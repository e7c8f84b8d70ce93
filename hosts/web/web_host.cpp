#include "web_host.h"

#include <cmath>
#include <variant>

#include "browser.h"
#include "browser_keys.h"
#include "cell_moves.h"
#include "front_end_run.h"
#include "machine_screen.h"
#include "press_effect.h"

namespace web {

WebHost::WebHost(CanvasDisplay& display, const players::Sides& sides)
    : display_(display), words_(sides), start_ms_(clock_ms()) {
    blink_from(start_ms_);
}

std::uint64_t WebHost::now_ms() const {
    // Whole milliseconds since the start: a clock of 1250.7 with a start of 1000.2 gives 250.
    return static_cast<std::uint64_t>(std::floor(clock_ms() - start_ms_));
}

void WebHost::look_for_keys(pc::Machine& machine) {
    words_.at_look(machine);
    take_events(machine);
}

void WebHost::wait_for_key(pc::Machine& machine) {
    words_.at_wait(machine);
    // Taken before the loop, so a key that has already arrived ends the wait without a sleep. A
    // mouse event only wakes the loop, which then sleeps again.
    take_events(machine);
    while (machine.keyboard.empty()) sleep(machine, std::nullopt);
}

void WebHost::pass_time(pc::Machine& machine, unsigned ms) {
    words_.at_delay(machine);
    std::uint64_t deadline = now_ms() + ms;
    // Sleeps at least once, so even a delay of 0 draws the screen and takes in events. An event
    // that wakes it early does not shorten the delay, as the deadline stays fixed.
    do {
        sleep(machine, deadline);
    } while (now_ms() < deadline);
}

// The `web::` is needed: a bare `speaker` would find this member instead.
void WebHost::speaker(pc::Machine&, unsigned hz) { web::speaker(hz, now_ms()); }

// The program has the mouse from now on: it learns where the pointer already is.
void WebHost::set_strip_line(std::string_view source, std::string_view text) {
    if (strip_.set(source, text)) show_strip(strip_.text());
}

void WebHost::mouse_reset(pc::Machine& machine) {
    program_has_mouse();
    // Nothing is reported until a first mouse event has been seen.
    if (last_mouse_) machine.mouse.report(last_mouse_->row, last_mouse_->column, last_mouse_->buttons);
}

void WebHost::show_last_picture(pc::Machine& machine) {
    display_.present(machine);
    words_.at_wait(machine);
}

void WebHost::sleep(pc::Machine& machine, std::optional<std::uint64_t> deadline) {
    std::uint64_t now = now_ms();
    display_.present(machine);
    // The page blinks by itself: only the delay's end and the next key repeat wake us.
    std::optional<std::uint64_t> wake = deadline;
    if (auto repeat = typematic_.deadline(); repeat && (!wake || *repeat < *wake)) wake = repeat;
    std::optional<double> timeout;
    // A wake time already past must give 0, as the unsigned subtraction would wrap. With now at
    // 380, a wake at 500 sleeps 120 ms and one at 370 does not wait.
    if (wake) timeout = *wake > now ? static_cast<double>(*wake - now) : 0.0;
    sleep_until_event(timeout, !deadline);
    take_events(machine);
}

void WebHost::take_events(pc::Machine& machine) {
    // Events go before repeats, so a release that is already queued stops its key before another
    // repeat is typed.
    while (auto event = take_event()) {
        if (const auto* key = std::get_if<KeyEvent>(&*event)) {
            key_down(machine, *key);
        } else if (const auto* release = std::get_if<KeyRelease>(&*event)) {
            if (auto physical = physical_key_of(release->code)) typematic_.release(*physical);
        } else if (std::holds_alternative<FocusLost>(*event)) {
            // The releases of keys held now may go to another window, and without this they would
            // repeat on.
            typematic_.release_all();
        } else if (const auto* mouse = std::get_if<MouseEvent>(&*event)) {
            last_mouse_ = *mouse;
            machine.mouse.report(mouse->row, mouse->column, mouse->buttons);
        }
    }
    while (auto repeat = typematic_.next_repeat(now_ms())) type_ahead_.deliver({&*repeat, 1}, machine.keyboard);
}

void WebHost::key_down(pc::Machine& machine, const KeyEvent& event) {
    keyboard::Effect effect = pc_effect_of(event);
    // A key that asks is answered in words and never reaches the program.
    if (effect.kind == keyboard::Effect::Kind::key)
        if (auto asked = page_question(effect.key)) return words_.answer(*asked, machine);
    auto key = physical_key_of(event.code);
    auto typed = keyboard::carry_out(effect, key.value_or(keyboard::PhysicalKey::none), machine, type_ahead_, typematic_,
                                     now_ms());
    if (typed) words_.note_own_key(*typed);
}

void WebHost::tell(std::string_view sentence, bool urgent) { words_.tell(sentence, urgent); }

void run_in_page(void (*program)(), const pc::Seating& seating, const PageWordsOptions& words,
                 const std::function<void(const pc::RunResult&)>& ended) {
    CanvasDisplay display;
    WebHost host(display, words.sides);
    // Cell numbers are the person's own keys: the layer sits next to the page, under every
    // other player, as in the text front end.
    std::optional<players::CellMoveLayer> cells;
    if (words.cell_moves) host.use_cell_moves(cells.emplace(host, words.sides).moves());
    pc::Host& front_end = cells ? static_cast<pc::Host&>(*cells) : host;
    auto shown = [&](pc::Machine& machine, const pc::RunResult&) { host.show_last_picture(machine); };
    pc::RunResult result = host::run_machine(front_end, program, {seating, {}, true}, shown);
    if (ended) ended(result);
    program_ended(result.status);  // which also silences the speaker
}

}  // namespace web

#include "machine.h"

#include <cassert>

#include "pc.h"

namespace pc {

namespace {
// Ctrl+C counts as a break only while nothing older is waiting in front of it.
bool is_break(const Key& key) { return key == kCtrlC; }

// Marks the machine as the one running for as long as the program runs, however it ends.
class RunningScope {
public:
    explicit RunningScope(Machine* machine) {
        detail::running = machine;
        detail::running_page = &machine->video;
    }
    ~RunningScope() {
        detail::running = nullptr;
        detail::running_page = nullptr;
    }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
};
}  // namespace

Machine::Machine(Host& host) : host_(host) {
    // The screen as a DOS prompt leaves it: blank, light grey on black, cursor at the top.
    video.fill(' ', 0x07);
    // The console attribute starts as the cell under the cursor, blink bit cleared.
    console.attribute = video.read(cell_offset(static_cast<std::int16_t>(cursor.row),
                                               static_cast<std::int16_t>(cursor.column)) + 1) & 0x7F;
}

RunResult Machine::run(const std::function<void()>& program) {
    assert(!detail::running && "one machine runs at a time");
    RunningScope running(this);
    empty_polls_ = 0;
    try {
        program();
    } catch (const Halt& halt) {
        return {halt.cause, halt.status};
    }
    // The program's main never returns; if one does, DOS would end it with status 0.
    return {Halt::Cause::exit, 0};
}

bool Machine::key_waiting() {
    auto something_waiting = [this] {
        if (keyboard.pending_scan) return true;
        if (keyboard.empty()) return false;
        if (is_break(keyboard.oldest())) throw Halt{Halt::Cause::break_key, 130};
        return true;
    };
    if (something_waiting()) {
        empty_polls_ = 0;
        return true;
    }
    if (++empty_polls_ == 1) {
        host_.look_for_keys(*this);
    } else {
        host_.wait_for_key(*this);
    }
    if (something_waiting()) {
        empty_polls_ = 0;
        return true;
    }
    return false;
}

Key Machine::read_key() {
    empty_polls_ = 0;
    while (keyboard.empty()) host_.wait_for_key(*this);
    return keyboard.take();
}

std::uint8_t Machine::read_character() {
    empty_polls_ = 0;
    if (keyboard.pending_scan) {
        std::uint8_t scan = *keyboard.pending_scan;
        keyboard.pending_scan.reset();
        return scan;
    }
    Key key = read_key();
    // Extended keys type no character: hand out 0 now and the scan code next time.
    if (key.character == 0) {
        keyboard.pending_scan = key.scan;
        return 0;
    }
    return key.character;
}

void Machine::pass_time(unsigned ms) {
    empty_polls_ = 0;
    host_.pass_time(*this, ms);
}

void Machine::print_screen() {
    for (int row = 0; row < kScreenRows; ++row) {
        for (int column = 0; column < kScreenColumns; ++column) {
            std::uint8_t c = video.read(cell_offset(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)));
            printer.write(c == 0 ? ' ' : c);
        }
        printer.write('\r');
        printer.write('\n');
    }
}

void Machine::set_speaker(unsigned hz) {
    if (hz == speaker_hz) return;
    speaker_hz = hz;
    host_.speaker(*this, hz);
}

}  // namespace pc

/*
 * Applies one key press to the machine and returns a key only when one was typed; break leaves by
 * exception.
 */
#include "press_effect.h"

namespace keyboard {

std::optional<pc::Key> carry_out(const Effect& effect, PhysicalKey key, pc::Machine& machine, TypeAhead& type_ahead,
                                 Typematic& typematic, std::uint64_t now_ms) {
    switch (effect.kind) {
    case Effect::Kind::nothing: break;
    case Effect::Kind::key:
        type_ahead.deliver({&effect.key, 1}, machine.keyboard);
        // Runs even when deliver dropped the key, so holding it still repeats.
        typematic.press(key, effect.key, now_ms);
        return effect.key;
    case Effect::Kind::break_key: throw pc::Halt{pc::Halt::Cause::break_key, 130};
    case Effect::Kind::print_screen: machine.print_screen(); break;
    }
    return std::nullopt;
}

}  // namespace keyboard

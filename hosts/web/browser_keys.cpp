#include "browser_keys.h"

#include <string_view>

#include "scan_codes.h"

namespace web {

std::optional<pc::Key> pc_key_of(const KeyEvent& event) {
    std::string_view code = event.code;
    auto typed = [&]() -> std::uint8_t { return event.key.size() == 1 ? static_cast<std::uint8_t>(event.key[0]) : 0; };
    if (code.starts_with("Key") && code.size() == 4) {
        auto scan = pc::scan::of_letter(code[3]);
        if (event.ctrl) return pc::Key{*scan, static_cast<std::uint8_t>(code[3] - 'A' + 1)};
        return pc::Key{*scan, typed()};
    }
    if (code.starts_with("Digit") && code.size() == 6) return pc::Key{*pc::scan::of_digit(code[5]), typed()};
    struct Named { std::string_view code; std::uint8_t scan, character; };
    static constexpr Named kNamed[] = {
        {"Escape", pc::scan::esc, 27}, {"Tab", pc::scan::tab, 9}, {"Enter", pc::scan::enter, 13},
        {"Space", pc::scan::space, 32}, {"Backspace", pc::scan::backspace, 8},
        {"ArrowUp", pc::scan::up, 0}, {"ArrowDown", pc::scan::down, 0},
        {"ArrowLeft", pc::scan::left, 0}, {"ArrowRight", pc::scan::right, 0},
        {"F1", 59, 0}, {"F2", 60, 0}, {"F3", 61, 0},
    };
    for (const Named& n : kNamed)
        if (n.code == code) return pc::Key{n.scan, n.character};
    return std::nullopt;
}

}  // namespace web

#include "spoken_line.h"

#include "utf8.h"

namespace text {

std::string spoken_line(std::string_view line, bool utf8_terminal) {
    std::string shown;
    while (!line.empty()) {
        char32_t u = first_character(line);
        std::size_t length = 1;
        if (u != 0xFFFD || line.starts_with("\uFFFD")) length = u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
        std::string_view character = line.substr(0, length);
        line.remove_prefix(length);
        bool control = u < 0x20 || (u >= 0x7F && u <= 0x9F);
        if (control || u == 0xFFFD)
            shown += '?';
        else if (u < 0x80 || utf8_terminal)
            shown += character;
        else
            shown += u == U'\u2192' ? "->" : u == U'\u00b7' ? "|" : "?";
    }
    return shown;
}

}  // namespace text

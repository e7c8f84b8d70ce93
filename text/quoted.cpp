/*
 * Both functions work byte by byte; file_name hands the whole name to quoted at the first byte
 * outside 0x20 to 0x7E.
 */
#include "quoted.h"

namespace text {

std::string quoted(std::string_view text, std::size_t shown) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "'";
    for (unsigned char c : text.substr(0, shown)) {
        if (c == '\\' || c == '\'') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            // Reading c as unsigned keeps the index within kHex: byte 0xE9 gives 14 and 9, written
            // as \xE9.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    out += '\'';
    if (text.size() > shown) out += "...";
    return out;
}

std::string file_name(std::string_view name) {
    for (unsigned char c : name)
        if (c < 0x20 || c >= 0x7F) return quoted(name, 4096);
    return std::string(name);
}

}  // namespace text

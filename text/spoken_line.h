// A line of words as the words front end writes it to a terminal, a pipe or a file: every
// control character (C0, DEL and C1) shown as '?', so text that came from elsewhere (a
// room's notice over the network) cannot drive the terminal; and where the terminal's
// characters are not UTF-8, the few signs the words use as plain stand-ins ("best 3->2").
#pragma once

#include <string>
#include <string_view>

namespace text {

// `line` is UTF-8; anything that is not well-formed is shown as '?' too.
std::string spoken_line(std::string_view line, bool utf8_terminal);

}  // namespace text

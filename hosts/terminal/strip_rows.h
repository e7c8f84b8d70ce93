// The strip beside the picture as the rows below it show it in a terminal: the text
// wrapped at spaces over the rows there are, so a link is never cut in the middle where
// there is room for it, and nothing in it that a terminal would obey.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace terminal {

// Who calls: the terminal screen, each time the strip or the terminal's size changes.
// `rows` rows of at most `width` columns (one a character), whole words to a row; a word
// wider than a row is cut. Where the text needs more rows, the last one is filled with as
// much of the rest as fits and ends with an ellipsis. Control characters (C1 among them)
// and bytes that are not well-formed UTF-8 show as '?'; without `utf8`, the strip's few
// signs have plain stand-ins and any other character is '?'.
std::vector<std::string> strip_rows(std::string_view text, int width, int rows, bool utf8);

}  // namespace terminal

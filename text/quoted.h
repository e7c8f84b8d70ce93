// Text from outside (a script's token, an unknown option) as a message shows it.
#pragma once

#include <string>
#include <string_view>

namespace text {

// `text` in single quotes with control and non-ASCII bytes escaped as \xHH (and \ and '
// escaped too), so nothing quoted can drive the terminal, cut after `shown` bytes with "..."
// after the closing quote.
std::string quoted(std::string_view text, std::size_t shown = 40);

// A file name as a message shows it: as it is where it is all printable ASCII, quoted
// (whole, up to 4096 bytes) where a byte of it could drive the terminal or hide in it.
// Who calls: every message that names a file the person gave.
std::string file_name(std::string_view name);

}  // namespace text

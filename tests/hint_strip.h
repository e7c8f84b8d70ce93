// What --script --hints writes on the strip for a game: the expected hints of the tests of
// the hints themselves and of hints in a room.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The "strip" lines of the transcript of `keys` played headless with hints, without their
// times ("" where the strip empties).
std::vector<std::string> strip_with_hints(std::string_view keys);

}  // namespace testing_support

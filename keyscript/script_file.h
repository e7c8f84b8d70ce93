// Reading a key script from a file or standard input, with a bound on its size.
#pragma once

#include <cstddef>
#include <string>
#include <variant>

namespace script {

// The largest script the runner takes: far beyond any game a person plays, and small
// enough that reading and parsing it stay well inside a small machine's memory.
inline constexpr std::size_t kLargestScript = 16 * 1024 * 1024;

struct ReadFailure {
    std::string message;  // "cannot read script X: reason", for standard error
};

// The whole text of the script at `path` ("-" for standard input), or why it cannot be
// run: it cannot be opened or read, or it is larger than `limit` bytes. A script over the
// limit is refused after reading at most limit + 1 bytes.
std::variant<std::string, ReadFailure> read_script(const char* path, std::size_t limit = kLargestScript);

}  // namespace script

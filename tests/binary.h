// Running the built tapatan executable, as a user or the script runner's callers would.
#pragma once

#include <string>

namespace testing_support {

struct BinaryRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs build/tapatan with `args` (shell words) and `input` on standard input. Redirections
// in `args` override the standard input and outputs the run is given.
BinaryRun run_tapatan(const std::string& args, const std::string& input = "");
// The same with another copy of the executable, at `binary`.
BinaryRun run_binary(const std::string& binary, const std::string& args, const std::string& input = "");
// Runs `--script -` with this script text; the transcript is in out.
BinaryRun run_script_text(const std::string& script);

}  // namespace testing_support

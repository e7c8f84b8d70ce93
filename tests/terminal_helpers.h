// What the end-to-end terminal tests share: the programs they start and how they wait.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "pty_terminal.h"

namespace testing_support {

// The PC colours the tests look for as the tests' terminal (xterm-256color) shows them:
// colours of the 256-colour table, fixed under every theme.
inline constexpr int kBlue = 19, kGreen = 34, kRed = 124, kYellow = 227, kBlack = 16;
// The same with --colours terminal, or with fewer colours: the theme's own.
inline constexpr int kThemeBlue = 4, kThemeBrown = 3, kThemeYellow = 11;
inline constexpr char kF1[] = "\x1bOP";

// A --host's rooms run as TAPATAN_TEST_ROOMS_AS says, where the test is registered for each way.
inline std::vector<std::string> tapatan(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{TAPATAN_BINARY};
    args.insert(args.end(), extra.begin(), extra.end());
    const char* rooms_as = std::getenv("TAPATAN_TEST_ROOMS_AS");
    if (rooms_as && !extra.empty() && extra.front() == "--host") args.insert(args.end(), {"--rooms-as", rooms_as});
    return args;
}

inline bool row_has(const PtyTerminal& t, int row, const std::string& text) {
    return t.row_text(row).find(text) != std::string::npos;
}

inline bool title_shown(const PtyTerminal& t) { return row_has(t, 3, "Press Any Key To Start Game..."); }

// Waits for `done`, then for the rest of that frame to arrive.
inline bool shows(PtyTerminal& t, const std::function<bool()>& done) {
    bool ok = t.wait_for(done);
    t.wait_quiet();
    return ok;
}

}  // namespace testing_support

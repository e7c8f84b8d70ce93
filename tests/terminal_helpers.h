// What the end-to-end terminal tests share: the programs they start and how they wait.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pty_terminal.h"

namespace testing_support {

// curses colour numbers of the PC colours the tests look for.
inline constexpr int kBlue = 4, kGreen = 2, kRed = 1, kYellow = 11, kBlack = 0;
inline constexpr char kF1[] = "\x1bOP";

inline std::vector<std::string> tapatan(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{TAPATAN_BINARY};
    args.insert(args.end(), extra.begin(), extra.end());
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

// The terminal host's set-up failing half way: the terminal comes back and the reason is
// said, with status 2.
#include <gtest/gtest.h>

#include "pty_terminal.h"
#include "terminal_helpers.h"

using namespace testing_support;

namespace {

TEST(TerminalSetUp, NoFileDescriptorsForTheSignalPipe) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer's runtime needs descriptors of its own at start-up";
#endif
    // Four descriptors: the terminal's three and one to load libraries and read the terminal
    // description, none left for the pipe that wakes the key wait on a signal. What the test
    // process left open is closed first.
    std::string run = "for fd in $(ls /proc/$$/fd); do [ $fd -gt 2 ] && eval \"exec $fd>&-\"; done; ulimit -n 4; exec '" +
                      std::string(TAPATAN_BINARY) + "' --mute";
    PtyTerminal t(25, 80, {"/bin/bash", "-c", run});
    EXPECT_EQ(t.wait_exit(), 2);
    EXPECT_NE(t.output().find("tapatan: cannot watch for signals: Too many open files"), std::string::npos)
        << t.output();
    EXPECT_NE(t.output().find("\x1b[?1049l"), std::string::npos);  // the normal screen is back
}

}  // namespace

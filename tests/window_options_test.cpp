// Which front end plain tapatan picks, what it says when none can show the game, and the
// window's options.
#include <gtest/gtest.h>

#include <cstdlib>

#include "binary.h"

namespace {

using testing_support::run_tapatan;

// No display for the run: the child inherits this environment.
class NoDisplay : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(name);
    }
};

TEST_F(NoDisplay, WithoutTerminalOrDisplayTheMessageSaysWhatWasTried) {
    auto run = run_tapatan("--mute");  // standard input and output are files
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("the terminal: standard input and output must be a terminal"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("a window: no display"), std::string::npos) << run.err;
}

TEST_F(NoDisplay, WindowAskedForAndNoDisplayIsStatus2) {
    auto run = run_tapatan("--window --mute");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
}

TEST(WindowOptions, MistakesAreRefusedBeforeAnythingRuns) {
    for (const char* bad : {"--window --script -", "--scale 2", "--window --scale 5", "--window --scale 0", "--smooth",
                            "--script - --smooth"}) {
        auto run = run_tapatan(bad);
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_NE(run.err.find("Try 'tapatan --help'"), std::string::npos) << bad << ": " << run.err;
    }
    auto help = run_tapatan("--help");
    EXPECT_NE(help.out.find("--window"), std::string::npos);
    EXPECT_NE(help.out.find("--smooth"), std::string::npos);
}

}  // namespace

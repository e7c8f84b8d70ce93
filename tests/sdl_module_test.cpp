// The SDL module is opened only where sound is wanted: which libraries the dynamic loader
// reports for a headless game and for --help (which opens the sound card to describe it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "binary.h"

using testing_support::BinaryRun;
using testing_support::run_tapatan;

namespace {

// Runs tapatan with the loader naming each library it opens on standard error, and with an
// audio driver that does not exist, so that nothing sounds or writes a file.
BinaryRun run_reporting_libraries(const std::string& args, const std::string& input = "") {
    setenv("LD_DEBUG", "libs", 1);
    setenv("SDL_AUDIODRIVER", "none-such", 1);
    BinaryRun run = run_tapatan(args, input);
    unsetenv("LD_DEBUG");
    unsetenv("SDL_AUDIODRIVER");
    return run;
}

bool names(const BinaryRun& run, const char* library) { return run.err.find(library) != std::string::npos; }

TEST(SdlModule, AHeadlessGameLoadsNeitherTheModuleNorSdl) {
    BinaryRun run = run_reporting_libraries("--script -", "x 1 4 2 5 3 k x");
    ASSERT_EQ(run.status, 0);
    ASSERT_TRUE(names(run, "libncursesw")) << "the loader reported nothing:\n" << run.err.substr(0, 400);
    EXPECT_FALSE(names(run, "tapatan-sdl.so"));
    EXPECT_FALSE(names(run, "libSDL2"));
}

TEST(SdlModule, SoundOpensTheModuleBesideTheExecutable) {
    BinaryRun run = run_reporting_libraries("--help");
    ASSERT_EQ(run.status, 0);
    EXPECT_TRUE(names(run, "tapatan-sdl.so"));
    EXPECT_TRUE(names(run, "libSDL2"));
    // The driver named does not exist: SDL's reason is given, not a missing module.
    EXPECT_NE(run.out.find("Sound here: tones ring the terminal bell"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("not installed"), std::string::npos) << run.out;
}

}  // namespace

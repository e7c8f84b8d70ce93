// The speaker end to end: tapatan in a pseudo-terminal playing through SDL's disk audio
// driver into a file, and the samples measured.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "pty_terminal.h"
#include "terminal_helpers.h"

using namespace testing_support;

namespace {

// Sound through the real SDL audio path, into a file by SDL's disk driver.
class Sound : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "/tapatan-sound-" + std::to_string(getpid());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::vector<std::string> env_for_disk() const {
        return {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + dir_ + "/samples.raw", "XDG_RUNTIME_DIR=" + dir_};
    }
    std::vector<std::int16_t> samples() const {
        std::ifstream in(dir_ + "/samples.raw", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::int16_t> s(bytes.size() / 2);
        std::memcpy(s.data(), bytes.data(), s.size() * 2);
        return s;
    }
    std::string dir_;
};

// Past the title, then a cell the board does not have: the box that beeps.
void refuse_a_cell(PtyTerminal& t) {
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    t.send("x");
    t.settle(100);
    t.send("0");
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 11, "INVALID POSITION"); }));
}

struct Segment {
    std::size_t start, length;  // in samples
};

// Runs of sound separated by silence.
std::vector<Segment> tones_in(const std::vector<std::int16_t>& s) {
    std::vector<Segment> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == 0) ++i;
        if (i == s.size()) break;
        std::size_t start = i;
        while (i < s.size() && s[i] != 0) ++i;
        out.push_back({start, i - start});
    }
    return out;
}

double frequency(const std::vector<std::int16_t>& s, std::size_t from, std::size_t count) {
    int edges = 0;
    for (std::size_t i = from + 1; i < from + count; ++i) edges += (s[i] > 0) != (s[i - 1] > 0);
    return edges / 2.0 / (static_cast<double>(count) / 48000.0);
}

TEST_F(Sound, TheBoxBeepsAndTheCurtainSingsOnTheSoundCard) {
    PtyTerminal t(25, 80, tapatan(), env_for_disk());
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    t.send("x");
    t.settle(100);
    t.send("0");  // refused: the box beeps
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 11, "INVALID POSITION"); }));
    t.settle(400);
    t.send("k");
    t.settle(100);
    t.send("\x1b");
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 6, "ARE YOU SURE TO EXIT[Y/N] ???"); }));
    t.settle(400);
    t.send("y");
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 14, "vorental@example.org"); }, 15000));
    t.send("k");
    ASSERT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.bells(), 0);  // the sound card, not the bell

    auto s = samples();
    auto segments = tones_in(s);
    ASSERT_EQ(segments.size(), 3u) << "beep, beep, curtain";
    const double ms = 48.0;  // samples per millisecond
    for (int n : {0, 1}) {
        EXPECT_NEAR(segments[static_cast<std::size_t>(n)].length / ms, 200.0, 25.0);
        EXPECT_NEAR(frequency(s, segments[static_cast<std::size_t>(n)].start, segments[static_cast<std::size_t>(n)].length), 400.0, 8.0);
    }
    // The curtain: 13 steps of 250 ms, 2400 Hz down to 1200 Hz, with no gap between them
    // (one segment of sound). The disk driver paces itself a buffer at a time, so a step's
    // place is taken from the segment itself. A driver thread that wakes late on a busy
    // machine writes fewer buffers than the wall clock allows (never more), so the length
    // may fall short by more than it can run over.
    const Segment& curtain = segments[2];
    EXPECT_LE(curtain.length / ms, 13 * 250.0 + 40.0);
    EXPECT_GE(curtain.length / ms, 13 * 250.0 - 200.0);
    const double step = curtain.length / 13.0;
    for (int pass = 0; pass < 13; ++pass) {
        // The middle 80% of each step, away from the edges' jitter.
        auto from = curtain.start + static_cast<std::size_t>(step * (pass + 0.1));
        EXPECT_NEAR(frequency(s, from, static_cast<std::size_t>(step * 0.8)), 2400.0 - 100.0 * pass, 2400.0 * 0.02) << pass;
    }
}

TEST_F(Sound, WithoutAnAudioDeviceEachToneRingsTheBellOnce) {
    PtyTerminal t(25, 80, tapatan(), {"SDL_AUDIODRIVER=none-such", "XDG_RUNTIME_DIR=" + dir_});
    ASSERT_NO_FATAL_FAILURE(refuse_a_cell(t));
    EXPECT_TRUE(t.wait_for([&] { return t.bells() == 1; }));
    t.send("k");
    t.settle(100);
    t.send("a");  // refused again
    EXPECT_TRUE(t.wait_for([&] { return t.bells() == 2; }));
    t.wait_quiet();
    EXPECT_EQ(t.bells(), 2);  // once per tone, not more
    EXPECT_TRUE(row_has(t, 11, "INVALID POSITION"));
}

TEST_F(Sound, WithoutTheSdlModuleEachToneRingsTheBell) {
    // A copy of the executable in a folder of its own has no SDL module beside it; the
    // terminal's module goes with it, as a package without tapatan-sdl has it.
    if (std::filesystem::exists(TAPATAN_INSTALLED_MODULE)) GTEST_SKIP() << "an installed module is at " TAPATAN_INSTALLED_MODULE;
    const std::string alone = dir_ + "/tapatan";
    std::filesystem::copy_file(TAPATAN_BINARY, alone);
    std::filesystem::copy_file(TERMINAL_MODULE, dir_ + "/" + std::filesystem::path(TERMINAL_MODULE).filename().string());
    PtyTerminal t(25, 80, {alone}, env_for_disk());
    ASSERT_NO_FATAL_FAILURE(refuse_a_cell(t));
    EXPECT_TRUE(t.wait_for([&] { return t.bells() == 1; }));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/samples.raw"));
}

TEST_F(Sound, MuteSilencesEverything) {
    PtyTerminal t(25, 80, tapatan({"--mute"}), env_for_disk());
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    t.send("x");
    t.settle(100);
    t.send("0");
    t.settle(400);
    EXPECT_EQ(t.bells(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/samples.raw"));
}

}  // namespace

// The terminal host end to end: tapatan in a pseudo-terminal, its screen read back the way
// a terminal shows it.
#include <gtest/gtest.h>

#include <termios.h>

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "pty_terminal.h"

using testing_support::PtyTerminal;

namespace {

// curses colour numbers of the PC colours used below.
constexpr int kBlue = 4, kGreen = 2, kRed = 1, kYellow = 11, kBlack = 0;
const char kF1[] = "\x1bOP";

std::vector<std::string> tapatan(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{TAPATAN_BINARY};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

bool row_has(const PtyTerminal& t, int row, const std::string& text) {
    return t.row_text(row).find(text) != std::string::npos;
}

bool title_shown(const PtyTerminal& t) { return row_has(t, 3, "Press Any Key To Start Game..."); }

// Waits for `done`, then for the rest of that frame to arrive.
bool shows(PtyTerminal& t, const std::function<bool()>& done) {
    bool ok = t.wait_for(done);
    t.settle(60);
    return ok;
}

TEST(Terminal, TitleScreenGlyphsColoursAndBlink) {
    PtyTerminal t(25, 80, tapatan({"--mute"}));
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); })) << t.row_text(3);
    EXPECT_EQ(t.glyph(1, 13), 0x263Bu);  // the face
    EXPECT_EQ(t.glyph(2, 13), 0x2663u);  // the club
    EXPECT_EQ(t.fg(1, 3), kYellow);
    EXPECT_EQ(t.bg(1, 3), kBlue);
    EXPECT_FALSE(t.blink(1, 3));
    EXPECT_EQ(t.bg(1, 22), kRed);
    EXPECT_EQ(t.fg(1, 22), kYellow);
    EXPECT_TRUE(t.blink(1, 22));
    EXPECT_EQ(t.bg(2, 29), kGreen);
    EXPECT_EQ(t.bg(6, 20), kGreen);  // a grid bar
    EXPECT_EQ(t.bg(10, 0), kBlue);
}

TEST(Terminal, HelpPageAndBackThenPlay) {
    PtyTerminal t(25, 80, tapatan({"--mute"}));
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    t.send(kF1);
    ASSERT_TRUE(shows(t, [&] { return row_has(t, 1, "This is a simple game program"); }));
    EXPECT_TRUE(row_has(t, 15, "Who makes the symbols coliner first he wons the game"));
    EXPECT_EQ(t.fg(1, 0), kYellow);
    t.send("x");
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 24, "! PRESS A NUMBER TO PLACE A SYMBOL !"); }));
    EXPECT_FALSE(row_has(t, 3, "Press Any Key"));
    EXPECT_TRUE(row_has(t, 0, "PLAYER 1"));
    EXPECT_TRUE(t.blink(0, 35));
    t.send("5");
    ASSERT_TRUE(t.wait_for([&] { return t.glyph(12, 39) == 0x263B; }));
    EXPECT_EQ(t.bg(12, 39), kBlack);
    EXPECT_EQ(t.fg(12, 39), kYellow);
    t.send("\x1bOw");  // keypad 7, in the keypad's application mode
    ASSERT_TRUE(t.wait_for([&] { return t.glyph(18, 20) == 0x2663; }));
    t.send("\x1b[A");  // Up: cell 8 for player 1
    ASSERT_TRUE(t.wait_for([&] { return t.glyph(18, 39) == 0x263B; }));
    t.send("0");  // refused: the box
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 11, "INVALID POSITION"); }));
    t.send("\x1b");  // a lone Esc closes it
    ASSERT_TRUE(t.wait_for([&] { return !row_has(t, 11, "INVALID POSITION"); }));
}

TEST(Terminal, CtrlCEndsAtOnceAndRestoresTheTerminal) {
    PtyTerminal t(25, 80, tapatan({"--mute"}));
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    t.send("\x03");
    EXPECT_EQ(t.wait_exit(), 130);
    EXPECT_NE(t.output().find("\x1b[?1049l"), std::string::npos);  // left the alternate screen
    struct termios modes {};
    ASSERT_EQ(tcgetattr(t.master_fd(), &modes), 0);
    EXPECT_TRUE(modes.c_lflag & ICANON);
    EXPECT_TRUE(modes.c_lflag & ECHO);
    // The last screen stays in view on the normal screen.
    EXPECT_TRUE(row_has(t, 3, "Press Any Key To Start Game..."));
}

TEST(Terminal, TerminateAndHangUpRestoreTheTerminal) {
    for (int signo : {SIGTERM, SIGHUP}) {
        PtyTerminal t(25, 80, tapatan({"--mute"}));
        ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
        t.signal(signo);
        EXPECT_EQ(t.wait_exit(), 128 + signo);
        EXPECT_NE(t.output().find("\x1b[?1049l"), std::string::npos);
    }
}

TEST(Terminal, AFatalSignalStillRestoresTheTerminal) {
    PtyTerminal t(25, 80, tapatan({"--mute"}));
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    t.signal(SIGSEGV);
    EXPECT_EQ(t.wait_exit(), 128 + SIGSEGV);
    EXPECT_NE(t.output().find("\x1b[?1049l"), std::string::npos);
    struct termios modes {};
    ASSERT_EQ(tcgetattr(t.master_fd(), &modes), 0);
    EXPECT_TRUE(modes.c_lflag & ECHO);
}

TEST(Terminal, CreditsStayOnScreenAfterTheEnd) {
    PtyTerminal t(25, 80, tapatan({"--mute"}));
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    t.send("x");
    t.settle(100);
    t.send("\x1b");
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 6, "ARE YOU SURE TO EXIT[Y/N] ???"); }));
    t.send("y");
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 0, "THANG YOU FOR INTERESTING THIS PROGRAM"); }));
    t.send("k");
    EXPECT_EQ(t.wait_exit(10000), 0);
    EXPECT_TRUE(row_has(t, 0, "THANG YOU FOR INTERESTING THIS PROGRAM"));
    EXPECT_TRUE(row_has(t, 12, "YOUR SUGGESSIONS AND COMMENTS FEEL FREE CONTACT ME AT"));
    EXPECT_EQ(t.bg(5, 5), kGreen);  // curtain: blinking light green on green
}

TEST(Terminal, ResizeRepaintsAndTooSmallWaits) {
    PtyTerminal t(25, 80, tapatan({"--mute"}));
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    t.resize(30, 100);
    t.settle(200);
    EXPECT_TRUE(title_shown(t));
    EXPECT_EQ(t.bg(24, 79), kBlue);  // the page stays at the top left
    t.resize(20, 60);
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 0, "needs a terminal of 80 x 25; this one is 60 x 20"); }))
        << t.row_text(0);
    t.send("x");  // typed while too small: kept for later
    t.resize(25, 80);
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 24, "! PRESS A NUMBER TO PLACE A SYMBOL !"); }));
}

TEST(Terminal, StartsTooSmallAndGoesOnWhenLargeEnough) {
    PtyTerminal t(20, 70, tapatan({"--mute"}));
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 0, "this one is 70 x 20"); })) << t.row_text(0);
    t.resize(25, 80);
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
}

TEST(Terminal, SuspendGivesTheTerminalBackAndResumeRepaints) {
    PtyTerminal t(25, 80, tapatan({"--mute"}));
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    std::size_t before = t.output().size();
    t.send("\x1a");  // Ctrl+Z; with no shell to stop us, the program carries on at once
    ASSERT_TRUE(t.wait_for([&] { return t.output().find("\x1b[?1049l", before) != std::string::npos; }));
    t.signal(SIGCONT);
    ASSERT_TRUE(t.wait_for([&] { return t.output().find("\x1b[?1049h", before) != std::string::npos && title_shown(t); }));
    t.send("x");
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 24, "! PRESS A NUMBER TO PLACE A SYMBOL !"); }));
}

TEST(Terminal, EightColourTerminalShowsBrightAsBold) {
    PtyTerminal t(25, 80, tapatan({"--mute"}), {"TERM=xterm"});
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    EXPECT_EQ(t.fg(1, 3), 3);  // yellow as brown, made bright by bold
    EXPECT_TRUE(t.bold(1, 3));
    EXPECT_EQ(t.bg(1, 3), kBlue);
}

TEST(Terminal, WithoutUtf8GlyphsFallBackToAscii) {
    PtyTerminal t(25, 80, tapatan({"--mute"}), {"LANG=C"});
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    EXPECT_EQ(t.glyph(1, 13), static_cast<std::uint32_t>('@'));
    EXPECT_EQ(t.glyph(2, 13), static_cast<std::uint32_t>('%'));
}

TEST(Terminal, AMouseReportReachesTheProgramThatAskedForIt) {
    PtyTerminal t(25, 80, {MOUSE_PROBE});
    ASSERT_TRUE(shows(t, [&] { return row_has(t, 0, "mouse=-1"); })) << t.row_text(0);
    EXPECT_NE(t.output().find("\x1b[?1000h"), std::string::npos);  // reporting on after the reset
    t.send("\x1b[<0;11;6M");  // left button down over column 10, row 5 (1-based 11, 6)
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 1, "x=80 y=40 b=1"); })) << t.row_text(1);
    t.send("\x1b[<0;31;13m");  // released over column 30, row 12
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 1, "x=240 y=96 b=0"); })) << t.row_text(1);
    t.send("q");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_NE(t.output().find("\x1b[?1000l"), std::string::npos);  // and off again at the end
}

TEST(Terminal, TheGameLeavesTheTerminalsMouseAlone) {
    PtyTerminal t(25, 80, tapatan({"--mute"}));
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    t.send("x");
    t.settle(100);
    EXPECT_EQ(t.output().find("\x1b[?1000h"), std::string::npos);
}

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
    // The curtain: 13 steps of 250 ms, 2400 Hz down to 1200 Hz, with no gap between them.
    const Segment& curtain = segments[2];
    EXPECT_NEAR(curtain.length / ms, 13 * 250.0, 40.0);
    for (int pass = 0; pass < 13; ++pass) {
        // The middle 200 ms of each step, away from the edges' jitter.
        std::size_t from = curtain.start + static_cast<std::size_t>((pass * 250 + 25) * ms);
        EXPECT_NEAR(frequency(s, from, static_cast<std::size_t>(200 * ms)), 2400.0 - 100.0 * pass, 2400.0 * 0.02) << pass;
    }
}

TEST_F(Sound, WithoutAnAudioDeviceEachToneRingsTheBellOnce) {
    PtyTerminal t(25, 80, tapatan(), {"SDL_AUDIODRIVER=none-such", "XDG_RUNTIME_DIR=" + dir_});
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    t.send("x");
    t.settle(100);
    t.send("0");
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 11, "INVALID POSITION"); }));
    t.settle(300);
    EXPECT_EQ(t.bells(), 1);
    t.send("k");
    t.settle(100);
    t.send("a");  // refused again
    t.settle(400);
    EXPECT_EQ(t.bells(), 2);
    EXPECT_TRUE(row_has(t, 11, "INVALID POSITION"));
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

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
#include "terminal_helpers.h"

using namespace testing_support;

namespace {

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
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 0, "THANG YOU FOR INTERESTING THIS PROGRAM"); }, 15000));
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
    // Repainted, the page at the top left.
    EXPECT_TRUE(shows(t, [&] { return title_shown(t) && t.bg(24, 79) == kBlue; }));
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

}  // namespace

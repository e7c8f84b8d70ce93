// The terminal host end to end: tapatan in a pseudo-terminal, its screen read back the way
// a terminal shows it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <termios.h>

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cstdlib>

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

// Alt+Enter, which the title asks for, comes as Esc and Enter in one burst: no key reaches
// the game. Typed apart, Esc then Enter stay two keys (here: start the game, then nothing).
TEST(Terminal, AltEnterReachesNothingAndEscThenEnterStayTwoKeys) {
    PtyTerminal t(25, 80, tapatan({"--mute"}));
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    t.send("\x1b\r");
    t.send("\x1b\n");
    t.settle(200);
    EXPECT_TRUE(title_shown(t));
    t.send("\x1b");
    t.settle(100);
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 24, "! PRESS A NUMBER TO PLACE A SYMBOL !"); }));
    t.send("\r");
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 11, "INVALID POSITION"); }));
    t.send("\x1b\r");
    t.settle(200);
    EXPECT_TRUE(row_has(t, 11, "INVALID POSITION"));  // the box waits for a key still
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

// Ended from outside, by any signal whose default would end the process: the terminal is
// given back as after Ctrl+C, the last screen printed, the status the signal's.
TEST(Terminal, EverySignalThatEndsTheProcessRestoresTheTerminal) {
    for (int signo : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
                      SIGPIPE, SIGIO, SIGRTMIN + 2}) {
        SCOPED_TRACE(strsignal(signo));
        PtyTerminal t(25, 80, tapatan({"--mute"}));
        ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
        t.signal(signo);
        EXPECT_EQ(t.wait_exit(), 128 + signo);
        EXPECT_NE(t.output().find("\x1b[?1049l"), std::string::npos);  // left the alternate screen
        EXPECT_NE(t.output().rfind("\x1b[?25h"), std::string::npos);  // the cursor shown again
        struct termios modes {};
        ASSERT_EQ(tcgetattr(t.master_fd(), &modes), 0);
        EXPECT_TRUE(modes.c_lflag & ECHO);
        EXPECT_TRUE(title_shown(t));  // the last screen stays in view
    }
}

// A fault of the process itself cannot wait for the game to end: raw writes restore the
// terminal and the signal ends the process as it would have.
TEST(Terminal, AFatalSignalStillRestoresTheTerminal) {
    struct rlimit no_core {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    for (int signo : {SIGSEGV, SIGTRAP, SIGSYS}) {
        SCOPED_TRACE(strsignal(signo));
        PtyTerminal t(25, 80, tapatan({"--mute"}));
        ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
        t.signal(signo);
        EXPECT_EQ(t.wait_exit(), 128 + signo);
        EXPECT_NE(t.output().find("\x1b[?1049l"), std::string::npos);
        struct termios modes {};
        ASSERT_EQ(tcgetattr(t.master_fd(), &modes), 0);
        EXPECT_TRUE(modes.c_lflag & ECHO);
    }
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

TEST(Terminal, ResizeRepaintsAndTooSmallHoldsTheGame) {
    PtyTerminal t(25, 80, tapatan({"--mute"}));
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    t.resize(30, 100);
    // Repainted, the page at the top left.
    EXPECT_TRUE(shows(t, [&] { return title_shown(t) && t.bg(24, 79) == kBlue; }));
    t.resize(20, 60);
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 0, "needs a terminal of 80 x 25; this one is 60 x 20"); }))
        << t.row_text(0);
    EXPECT_TRUE(row_has(t, 1, "Ctrl+C quits"));
    // Typed while too small: the game reads none of it until it can be seen again.
    std::size_t before = t.output().size();
    for (const char* key : {"x", "\x1b", "y"}) {
        t.send(key);
        t.settle(100);
    }
    EXPECT_EQ(t.output().size(), before);
    t.resize(25, 80);
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 6, "ARE YOU SURE TO EXIT[Y/N] ???") ||
                                        row_has(t, 0, "THANG YOU FOR INTERESTING THIS PROGRAM"); }, 10000));
}

// Keys typed ahead are kept up to a bound the terminal host sets; past it the bell rings
// once for the whole flood, unless the player asked for silence.
TEST(Terminal, AFloodOfTypedKeysIsCutOffWithOneBell) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int bells;
    } cases[] = {
        {"with sound", {}, 1},
        {"muted", {"--mute"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Too small, so the game holds still and every key stays typed ahead.
        PtyTerminal t(20, 70, tapatan(c.args), {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"});
        ASSERT_TRUE(t.wait_for([&] { return row_has(t, 0, "this one is 70 x 20"); }));
        for (int i = 0; i < 12; ++i) {
            t.send(std::string(1000, 'z'));
            t.settle(30);
        }
        t.wait_quiet();
        EXPECT_EQ(t.bells(), c.bells);
        t.resize(25, 80);
        EXPECT_TRUE(t.wait_for([&] { return row_has(t, 24, "! PRESS A NUMBER TO PLACE A SYMBOL !"); }));
    }
}

TEST(Terminal, StartsTooSmallAndGoesOnWhenLargeEnough) {
    struct Case {
        int rows, columns;
        const char* size;
        std::vector<std::string> env;
        bool offers_window;
    } cases[] = {
        {24, 80, "this one is 80 x 24", {"DISPLAY=:97"}, true},  // many terminals' default
        {24, 80, "this one is 80 x 24", {"DISPLAY=", "WAYLAND_DISPLAY=wayland-9"}, true},
        {20, 70, "this one is 70 x 20", {"DISPLAY=", "WAYLAND_DISPLAY="}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        PtyTerminal t(c.rows, c.columns, tapatan({"--mute"}), c.env);
        ASSERT_TRUE(t.wait_for([&] { return row_has(t, 0, c.size); })) << t.row_text(0);
        t.settle(50);
        EXPECT_EQ(row_has(t, 2, "tapatan --window"), c.offers_window);
        t.resize(25, 80);
        ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    }
}

TEST(Terminal, SuspendGivesTheTerminalBackAndResumeSetsItUpAgain) {
    PtyTerminal t(25, 80, tapatan({"--mute"}));
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    std::size_t before = t.output().size();
    t.send("\x1a");  // Ctrl+Z; with no shell to stop us, the program carries on at once
    ASSERT_TRUE(t.wait_for([&] { return t.output().find("\x1b[?1049l", before) != std::string::npos; }));
    t.signal(SIGCONT);
    ASSERT_TRUE(t.wait_for([&] { return t.output().find("\x1b[?1049h", before) != std::string::npos && title_shown(t); }));
    t.send("x");
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 24, "! PRESS A NUMBER TO PLACE A SYMBOL !"); }));
    for (char cell : std::string("123789")) {
        t.send(std::string(1, cell));
        t.settle(60);
    }
    ASSERT_TRUE(shows(t, [&] { return row_has(t, 23, "! PRESS TAB KEY TO SELECT NEXT SYMBOL !"); }));
    // The keypad's 2 is Down only in the keypad's application mode; otherwise the terminal
    // sends a plain 2, which moves nothing.
    std::vector<std::string> board;
    for (int row = 0; row < 25; ++row) board.push_back(t.row_text(row));
    t.press_keypad('2');
    EXPECT_TRUE(t.wait_for([&] {
        for (int row = 0; row < 25; ++row)
            if (t.row_text(row) != board[static_cast<std::size_t>(row)]) return true;
        return false;
    }));
}

// Terminal descriptions the system's terminfo lacks, compiled into a folder of their own
// for TERMINFO: one announcing synchronized output, as tmux's own entries can, and one of
// direct colour (with the 38;2;R;G;B form libvterm reads, where ncurses' xterm-direct has
// the 38:2::R:G:B form).
class CompiledTerminfo {
public:
    CompiledTerminfo() {
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ + "/entries.src")
            << "xterm-sync|xterm-256color announcing synchronized output,\n"
               "\tSync=\\E[?2026%?%p1%{1}%-%tl%eh%;,\n\tuse=xterm-256color,\n"
               "xterm-rgb|xterm-256color taking direct colour,\n"
               "\tRGB, colors#0x1000000, pairs#0x10000,\n"
               "\tsetab=\\E[%?%p1%{8}%<%t4%p1%d%e48;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;m,\n"
               "\tsetaf=\\E[%?%p1%{8}%<%t3%p1%d%e38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;m,\n"
               "\tuse=xterm-256color,\n";
        compiled_ = std::system(("tic -x -o " + dir_ + " " + dir_ + "/entries.src").c_str()) == 0;
    }
    ~CompiledTerminfo() { std::filesystem::remove_all(dir_); }
    bool compiled() const { return compiled_; }
    // The environment that selects entry `name`.
    std::vector<std::string> env(const std::string& name) const { return {"TERM=" + name, "TERMINFO=" + dir_}; }

private:
    std::string dir_ = ::testing::TempDir() + "/tapatan-terminfo-" + std::to_string(getpid());
    bool compiled_ = false;
};

// The PC's fixed colours where the terminal has them, the VGA values where it takes direct
// colour, the theme's with --colours terminal, bright as bold on eight colours; and the last
// screen printed after the end in the same colours, steady.
TEST(Terminal, ColoursDuringTheGameAndAfterTheEnd) {
    CompiledTerminfo terminfo;
    ASSERT_TRUE(terminfo.compiled());
    constexpr int kDirect = PtyTerminal::kDirectColour;
    struct Case {
        const char* name;
        std::vector<std::string> args, env;
        int board, symbol;
        bool bold;
    } cases[] = {
        {"256 colours", {"--mute"}, {}, kBlue, kYellow, false},
        {"256 colours, the theme's", {"--mute", "--colours", "terminal"}, {}, kThemeBlue, kThemeYellow, false},
        {"8 colours", {"--mute"}, {"TERM=xterm"}, kThemeBlue, kThemeBrown, true},
        {"direct colour", {"--mute"}, terminfo.env("xterm-rgb"), kDirect | 0x0000AA, kDirect | 0xFFFF55, false},
        {"direct colour, the theme's", {"--mute", "--colours", "terminal"}, terminfo.env("xterm-rgb"), kThemeBlue,
         kThemeBrown, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyTerminal t(25, 80, tapatan(c.args), c.env);
        ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
        auto expect_colours = [&](bool blinking) {
            EXPECT_EQ(t.bg(1, 3), c.board);
            EXPECT_EQ(t.fg(1, 3), c.symbol);
            EXPECT_EQ(t.bold(1, 3), c.bold);
            EXPECT_EQ(t.blink(3, 22), blinking);  // "Press Any Key" blinks in the game only
        };
        expect_colours(true);
        EXPECT_EQ(t.output().find("\x1b]104"), std::string::npos);  // the theme's own palette left alone
        t.send("\x03");
        ASSERT_EQ(t.wait_exit(), 130);
        SCOPED_TRACE("after the end");
        expect_colours(false);
    }
}

TEST(Terminal, TheLastScreenGoesBelowWhatTheTerminalShowedBefore) {
    PtyTerminal t(30, 80, tapatan({"--mute"}), {}, "$ ls\r\nnotes.txt\r\n$ tapatan\r\n");
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    t.send("\x03");
    ASSERT_EQ(t.wait_exit(), 130);
    EXPECT_TRUE(row_has(t, 0, "$ ls"));
    EXPECT_TRUE(row_has(t, 2, "$ tapatan"));
    EXPECT_TRUE(row_has(t, 3 + 3, "Press Any Key To Start Game..."));
    EXPECT_EQ(t.bg(3 + 24, 79), kBlue);  // its last row, and the prompt's line below it
    EXPECT_EQ(t.row_text(28), std::string(80, ' '));
}

TEST(Terminal, ATerminalThatCannotShowTheGameIsRefusedWithTheReason) {
    struct Case {
        const char* term;
        const char* reason;
    } cases[] = {
        {"TERM=dumb", "TERM 'dumb' has no cursor addressing (terminfo 'cup'), which drawing the screen needs: --text "
                      "tells the game in words on any terminal"},
        {"TERM=no-such-terminal", "TERM 'no-such-terminal' is not in the terminfo database: --text tells the game"},
        {"TERM=", "TERM is not set, so the kind of terminal is unknown: --text tells the game"},
        {"TERM=x\x1b[2Jy", "TERM 'x\\x1B[2Jy' is not in the terminfo database"},  // shown escaped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        PtyTerminal t(25, 80, tapatan({"--mute"}), {c.term});
        EXPECT_EQ(t.wait_exit(), 2);
        EXPECT_NE(t.output().find(c.reason), std::string::npos) << t.output();
        EXPECT_EQ(t.output().find("\x1b[?1049h"), std::string::npos);  // the terminal untouched
    }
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
    // The shell gets the mouse back during a suspend, and the program again after it.
    std::size_t before = t.output().size();
    t.send("\x1a");
    ASSERT_TRUE(t.wait_for([&] { return t.output().find("\x1b[?1000l", before) != std::string::npos; }));
    t.signal(SIGCONT);
    ASSERT_TRUE(t.wait_for([&] { return t.output().find("\x1b[?1000h", before) != std::string::npos; }));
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

// Whether each start of synchronized output after `from` is closed before the next one
// starts; `frames` counts them.
bool frames_are_wrapped(const std::string& output, std::size_t from, int& frames) {
    const std::string begin = "\x1b[?2026h", end = "\x1b[?2026l";
    frames = 0;
    for (std::size_t at = output.find(begin, from); at != std::string::npos; at = output.find(begin, at + 1)) {
        std::size_t close = output.find(end, at);
        if (close == std::string::npos || output.find(begin, at + 1) < close) return false;
        ++frames;
    }
    return true;
}

TEST(Terminal, FramesAreSynchronizedWhereTheTerminalSaysItCan) {
    CompiledTerminfo terminfo;
    ASSERT_TRUE(terminfo.compiled());

    struct Case {
        const char* name;
        std::vector<std::string> env;
        bool answer_yes;
        bool synchronized;
    } cases[] = {
        {"the terminal answers yes", {}, true, true},
        {"the terminal answers no", {}, false, false},
        {"terminfo says so", terminfo.env("xterm-sync"), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyTerminal t(25, 80, tapatan({"--mute"}), c.env);
        t.answer_synchronized_output(c.answer_yes);
        ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
        t.wait_quiet(300);
        // The answer came in with the keys and was not taken for one: the title still waits.
        EXPECT_TRUE(title_shown(t));
        std::size_t before = t.output().size();
        t.send("x");
        ASSERT_TRUE(shows(t, [&] { return row_has(t, 24, "! PRESS A NUMBER TO PLACE A SYMBOL !"); }));
        int frames = 0;
        EXPECT_TRUE(frames_are_wrapped(t.output(), before, frames));
        EXPECT_EQ(frames > 0, c.synchronized) << frames;
    }
}

// The host presents each time the program waits or pauses; a present with nothing new
// sends nothing, not even an empty synchronized frame. A refused cell draws its box, then
// beeps (a pause, which shows the box) and waits for a key with the screen as it was.
TEST(Terminal, APresentWithNothingNewSendsNothing) {
    PtyTerminal t(25, 80, tapatan({"--mute"}));
    t.answer_synchronized_output(true);
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    t.send("x");
    ASSERT_TRUE(shows(t, [&] { return row_has(t, 24, "! PRESS A NUMBER TO PLACE A SYMBOL !"); }));
    t.wait_quiet(300);
    t.send("a");
    // The box's frame, whole: its synchronized output closed.
    ASSERT_TRUE(t.wait_for([&] {
        const std::string& out = t.output();
        const std::size_t begin = out.rfind("\x1b[?2026h");
        return t.row_text(11).find("INVALID") != std::string::npos && begin != std::string::npos &&
               out.find("\x1b[?2026l", begin) != std::string::npos;
    }));
    const std::size_t before = t.output().size();
    const long writes = t.writes();
    t.settle(600);  // past the beep's 200 ms, into the wait for a key
    EXPECT_EQ(t.output().size(), before) << t.output().substr(before, 80);
    EXPECT_EQ(t.writes(), writes);
    t.send("\x03");
    EXPECT_EQ(t.wait_exit(), 130);
}

// The question whether synchronized output is kept goes only to terminals that parse such
// questions: a VT52 or the Linux console would show it as text.
TEST(Terminal, TheSynchronizedOutputQuestionGoesOnlyWhereTerminfoSaysItIsParsed) {
    struct Case {
        const char* term;
        bool asked;
    } cases[] = {{"xterm-256color", true}, {"tmux-256color", true}, {"linux", false}, {"vt100", false}, {"vt52", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        PtyTerminal t(25, 80, tapatan({"--mute"}), {std::string("TERM=") + c.term});
        // The title, in the bytes: libvterm itself reads no VT52.
        ASSERT_TRUE(t.wait_for([&] { return t.output().find("FULLSCREEN") != std::string::npos; })) << t.output();
        EXPECT_EQ(t.output().find("\x1b[?2026$p") != std::string::npos, c.asked);
        t.send("\x03");
        EXPECT_EQ(t.wait_exit(), 130);
    }
}

TEST(Terminal, AFrameGoesOutInOneWrite) {
    PtyTerminal t(25, 80, tapatan({"--mute"}));
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    struct Step {
        const char* key;
        std::function<bool()> shown;
        long most_writes;
    } steps[] = {
        // A whole new page: one write, which a pseudo-terminal may take in parts.
        {"x", [&] { return row_has(t, 24, "! PRESS A NUMBER TO PLACE A SYMBOL !"); }, 3},
        // A symbol placed and the turn passed on: a few cells.
        {"5", [&] { return t.glyph(12, 39) == 0x263B; }, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        long before = t.writes();
        t.send(step.key);
        ASSERT_TRUE(shows(t, step.shown));
        EXPECT_LE(t.writes() - before, step.most_writes);
    }
}

}  // namespace

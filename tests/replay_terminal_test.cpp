// Recording and replaying in the terminal, end to end: tapatan in a pseudo-terminal read
// back through libvterm, against the headless runner playing the same script.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "binary.h"
#include "cp437.h"
#include "palette.h"
#include "pty_terminal.h"
#include "script.h"
#include "support.h"
#include "terminal_helpers.h"

using namespace testing_support;

namespace {

// 26 rows: the final frame printed after the end stays whole, with room below it.
constexpr int kRows = 26;
constexpr std::uint32_t kFace = 0x263B, kClub = 0x2663, kBlank = U' ';

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string temp_file(const std::string& name) {
    return (std::filesystem::path(::testing::TempDir()) / (name + "-" + std::to_string(::getpid()))).string();
}

int cell_row(int k) { return 6 + 6 * ((k - 1) / 3); }
int cell_column(int k) { return 20 + 19 * ((k - 1) % 3); }
// What the terminal shows at a cell; an empty cell as a space.
std::uint32_t shown_at(const PtyTerminal& t, int row, int column) {
    std::uint32_t glyph = t.glyph(row, column);
    return glyph == 0 ? kBlank : glyph;
}
std::uint32_t in_cell(const PtyTerminal& t, int k) { return shown_at(t, cell_row(k), cell_column(k)); }

// The headless runner's last snapshot of `script_path`, and its exit status.
Snapshot headless_final(const std::string& script_path, int* status) {
    BinaryRun run = run_tapatan("--script '" + script_path + "'");
    *status = run.status;
    Transcript transcript = parse_transcript(run.out);
    EXPECT_FALSE(transcript.snaps.empty()) << run.err;
    return transcript.snaps.empty() ? Snapshot{} : transcript.snaps.back();
}

// Every cell the terminal shows after the end, glyph and colours, against the snapshot's
// bytes; the last screen printed after the end is steady, so nothing blinks.
void expect_terminal_shows(const PtyTerminal& t, const Snapshot& s) {
    const terminal::Palette shown_colours(terminal::Palette::Kind::fixed256);  // the tests' xterm-256color
    int wrong = 0;
    for (int row = 0; row < pc::kScreenRows; ++row) {
        for (int column = 0; column < pc::kScreenColumns; ++column) {
            std::uint8_t attribute = s.attr(row, column);
            std::uint32_t shown = shown_at(t, row, column);
            bool same = shown == cp437::glyph(s.ch(row, column)) &&
                        t.fg(row, column) == shown_colours.colour(attribute & 15) &&
                        t.bg(row, column) == shown_colours.colour((attribute >> 4) & 7) &&
                        !t.blink(row, column);
            if (!same && ++wrong <= 5)
                ADD_FAILURE() << "row " << row << " column " << column << ": shown U+" << std::hex << shown
                              << " fg " << std::dec << t.fg(row, column) << " bg " << t.bg(row, column)
                              << ", snapshot " << int(s.ch(row, column)) << " attribute " << int(attribute);
        }
    }
    EXPECT_EQ(wrong, 0);
}

bool placement_prompt(const PtyTerminal& t) { return row_has(t, 24, "! PRESS A NUMBER TO PLACE A SYMBOL !"); }

// Sends `keys` and waits until `done` shows and the frame is complete.
void play(PtyTerminal& t, std::string_view keys, const std::function<bool()>& done) {
    t.send(keys);
    ASSERT_TRUE(shows(t, done)) << "after " << keys << ": " << t.row_text(11);
}

TEST(RecordInTheTerminal, AWholeGamePlaysBackHeadlessToTheLastFrame) {
    std::string recording_path = temp_file("game.keys");
    PtyTerminal t(kRows, 80, tapatan({"--mute", "--record", recording_path}));
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    play(t, "x", [&] { return placement_prompt(t); });
    play(t, "1", [&] { return in_cell(t, 1) == kFace; });
    play(t, "1", [&] { return row_has(t, 11, "INVALID POSITION"); });  // taken: refused
    play(t, "k", [&] { return !row_has(t, 11, "INVALID POSITION"); });
    play(t, "4", [&] { return in_cell(t, 4) == kClub; });
    play(t, "2", [&] { return in_cell(t, 2) == kFace; });
    play(t, "5", [&] { return in_cell(t, 5) == kClub; });
    play(t, "6", [&] { return in_cell(t, 6) == kFace; });
    play(t, "9", [&] { return row_has(t, 23, "! PRESS TAB KEY TO SELECT NEXT SYMBOL !"); });
    play(t, "\x1b[D", [&] { return row_has(t, 11, "INVALID MOVE"); });  // off the board
    play(t, "k", [&] { return !row_has(t, 11, "INVALID MOVE"); });
    play(t, "\t", [&] { return t.blink(cell_row(2), cell_column(2)); });
    play(t, "\t", [&] { return t.blink(cell_row(6), cell_column(6)); });
    play(t, "\x1b[A", [&] { return row_has(t, 5, "WON BY PLAYWER 1!!!"); });
    t.send("k");
    // A key while the curtain closes: it stops the curtain and ends the credits at once.
    ASSERT_TRUE(t.wait_for([&] { return t.bg(0, 0) == kGreen; }, 5000));
    t.send("q");
    ASSERT_EQ(t.wait_exit(10000), 0);
    t.wait_quiet();

    std::string recording = slurp(recording_path);
    auto parsed = script::parse(recording);
    ASSERT_TRUE(std::holds_alternative<script::Script>(parsed)) << recording;
    EXPECT_EQ(std::get<script::Script>(parsed).steps(), 16u) << recording;
    EXPECT_EQ(recording.rfind("# recorded by tapatan ", 0), 0u) << recording;
    for (const char* token : {" Left\n", " Tab\n", " Up\n", " q\n"})
        EXPECT_NE(recording.find(token), std::string::npos) << token << " in\n" << recording;
    EXPECT_NE(recording.find("\n# end: the program ended, status 0\n"), std::string::npos) << recording;

    int status = -1;
    Snapshot last = headless_final(recording_path, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(last.text(0, 21, 58), "THANG YOU FOR INTERESTING THIS PROGRAM");
    expect_terminal_shows(t, last);
    std::filesystem::remove(recording_path);
}

TEST(RecordInTheTerminal, ARecordingStoppedFromOutsideReplaysToWhereTheGameWas) {
    struct Stop {
        const char* name;
        std::function<void(PtyTerminal&)> stop;
        int status;
        const char* end;
    } stops[] = {
        {"SIGTERM", [](PtyTerminal& t) { t.signal(SIGTERM); }, 128 + SIGTERM, "# end: signal 15, status 143\n"},
        {"Ctrl+C", [](PtyTerminal& t) { t.send("\x03"); }, 130, "# end: Ctrl+C, status 130\n"},
    };
    for (const Stop& stop : stops) {
        std::string recording_path = temp_file("stopped.keys");
        PtyTerminal t(kRows, 80, tapatan({"--mute", "--record", recording_path}));
        ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
        play(t, "x", [&] { return placement_prompt(t); });
        play(t, "5", [&] { return in_cell(t, 5) == kFace; });
        play(t, "7", [&] { return in_cell(t, 7) == kClub; });
        stop.stop(t);
        ASSERT_EQ(t.wait_exit(), stop.status) << stop.name;
        t.wait_quiet();

        std::string recording = slurp(recording_path);
        EXPECT_NE(recording.find("x\nwait:"), std::string::npos) << recording;
        EXPECT_EQ(recording.substr(recording.size() - std::string(stop.end).size()), stop.end) << recording;
        int status = -1;
        Snapshot last = headless_final(recording_path, &status);
        EXPECT_EQ(status, stop.status) << stop.name;  // the replay ends where the game was, as it ended
        expect_terminal_shows(t, last);
        std::filesystem::remove(recording_path);
    }
}

// The terminal made too small while the game waits for a key holds the game, and that
// time is not the game's: the recorded wait before the next key leaves it out.
TEST(RecordInTheTerminal, TimeHeldTooSmallWhileWaitingIsNotRecorded) {
    std::string recording_path = temp_file("held.keys");
    PtyTerminal t(kRows, 80, tapatan({"--mute", "--record", recording_path}));
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    t.resize(20, 70);
    ASSERT_TRUE(t.wait_for([&] { return t.row_text(0).find("80 x 25") != std::string::npos; })) << t.row_text(0);
    t.settle(1500);
    t.resize(kRows, 80);
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    play(t, "x", [&] { return placement_prompt(t); });
    t.send("\x03");
    ASSERT_EQ(t.wait_exit(), 130);

    std::string recording = slurp(recording_path);
    auto at = recording.find("wait:");
    ASSERT_NE(at, std::string::npos) << recording;
    EXPECT_LT(std::stoul(recording.substr(at + 5)), 1200u) << recording;  // 1.5 s held, left out
    std::filesystem::remove(recording_path);
}

// The README's demo is a whole game: a win, then the credits to their end.
TEST(ReplayInTheTerminal, TheReadmeDemoIsAWholeGame) {
    BinaryRun run = run_tapatan("--script '" REPLAY_DEMO "'");
    EXPECT_EQ(run.status, 0) << run.err;
    Transcript transcript = parse_transcript(run.out);
    EXPECT_EQ(transcript.last_line.rfind("exit t=", 0), 0u) << transcript.last_line;
    EXPECT_GT(std::stoull(transcript.last_line.substr(7)), 15000u);  // the credits ran their course
}

// At its own pace, a short game of its own (the README's demo takes 21 s).
TEST(ReplayInTheTerminal, ADemoShowsItsFinalScreenAndEndsWithTheProgramsStatus) {
    PtyTerminal t(kRows, 80, tapatan({"--mute", "--replay", SHORT_DEMO}));
    ASSERT_TRUE(t.wait_for([&] { return row_has(t, 5, "WON BY PLAYWER 1!!!"); }, 30000));
    int headless_status = -1;
    Snapshot last = headless_final(SHORT_DEMO, &headless_status);
    EXPECT_EQ(t.wait_exit(20000), headless_status);
    t.wait_quiet();
    expect_terminal_shows(t, last);
}

TEST(ReplayInTheTerminal, ThePersonTakesOverWithCtrlCOrEscTwice) {
    std::string script_path = temp_file("slow.keys");
    std::ofstream(script_path) << "wait:300 x wait:60000 5\n";
    for (std::string_view takeover : {"\x03", "\x1b"}) {
        PtyTerminal t(kRows, 80, tapatan({"--mute", "--replay", script_path}));
        ASSERT_TRUE(shows(t, [&] { return placement_prompt(t); }));  // the replay's x
        t.send("3");
        t.settle(300);
        EXPECT_EQ(in_cell(t, 3), kBlank);  // ignored while the replay plays
        t.send(takeover);
        if (takeover == "\x1b") {
            t.settle(100);
            t.send("\x1b");
        }
        t.settle(200);
        play(t, "7", [&] { return in_cell(t, 7) == kFace; });
        EXPECT_EQ(in_cell(t, 3), kBlank);
        EXPECT_EQ(in_cell(t, 5), kBlank);
        t.send("\x03");  // the person's Ctrl+C ends the game as ever
        EXPECT_EQ(t.wait_exit(), 130);
    }
    std::filesystem::remove(script_path);
}

}  // namespace

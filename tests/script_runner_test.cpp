// The headless runner: script tokens, the virtual clock, the transcript and how runs end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "binary.h"
#include "pc.h"
#include "quoted.h"
#include "script.h"
#include "script_file.h"
#include "support.h"
#include "tools.h"

using testing_support::parse_transcript;
using testing_support::run_program;
using testing_support::run_script_text;
using testing_support::run_tapatan;

namespace {

// Each token maps to a scan code and a character. Keys without a character give 0, and keys that
// share a scan code differ in the character: kp7 and Home are both 71, but only kp7 carries '7'.
// Shift, Ctrl and Alt move F1 from 59 to 84, 94 and 104, while C-c keeps the scan code of c, 46,
// and changes its character to 3.
TEST(ScriptTokens, KeysAsThePcKeyboardGivesThem) {
    struct Case {
        const char* token;
        int scan, character;
    } cases[] = {
        {"1", 2, '1'},     {"9", 10, '9'},    {"0", 11, '0'},        {"kp7", 71, '7'},  {"kp5", 76, '5'},
        {"kp0", 82, '0'},  {"Up", 72, 0},     {"Down", 80, 0},       {"Left", 75, 0},   {"Right", 77, 0},
        {"Home", 71, 0},   {"End", 79, 0},    {"PgUp", 73, 0},       {"PgDn", 81, 0},   {"Ins", 82, 0},
        {"Del", 83, 0},    {"Esc", 1, 27},    {"Tab", 15, 9},        {"Enter", 28, 13}, {"Space", 57, 32},
        {"Backspace", 14, 8}, {"F1", 59, 0},  {"F10", 68, 0},        {"S-F1", 84, 0},   {"C-F1", 94, 0},
        {"A-F1", 104, 0},  {"q", 16, 'q'},    {"m", 50, 'm'},        {"Y", 21, 'Y'},    {"a", 30, 'a'},
        {"C-c", 46, 3},    {"key:200:255", 200, 255}, {"key:0:0", 0, 0},
    };
    for (const Case& c : cases) {
        auto key = script::key_for_token(c.token);
        ASSERT_TRUE(key) << c.token;
        EXPECT_EQ(key->scan, c.scan) << c.token;
        EXPECT_EQ(key->character, c.character) << c.token;
    }
    // Near misses must give no key at all: function keys past F10 or with a leading zero, a key:
    // form with a value above 255 or the wrong number of fields, names in the wrong case, and two
    // digits run together.
    for (const char* bad : {"F11", "F0", "F01", "F010", "key:256:0", "key:1", "key:1:2:3", "key:1:", "key:a:b", "kp",
                            "up", "ESC", "12", "wait"})
        EXPECT_FALSE(script::key_for_token(bad)) << bad;
}

TEST(ScriptParse, ErrorsNameTheTokenAndLine) {
    struct Case {
        const char* text;
        int line;
        const char* token;
    } cases[] = {
        {"1 2\n  # fine\n3 bogus", 3, "bogus"},
        {"wait:x 1", 1, "wait:x"},
        {"[ 1 [ 2 ] ]", 1, "["},
        {"1 ]", 1, "]"},
        {"\n[ 1 2", 2, "["},
        {"[ wait:5 1 ]", 1, "wait:5"},
        {"mouse:1:2:3:junk", 1, "mouse:1:2:3:junk"},
        {"mouse:1:2:3:4", 1, "mouse:1:2:3:4"},
        {"mouse:1:2:3:", 1, "mouse:1:2:3:"},
        {"mouse:1:2", 1, "mouse:1:2"},
        {"exit:256", 1, "exit:256"},
        {"exit:", 1, "exit:"},
        {"exit:-1", 1, "exit:-1"},
        {"[ 1 exit:3 ]", 1, "exit:3"},
        {"mouse:25:0:0", 1, "mouse:25:0:0"},
    };
    for (const Case& c : cases) {
        auto parsed = script::parse(c.text);
        // get_if gives null when the text parsed after all, so the ASSERT has to come before the
        // pointer is used.
        auto* error = std::get_if<script::ParseError>(&parsed);
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->line, c.line) << c.text;
        EXPECT_EQ(error->token, c.token) << c.text;
    }
}

// Every step of a parsed script, read back in order.
std::vector<script::Entry> steps_of(const script::Script& script) {
    std::vector<script::Entry> steps;
    script::Script::Cursor cursor;
    for (script::Entry step; script.next(cursor, step);) steps.push_back(step);
    // The count the script reports must agree with what the cursor yields, so every test that
    // reads its steps through here checks both.
    EXPECT_EQ(steps.size(), script.steps());
    return steps;
}

// Waits and snaps are stored on the step after them, so the group carries 5 + 7 = 12 ms and one
// snap. The 4 is part of a comment, and in 5#x the comment starts right after the key without a
// space, which leaves three steps: the group, 3 and 5.
TEST(ScriptParse, WaitsAddUpAndGroupsTakeThem) {
    auto parsed = script::parse("wait:5 wait:7 snap [ 1 2 ] 3 # comment 4\n5#x");
    auto s = steps_of(std::get<script::Script>(parsed));
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].keys.size(), 2u);
    EXPECT_EQ(s[0].wait_ms, 12u);
    EXPECT_EQ(s[0].snaps, 1u);
    EXPECT_FALSE(s[1].wait_ms);
    EXPECT_EQ(s[2].keys[0].character, '5');
}

TEST(ScriptParse, TheWaitsBeforeOneKeyAreBoundedAsOneWaitIs) {
    // The sum is written back as one wait: past one wait's bound it would not read back.
    for (const char* text : {"wait:4294967295 wait:1 1", "wait:2147483648 wait:2147483648 [ 1 ]",
                             "wait:4294967295 [ ] wait:1 1"}) {
        // Each text sums to 4294967296 or more, one past what 32 bits hold; two waits of
        // 2147483648 would wrap round to 0. The third text shows that an empty group does not
        // start the sum afresh.
        auto parsed = script::parse(text);
        auto* error = std::get_if<script::ParseError>(&parsed);
        ASSERT_TRUE(error) << text;
        EXPECT_NE(error->reason.find("add up"), std::string::npos) << text;
    }
    // 4294967294 + 1 is exactly the largest single wait, so it is still accepted.
    auto most = script::parse("wait:4294967294 wait:1 1");
    auto s = steps_of(std::get<script::Script>(most));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].wait_ms, 4294967295u);
    // The step is written out as text and parsed again, which works only if the summed wait is
    // itself a valid wait token.
    auto again = steps_of(std::get<script::Script>(script::parse(script::to_text(s[0]))));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].wait_ms, 4294967295u);
}

TEST(ScriptParse, AByteOrderMarkAtTheStartIsSkippedAndNowhereElse) {
    // The mark adds no step of its own: x, 1 and 2 make three.
    auto marked = script::parse("\xEF\xBB\xBFx 1\n2");
    ASSERT_TRUE(std::holds_alternative<script::Script>(marked));
    EXPECT_EQ(std::get<script::Script>(marked).steps(), 3u);
    // The literal is split before the 1 because a hex escape takes every hex digit after it, and
    // \xBF1 would be read as one escape. Here the mark stays part of the token, so the token is
    // unknown.
    auto inside = script::parse("x \xEF\xBB\xBF" "1");
    auto* error = std::get_if<script::ParseError>(&inside);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->token, "\xEF\xBB\xBF" "1");
}

TEST(ScriptParse, GroupsOfAnySizeKeepTheirKeys) {
    // Four steps come out: the nine keys, the mouse event, the 5 with its wait and two snaps, and
    // the four letters. The mouse event is a step with no keys, and its second number is the
    // column.
    auto parsed = script::parse("[ 1 2 3 4 5 6 7 8 9 ] mouse:3:4:1 wait:9 snap snap 5 [ a b c d ]");
    auto s = steps_of(std::get<script::Script>(parsed));
    ASSERT_EQ(s.size(), 4u);
    std::string typed;
    for (const pc::Key& key : s[0].keys) typed += static_cast<char>(key.character);
    EXPECT_EQ(typed, "123456789");
    ASSERT_TRUE(s[1].mouse);
    EXPECT_EQ(s[1].mouse->column, 4);
    EXPECT_TRUE(s[1].keys.empty());
    EXPECT_EQ(s[2].snaps, 2u);
    EXPECT_EQ(s[3].keys[3].character, 'd');
    // Copies and moves keep every key, wherever the group keeps them.
    auto copy = s;
    // From here on s is moved from, so the checks below compare only copy and moved.
    auto moved = std::move(s);
    // Steps 0 and 3 are the groups of nine and four keys.
    for (std::size_t n : {0u, 3u}) {
        EXPECT_EQ(copy[n].keys, moved[n].keys);
        // Assigning over a list that already holds keys is a different path from constructing a
        // copy, so it is checked by itself.
        copy[n].keys = moved[n].keys;
        EXPECT_EQ(copy[n].keys, moved[n].keys);
    }
    EXPECT_EQ(copy[0].keys.size(), 9u);
}

// Control bytes and bytes outside ASCII become \xNN, so é in UTF-8 shows as two escapes, and
// quotes and backslashes get a backslash. Text of 40 characters is shown whole; longer text is cut
// to 40, with the dots outside the closing quote to show that they are not part of it.
TEST(Messages, OutsideTextIsEscapedAndCut) {
    struct Case {
        std::string token, shown;
    } cases[] = {
        {"bogus", "'bogus'"},
        {"\x1b]0;pwned\x07", "'\\x1B]0;pwned\\x07'"},
        {"it's\\", "'it\\'s\\\\'"},
        {"\xC3\xA9", "'\\xC3\\xA9'"},
        {std::string(40, 'x'), "'" + std::string(40, 'x') + "'"},
        {std::string(1 << 20, 'y'), "'" + std::string(40, 'y') + "'..."},
    };
    for (const Case& c : cases) EXPECT_EQ(text::quoted(c.token), c.shown);
}

TEST(ScriptSnaps, EachSnapRecordsOneSnapshot) {
    // Snaps are taken when the program comes to wait for the key after them. Both snaps before 1
    // therefore see the A and are identical, and the one before 2 sees the B.
    auto out = run_program("snap snap 1 snap 2", [] {
        pc::write2vdu(0, 0, 'A', 0, 7, 0);
        pc::getch();
        pc::write2vdu(0, 0, 'B', 0, 7, 0);
        pc::getch();
    });
    auto t = parse_transcript(out.transcript);
    ASSERT_EQ(t.snaps.size(), 4u);  // two before 1, one before 2, the final one
    EXPECT_EQ(t.snaps[0].video, t.snaps[1].video);
    EXPECT_EQ(t.snaps[1].ch(0, 0), 'A');
    EXPECT_EQ(t.snaps[2].ch(0, 0), 'B');
}

TEST(VirtualClock, TimedKeysEnterDuringDelaysAndWaitsJumpAhead) {
    std::vector<std::pair<int, std::uint64_t>> seen;  // key, time taken
    // A wait counts from when the key before it entered, not from when the program read it: c is
    // due at 250 + 500 = 750, not at 300 + 500 = 800. With no wait of its own, d is due together
    // with c.
    auto out = run_program("wait:150 a wait:100 b wait:500 c d", [&] {
        pc::delay(300);  // a at 150 and b at 250 enter meanwhile
        for (int n = 0; n < 4; ++n) {
            int key = pc::getch();
            seen.emplace_back(key, pc::machine().host().now_ms());
        }
    });
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(int('a'), std::uint64_t{300}));
    EXPECT_EQ(seen[1], std::make_pair(int('b'), std::uint64_t{300}));
    EXPECT_EQ(seen[2], std::make_pair(int('c'), std::uint64_t{750}));  // the wait jumped to 250 + 500
    EXPECT_EQ(seen[3], std::make_pair(int('d'), std::uint64_t{750}));
}

TEST(VirtualClock, ASingleLookIsNotAWait) {
    // Starting at -1 makes the test fail if the program never runs, as the sum of two empty looks
    // is 0.
    int looked = -1;
    auto out = run_program("x", [&] {
        looked = pc::kbhit();
        pc::delay(20);
        looked += pc::kbhit();
    });
    EXPECT_EQ(looked, 0);
    EXPECT_EQ(out.keys_left, 0u);  // x never entered; the run ended with it unused
    EXPECT_EQ(out.runner_status, 0);
}

TEST(VirtualClock, RepeatedPollingIsAWait) {
    auto out = run_program("x", [] {
        // Nothing in this loop moves the virtual clock, so it ends only because the runner treats
        // repeated polls as waiting and lets the x in.
        while (!pc::kbhit()) {
        }
    });
    // kbhit reports a key without taking it, so the x that ended the loop is still there at the
    // end.
    EXPECT_EQ(out.keys_left, 1u);
}

TEST(VirtualClock, DrawingBetweenPollsIsStillAWait) {
    int polls = 0;
    auto out = run_program("x", [&] {
        // Cursor moves and screen writes between two polls must not make the second one count as a
        // fresh single look, or a program that animates while it polls would never get its key.
        while (!pc::kbhit()) {
            // The remainder keeps the column within 0 to 79.
            pc::gotorc(0, static_cast<std::int16_t>(++polls % 80));
            pc::write2vdu(5, 5, '*', 0, 7, 0);
        }
    });
    EXPECT_EQ(polls, 1);  // the second poll waited, and the x came
    EXPECT_EQ(out.keys_left, 1u);
}

TEST(Transcript, SnapshotFormatAndEnds) {
    auto out = run_program("snap Esc", [] {
        pc::write2vdu(0, 0, 2, 1, 14, 1);
        pc::write2vdu(0, 1, static_cast<char>(255), 1, 14, 0);
        pc::write2vdu(0, 2, 0, 1, 14, 0);
        pc::gotorc(3, 4);
        pc::_setcursortype(1);
        pc::getch();
        pc::sound(1000);
        pc::delay(5);
    });
    // The bytes after the header are the UTF-8 forms of those three cells: E2 98 BB, C2 A0 and a
    // space.
    std::string expected_head = "snap t=0 cursor=3,4 shape=1\n\xE2\x98\xBB\xC2\xA0 ";
    EXPECT_EQ(out.transcript.substr(0, expected_head.size()), expected_head);
    auto t = parse_transcript(out.transcript);
    ASSERT_EQ(t.snaps.size(), 2u);
    // The attribute packs blink, background and foreground into one byte: 0x80 + (1 << 4) + 14 =
    // 0x9E. Without blink the same colours give 0x1E.
    EXPECT_EQ(t.snaps[0].attr(0, 0), 0x9E);
    EXPECT_EQ(t.tones, std::vector<std::string>{"tone t=0 hz=1000"});
    EXPECT_EQ(t.last_line, "exit t=5 status=0");
    // Each cell is written as its character byte and then its attribute byte: 02 9E, FF 1E, 00 1E.
    // The newline in the search pins them to the start of a line.
    EXPECT_NE(out.transcript.find("\n029EFF1E001E"), std::string::npos);
}

TEST(Runner, EmptyScriptShowsTheTitleAndEndsWaiting) {
    auto run = run_script_text("");
    // Status 3 marks a run that stopped for want of keys, and the transcript then closes with an
    // end line instead of an exit line.
    EXPECT_EQ(run.status, 3);
    auto t = parse_transcript(run.out);
    ASSERT_EQ(t.snaps.size(), 1u);
    EXPECT_EQ(t.last_line, "end t=0 waiting");
    // Both column bounds are included: 22 to 57 is 36 cells, the length of the text.
    EXPECT_EQ(t.snaps[0].text(1, 22, 57), "PRESS ALT+ENTER TO TOUGLE FULLSCREEN");
    EXPECT_EQ(t.snaps[0].shape, 0);
    EXPECT_NE(run.err.find("stopped at t=0: the program waits for a key and the script has no more"), std::string::npos)
        << run.err;
}

// exit:N ends the run where it falls, inside a delay too (here the closing curtain, which
// takes keys only between its steps), after the snapshots before it.
TEST(Runner, AnExitTokenEndsTheRunWithItsStatusWhereItFalls) {
    // The two snapshots are the one asked for and the one taken at the end; the 5 after the exit
    // is never played.
    auto waiting = run_script_text("x 1 wait:1234 snap exit:130 5");
    EXPECT_EQ(waiting.status, 130);
    auto t = parse_transcript(waiting.out);
    EXPECT_EQ(t.snaps.size(), 2u);
    EXPECT_EQ(t.last_line, "exit t=1234 status=130");
    EXPECT_TRUE(waiting.err.empty()) << waiting.err;

    // k closes the winner's box; 300 ms later the curtain is part way down.
    auto curtain = run_script_text("x 1 4 2 5 3 snap k wait:300 exit:0");
    EXPECT_EQ(curtain.status, 0);
    auto c = parse_transcript(curtain.out);
    ASSERT_EQ(c.snaps.size(), 2u);
    // The end time is worked out from the snapshot's own time, since k enters at that same moment
    // and the wait counts from there.
    EXPECT_EQ(c.last_line, "exit t=" + std::to_string(c.snaps[0].t + 300) + " status=0");
    EXPECT_NE(c.snaps[1].video, c.snaps[0].video);
}

TEST(Runner, BreakKeyEndsWithStatus130) {
    auto run = run_script_text("C-c");
    EXPECT_EQ(run.status, 130);
    auto t = parse_transcript(run.out);
    EXPECT_EQ(t.snaps.size(), 1u);
    EXPECT_EQ(t.last_line, "exit t=0 status=130");
}

// The whole script is parsed before anything runs, so the valid first line leaves no output
// either.
TEST(Runner, BadScriptsRunNothing) {
    auto bad = run_script_text("1 2\nFoo");
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.out.empty());
    EXPECT_NE(bad.err.find("2"), std::string::npos);
    EXPECT_NE(bad.err.find("'Foo'"), std::string::npos);
}

// Whatever cannot be read or written, and options that do not go together: a message that
// says why, the status, and nothing on standard output.
TEST(Runner, FailuresSayWhy) {
    // The process id keeps test processes that run side by side out of each other's files.
    std::string dir = ::testing::TempDir() + "/scripts-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    std::string locked = dir + "/locked", huge = dir + "/huge";
    std::ofstream(locked) << "1";
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    // The file has to exist before resize_file can grow it to one byte past the limit.
    std::ofstream(huge) << "";
    std::filesystem::resize_file(huge, script::kLargestScript + 1);  // sparse: costs no disk
    bool root = ::geteuid() == 0;  // reads every file whatever its mode

    struct Case {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        // The script cannot be read: nothing runs.
        {"--script " + dir, 2, "cannot read script " + dir + ": Is a directory"},
        {"--script - <&-", 2, "cannot read script - (standard input): Bad file descriptor"},
        {"--script /nonexistent/script", 2, "cannot read script /nonexistent/script: No such file or directory"},
        {"--script /dev/zero", 2, "script /dev/zero is larger than the 16 MB a script may hold"},
        {"--script " + huge, 2, "script " + huge + " is larger than the 16 MB a script may hold"},
        {root ? "--script /dev/zero" : "--script " + locked, 2,
         root ? "is larger than" : "cannot read script " + locked + ": Permission denied"},
        // Our own output cannot be written: 2 before the game runs, 1 after.
        {"--script - --out /nonexistent/out", 2, "cannot write transcript /nonexistent/out: No such file"},
        {"--script - --out /dev/full", 1, "cannot write transcript /dev/full: No space left on device"},
        {"--script - >/dev/full", 1, "cannot write transcript to standard output: No space left on device"},
        {"--script - --out /dev/null --gif /dev/full", 1, "cannot write a picture: /dev/full"},
        {"--help >/dev/full", 2, "cannot write to standard output: No space left on device"},
        {"--version >/dev/full", 2, "cannot write to standard output: No space left on device"},
        // Options that do not go together.
        {"--out x", 2, "--out goes with --script"},
        {"--mute --script -", 2, "--mute goes with the terminal, not with --script"},
        {"--script - --mute", 2, "--mute goes with the terminal, not with --script"},
        {"\"$(printf -- '--x\\033[2J')\"", 2, "unknown option '--x\\x1B[2J'"},
    };
    // The arguments pass through a shell, which is what makes the redirections and the printf in
    // the table work. The keys 1 2 3 are standard input, read by the cases that use --script -.
    for (const Case& c : cases) {
        auto run = run_tapatan(c.args, "1 2 3");
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << c.args;
    }
    // The locked file can still be removed, because deleting depends on the permissions of its
    // directory and not on its own.
    std::filesystem::remove_all(dir);
}

// Values that cannot be meant: an empty one, a second one, and what is shown of them. No
// file is written and nothing runs.
TEST(Runner, OptionValuesAreStrict) {
    struct Case {
        std::string args, message;
    } cases[] = {
        {"--script - --out ''", "--out needs a file, not an empty value"},
        {"--script - --png ''", "--png needs a directory, not an empty value"},
        {"--script - --gif ''", "--gif needs a file, not an empty value"},
        {"--printer '' --script -", "--printer needs a file, not an empty value"},
        {"--script - --out a --out b", "--out is given twice"},
        {"--script - --script -", "--script is given twice"},
        {"--script - --scale 2 --scale 3", "--scale is given twice"},
        {"--colours \"$(printf 'p\033[2J')\"", "--colours takes pc or terminal, not 'p\\x1B[2J'"},
        {"--script \"$(printf 'a\033[2Jb')\"", "cannot read script 'a\\x1B[2Jb': No such file"},
        {"--script - --out \"$(printf '/nonexistent/\033]0;x\a')\"", "cannot write transcript '/nonexistent/\\x1B]0;x\\x07'"},
    };
    // Unlike the printf case in the test above, the escape and bell bytes here are put into the
    // command by the C++ literals themselves, and printf passes them on. A name that needs
    // escaping is shown in quotes, while plain paths appear bare.
    for (const Case& c : cases) {
        auto run = run_tapatan(c.args, "x");
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << c.args;
        // Besides newlines only printable ASCII may reach the terminal, so a raw control byte
        // anywhere in the message fails, even outside the part searched for.
        for (unsigned char byte : run.err) EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F)) << c.args;
    }
}

// Two options naming one file, however spelt: refused before anything is opened, so the
// file is as it was; devices are no clash.
TEST(Runner, TwoOptionsNamingOneFileAreRefused) {
    std::string dir = ::testing::TempDir() + "/clash-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    std::string keys = dir + "/game.keys";
    std::ofstream(keys) << "x 1";
    std::filesystem::create_symlink(keys, dir + "/link");
    struct Case {
        std::string args, message;
    } cases[] = {
        {"--script " + keys + " --out " + dir + "/link", "--out " + dir + "/link would overwrite the script that --script plays"},
        {"--script " + dir + "/./game.keys --gif " + keys, "would overwrite the script that --script plays"},
        {"--script " + keys + " --printer " + keys, "--printer " + keys + " would overwrite the script"},
        {"--script - --out " + dir + "/new --gif " + dir + "/../" + std::filesystem::path(dir).filename().string() + "/new",
         "would overwrite the transcript that --out writes"},
        {"--replay " + keys + " --record " + dir + "/link", "would overwrite the script that --replay plays"},
        {"--printer " + dir + "/p --record " + dir + "/p", "--record " + dir + "/p would overwrite the printer file"},
        {"--analyse " + keys + " --chart " + dir + "/link", "--chart " + dir + "/link would overwrite the script that --analyse reads"},
    };
    for (const Case& c : cases) {
        auto run = run_tapatan(c.args, "x");
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << c.args;
    }
    std::ifstream in(keys);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "x 1");
    EXPECT_FALSE(std::filesystem::exists(dir + "/new"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/p"));
    EXPECT_EQ(run_tapatan("--script " + keys + " --out /dev/null --printer /dev/null").status, 3);
    std::filesystem::remove_all(dir);
}

TEST(Runner, MessagesShowTokensSafely) {
    // The bad token stands on the second line, which the :2: in the message confirms.
    auto escape = run_script_text("1\n2 \x1b[2J");
    EXPECT_EQ(escape.status, 2);
    EXPECT_NE(escape.err.find(":2: unknown token: '\\x1B[2J'"), std::string::npos) << escape.err;
    // A token of a million characters must still give a short message, as only its first 40 are
    // shown.
    auto long_token = run_script_text(std::string(1 << 20, 'z'));
    EXPECT_EQ(long_token.status, 2);
    EXPECT_LT(long_token.err.size(), 200u);
}

TEST(Runner, OptionsAndTranscriptFile) {
    auto help = run_tapatan("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* key : {"F1", "1-9", "Tab", "arrows", "Esc", "Ctrl+C"})
        EXPECT_NE(help.out.find(key), std::string::npos) << key;
    // Each way to run names each of its options once: the usage is the lines up to the first
    // blank one, a way beginning at each "tapatan --" and running on over its continuations.
    // And every option described below the usage is in it, but the two that run nothing.
    std::istringstream help_text(help.out);
    static const std::regex option("--[a-z-]+");
    std::set<std::string> named, in_usage;
    std::string line;
    while (std::getline(help_text, line) && !line.empty()) {
        if (line.find("tapatan") != std::string::npos) named.clear();
        for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it) {
            EXPECT_TRUE(named.insert(it->str()).second) << it->str() << " twice in the usage: " << line;
            in_usage.insert(it->str());
        }
    }
    std::smatch described;
    while (std::getline(help_text, line)) {
        if (line.starts_with("  --") && std::regex_search(line, described, option) && described.str() != "--help" &&
            described.str() != "--version") {
            EXPECT_TRUE(in_usage.contains(described.str())) << described.str() << " is missing from the usage";
        }
    }
    auto version = run_tapatan("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("tapatan ", 0), 0u);
    auto unknown = run_tapatan("--frobnicate");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("--frobnicate"), std::string::npos);

    auto no_terminal = run_tapatan("");
    EXPECT_EQ(no_terminal.status, 2);
    EXPECT_NE(no_terminal.err.find("terminal"), std::string::npos);

    std::string path = ::testing::TempDir() + "/transcript.txt";
    auto to_file = run_tapatan("--script - --out '" + path + "'", "");
    EXPECT_EQ(to_file.status, 3);
    EXPECT_TRUE(to_file.out.empty());
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    std::fclose(f);
}

}  // namespace

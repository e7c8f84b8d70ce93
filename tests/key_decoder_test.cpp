// The terminal key decoder: byte sequences and their timing in, PC keys out.
#include <gtest/gtest.h>

#include <string>

#include "key_decoder.h"

using terminal::Decoded;
using terminal::KeyDecoder;

namespace {

// Feeds byte strings with made-up clock values to a fresh KeyDecoder per case and compares what
// gathers in a Decoded: keys, mode reports, mouse reports and a count of Alt+Enter. Time enters
// through the arguments of feed and tick, so no test sleeps. feed brings bytes, while tick lets
// time pass without them, which settles a pending Esc or an unfinished sequence. Decoded adds up
// over calls, so its keys stand in the order they were decoded.
void feed(KeyDecoder& decoder, const std::string& bytes, std::uint64_t now_ms, Decoded& out) {
    decoder.feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, now_ms, out);
}

// Plays one read at time 0, then ticks far past the 25 ms wait, so a trailing Esc or unfinished
// sequence comes out as keys. The check is EXPECT, since ASSERT cannot be used in a function that
// returns a value.
std::vector<pc::Key> decode_all(const std::string& bytes) {
    KeyDecoder decoder;
    Decoded out;
    feed(decoder, bytes, 0, out);
    decoder.tick(1000, out);
    EXPECT_EQ(decoder.pending(), 0u);
    return out.keys;
}

// Each byte string must give exactly one key. Keys without a character have character 0, and a
// modifier may change the scan code itself: F1 is 59, with Shift 84, Ctrl 94 and Alt 104. In the
// sequences the parameter 2 stands for Shift, 3 for Alt and 5 for Ctrl. Alt+1 is written as two
// literals because a 1 straight after \x1b would be read as another hex digit.
TEST(KeyDecoder, SequencesBecomePcKeys) {
    struct Case {
        const char* name;
        std::string bytes;
        std::uint8_t scan, character;
    } cases[] = {
        {"digit", "7", 8, '7'},
        {"zero", "0", 11, '0'},
        {"letter", "a", 30, 'a'},
        {"shifted letter", "Y", 21, 'Y'},
        {"shifted digit", "!", 2, '!'},
        {"Enter", "\r", 28, 13},
        {"line feed as Enter", "\n", 28, 13},
        {"Tab", "\t", 15, 9},
        {"Shift+Tab", "\x1b[Z", 15, 0},
        {"Backspace", "\x7f", 14, 8},
        {"Space", " ", 57, 32},
        {"Ctrl+A", "\x01", 30, 1},
        {"Ctrl+C", "\x03", 46, 3},
        {"Up", "\x1b[A", 72, 0},
        {"Down, application mode", "\x1bOB", 80, 0},
        {"Right", "\x1b[C", 77, 0},
        {"Left", "\x1bOD", 75, 0},
        {"Ctrl+Left", "\x1b[1;5D", 115, 0},
        {"Alt+Up", "\x1b[1;3A", 152, 0},
        {"Home", "\x1b[H", 71, 0},
        {"Home under tmux", "\x1b[1~", 71, 0},
        {"End", "\x1b[4~", 79, 0},
        {"End, xterm", "\x1b[F", 79, 0},
        {"PgUp", "\x1b[5~", 73, 0},
        {"PgDn", "\x1b[6~", 81, 0},
        {"Ins", "\x1b[2~", 82, 0},
        {"Del", "\x1b[3~", 83, 0},
        {"F1", "\x1bOP", 59, 0},
        {"F1, Linux console", "\x1b[[A", 59, 0},
        {"F1, rxvt", "\x1b[11~", 59, 0},
        {"F4", "\x1bOS", 62, 0},
        {"F5", "\x1b[15~", 63, 0},
        {"F10", "\x1b[21~", 68, 0},
        {"F11", "\x1b[23~", 133, 0},
        {"F12", "\x1b[24~", 134, 0},
        {"Shift+F1", "\x1b[1;2P", 84, 0},
        {"Ctrl+F1", "\x1b[1;5P", 94, 0},
        {"Alt+F1", "\x1b[1;3P", 104, 0},
        {"Shift+F5", "\x1b[15;2~", 88, 0},
        {"Ctrl+F12", "\x1b[24;5~", 138, 0},
        {"keypad 1", "\x1bOq", 79, '1'},
        {"keypad 5", "\x1bOu", 76, '5'},
        {"keypad 7", "\x1bOw", 71, '7'},
        {"keypad 0", "\x1bOp", 82, '0'},
        {"keypad Enter", "\x1bOM", 28, 13},
        {"keypad 5 without Num Lock", "\x1b[E", 76, 0},
        {"Alt+x", "\x1bx", 45, 0},
        {"Alt+1", "\x1b" "1", 120, 0},
        {"lone Esc", "\x1b", 1, 27},
    };
    for (const Case& c : cases) {
        auto keys = decode_all(c.bytes);
        // Has to stop the test on failure, as the next lines index keys[0].
        ASSERT_EQ(keys.size(), 1u) << c.name;
        EXPECT_EQ(keys[0].scan, c.scan) << c.name;
        EXPECT_EQ(keys[0].character, c.character) << c.name;
    }
}

TEST(KeyDecoder, EscIsTold25MillisecondsAfterItCame) {
    KeyDecoder decoder;
    Decoded out;
    const std::uint8_t esc = 0x1B;
    decoder.feed({&esc, 1}, 100, out);
    EXPECT_TRUE(out.keys.empty());
    // 100 + 25. The limit is inclusive: nothing is told at 124, the key at 125.
    EXPECT_EQ(decoder.deadline(), 125u);
    decoder.tick(124, out);
    EXPECT_TRUE(out.keys.empty());
    decoder.tick(125, out);
    ASSERT_EQ(out.keys.size(), 1u);
    EXPECT_EQ(out.keys[0].scan, 1);
    EXPECT_FALSE(decoder.deadline());
}

// The last piece comes 20 ms after the Esc, inside the 25 ms wait, and completes the key without a
// tick.
TEST(KeyDecoder, ASequenceSplitAcrossReadsStillDecodes) {
    KeyDecoder decoder;
    Decoded out;
    std::string a = "\x1b[", b = "1;5", c = "C";
    feed(decoder, a, 0, out);
    feed(decoder, b, 10, out);
    feed(decoder, c, 20, out);
    ASSERT_EQ(out.keys.size(), 1u);
    EXPECT_EQ(out.keys[0].scan, 116);  // Ctrl+Right
}

// Bytes that never become a sequence are not lost: the Esc is told first, then the bracket as if
// typed.
TEST(KeyDecoder, AnUnfinishedSequenceFallsBackToEscAndItsKeys) {
    auto keys = decode_all("\x1b[");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].scan, 1);
    EXPECT_EQ(keys[1].character, '[');
}

TEST(KeyDecoder, KeysTypedTogetherKeepTheirOrder) {
    auto keys = decode_all("12\x1b[A\t\x1b\x1b[Bq");
    std::vector<std::uint8_t> scans;
    for (auto& k : keys) scans.push_back(k.scan);
    // 1, 2, Up, Tab, Esc, Down, q. Of the two Esc bytes in a row, the first is a key of its own
    // and the second opens the Down sequence.
    EXPECT_EQ(scans, (std::vector<std::uint8_t>{2, 3, 72, 15, 1, 80, 16}));
}

TEST(KeyDecoder, UnknownSequencesAndForeignCharactersAreDroppedOnPurpose) {
    KeyDecoder decoder;
    Decoded out;
    std::string bytes = "\x1b[?1;2c" "\xc3\xa9" "\x1b[99~" "\x1b[I" "5";
    feed(decoder, bytes, 0, out);
    ASSERT_EQ(out.keys.size(), 1u);
    EXPECT_EQ(out.keys[0].character, '5');
    // Each of the 18 bytes must be accounted for, either as dropped or as decoded.
    EXPECT_EQ(decoder.dropped() + decoder.decoded(), bytes.size());
}

TEST(KeyDecoder, AnOverLongSequenceIsDroppedToItsEndAndTheKeysAfterItCount) {
    const std::string digits(100000, '7');
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        std::vector<std::uint8_t> scans;
        // 10 ms keeps neighbouring reads within the 25 ms wait. The case with 100 ms exceeds it,
        // so its x is a key and not the final byte of the dropped sequence. Over many reads, the A
        // comes 30 ms after the Esc and is still swallowed, so the wait cannot run from the first
        // byte.
        std::uint64_t gap_ms = 10;  // between reads
    } cases[] = {
        {"ended by its final byte", {"\x1b[" + digits + "Ax"}, {45}},
        {"ended by a control byte", {"\x1b[" + digits + "\r"}, {28}},
        {"ended by the next sequence", {"\x1b[" + digits + "\x1b[B"}, {80}},
        {"keypad form", {"\x1bO" + digits + "qx"}, {45}},
        {"over many reads", {"\x1b[", digits, digits, "A", "x"}, {45}},
        {"a key typed after it stopped coming", {"\x1b[" + digits, "x"}, {45}, 100},
        {"keys before it", {"5\x1b[" + digits + "A"}, {6}},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        Decoded out;
        std::uint64_t now = 0;
        for (const std::string& read : c.reads) {
            feed(decoder, read, now, out);
            // Checked after each read: 100000 digits must not pile up in the decoder, even while
            // their end has not come.
            EXPECT_LE(decoder.pending(), KeyDecoder::kLongestSequence) << c.name;
            now += c.gap_ms;
        }
        decoder.tick(now + 1000, out);
        std::vector<std::uint8_t> scans;
        for (const pc::Key& key : out.keys) scans.push_back(key.scan);
        EXPECT_EQ(scans, c.scans) << c.name;
    }
}

// feed must apply the timeout itself before it takes new bytes. Otherwise Esc at 0 and x at 30
// would join into Alt+x, which is {45, 0}.
TEST(KeyDecoder, BytesAfterTheTimeoutAreNotPartOfAPendingEsc) {
    KeyDecoder decoder;
    Decoded out;
    feed(decoder, "\x1b", 0, out);
    feed(decoder, "x", 30, out);  // no tick came between: the program was busy
    ASSERT_EQ(out.keys.size(), 2u);
    EXPECT_EQ(out.keys[0], (pc::Key{1, 27}));
    EXPECT_EQ(out.keys[1], (pc::Key{45, 'x'}));
}

TEST(KeyDecoder, EscAndEnterInOneReadAreAltEnterAndNoKey) {
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        std::size_t alt_enters;
        std::vector<std::uint8_t> scans;
    } cases[] = {
        {"Esc CR in one read", {"\x1b\r"}, 1, {}},
        {"Esc LF in one read", {"\x1b\n"}, 1, {}},
        {"twice in one read, between keys", {"1\x1b\r\x1b\r2"}, 2, {2, 3}},
        {"one read each, as a person types", {"\x1b", "\r"}, 0, {1, 28}},
        {"Esc ends one read, Enter starts the next", {"5\x1b", "\r6"}, 0, {6, 1, 28, 7}},
        {"Alt+letter is still a key", {"\x1bx\r"}, 0, {45, 28}},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        Decoded out;
        // Every read comes at time 0, so the boundary between reads alone tells Alt+Enter from Esc
        // followed by Enter.
        for (const std::string& read : c.reads) feed(decoder, read, 0, out);
        decoder.tick(1000, out);
        std::vector<std::uint8_t> scans;
        for (const pc::Key& key : out.keys) scans.push_back(key.scan);
        EXPECT_EQ(out.alt_enters, c.alt_enters) << c.name;
        EXPECT_EQ(scans, c.scans) << c.name;
        EXPECT_EQ(decoder.pending(), 0u) << c.name;
    }
}

TEST(KeyDecoder, AModeReportIsAnAnswerNotKeys) {
    KeyDecoder decoder;
    Decoded out;
    feed(decoder, "\x1b[?2026;2$y" "5" "\x1b[?2026;0$y", 0, out);
    ASSERT_EQ(out.keys.size(), 1u);
    EXPECT_EQ(out.keys[0].character, '5');
    // Each report gives the number after the question mark and the one after the semicolon, in
    // order of arrival.
    EXPECT_EQ(out.modes, (std::vector<terminal::ModeReport>{{2026, 2}, {2026, 0}}));
}

TEST(KeyDecoder, MouseReportsInBothForms) {
    KeyDecoder decoder;
    Decoded out;
    std::string bytes = "\x1b[<0;11;6M" "\x1b[<0;11;6m" "\x1b[M !!";
    feed(decoder, bytes, 0, out);
    ASSERT_EQ(out.mouse.size(), 3u);
    // Row first, counted from 0: column 11 and row 6 on the wire become 5, 10. A final M is a
    // press, a small m a release, which leaves no button down.
    EXPECT_EQ(out.mouse[0], (terminal::MouseReport{5, 10, 1}));
    EXPECT_EQ(out.mouse[1], (terminal::MouseReport{5, 10, 0}));
    // The older form has three bytes after the M, each offset by 32: the space is button code 0,
    // and '!' is 33, so column and row 1, told as 0.
    EXPECT_EQ(out.mouse[2], (terminal::MouseReport{0, 0, 1}));
    EXPECT_TRUE(out.keys.empty());
}

}  // namespace

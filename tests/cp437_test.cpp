// The code page 437 glyph table the hosts draw with.
#include <gtest/gtest.h>

#include <set>

#include "cp437.h"
#include "utf8.h"

namespace {

// As a number, so a failure prints it.
std::uint32_t glyph(int code) { return static_cast<std::uint32_t>(cp437::glyph(static_cast<std::uint8_t>(code))); }

TEST(Cp437, EveryCodeHasItsOwnGlyph) {
    std::set<std::uint32_t> seen;
    // Code 0 stays out of the loop because it shows a blank like code 32, so its glyph would count
    // as a repeat.
    for (int code = 1; code < 256; ++code) {
        std::uint32_t u = glyph(code);
        EXPECT_GE(u, 0x20u) << code;  // never a control character
        // insert reports false in its second member when the number is already in the set, so two
        // codes that share a glyph fail here.
        EXPECT_TRUE(seen.insert(u).second) << "code " << code << " repeats U+" << std::hex << u;
    }
    EXPECT_EQ(glyph(0), static_cast<std::uint32_t>(' '));
    // The range stops before 0x7F because code 127 has a picture of its own, the house in the
    // table below.
    for (int code = 0x20; code < 0x7F; ++code) EXPECT_EQ(glyph(code), static_cast<std::uint32_t>(code));
}

TEST(Cp437, KnownGlyphs) {
    struct Case {
        std::uint8_t code;
        char32_t glyph;
    } cases[] = {{1, U'☺'},    {2, U'☻'},    {3, U'♥'},    {5, U'♣'},    {7, U'•'},   {10, U'◙'},
                 {13, U'♪'},   {16, U'►'},   {26, U'→'},   {31, U'▼'},   {127, U'⌂'}, {128, U'Ç'},
                 {0x9E, U'₧'}, {0xB0, U'░'}, {0xB3, U'│'}, {0xC9, U'╔'}, {0xDB, U'█'}, {0xE0, U'α'},
                 {0xE1, U'ß'}, {0xE6, U'µ'}, {0xF9, U'∙'}, {0xFA, U'·'}, {0xFE, U'■'}, {0xFF, U'\u00A0'}};
    // The cast to int makes a failure print the code as a number; a std::uint8_t would come out as
    // a character.
    for (const Case& c : cases) EXPECT_EQ(glyph(c.code), static_cast<std::uint32_t>(c.glyph)) << int(c.code);
}

TEST(Cp437, Utf8AndAsciiForms) {
    std::string s;
    cp437::append_utf8(s, 2);
    cp437::append_utf8(s, 'A');
    cp437::append_utf8(s, 0xFF);
    // The literal is split around the A because a hex escape takes in every hex digit that
    // follows: "\xBBA" would be read as one oversized escape.
    EXPECT_EQ(s, "\xE2\x98\xBB" "A" "\xC2\xA0");
    for (int code = 0; code < 256; ++code) {
        char a = cp437::ascii(static_cast<std::uint8_t>(code));
        // Where char is signed, a byte of 0x80 or more is negative and fails this bound; where it
        // is unsigned, it fails the next one.
        EXPECT_GE(a, 0x20) << code;
        EXPECT_LT(a, 0x7F) << code;
    }
    EXPECT_EQ(cp437::ascii('Q'), 'Q');
}

}  // namespace

TEST(Cp437, TypedCharactersFindTheirCodes) {
    EXPECT_EQ(cp437::typed_code(U'a'), 'a');
    EXPECT_EQ(cp437::typed_code(U' '), ' ');  // not code 0, which also shows blank
    EXPECT_EQ(cp437::typed_code(U'\u00E9'), 0x82);  // e-acute
    EXPECT_EQ(cp437::typed_code(U'\u00A3'), 0x9C);  // pound sign
    EXPECT_FALSE(cp437::typed_code(U'\u20AC'));     // the euro sign is not in the code page
    // Only the leading e-acute, two bytes long, is returned; the text after it has no effect.
    EXPECT_EQ(text::first_character("\xC3\xA9t\xC3\xA9"), U'\u00E9');
    EXPECT_EQ(text::first_character("\xE2\x82\xAC"), U'\u20AC');
    EXPECT_EQ(text::first_character("\xC3"), U'\uFFFD');  // cut short
    EXPECT_EQ(text::first_character(""), U'\uFFFD');
}

// The strip beside the picture: one line per source, in the order they first spoke, and a
// layer passing its lines on to the front end.
#include <gtest/gtest.h>

#include <string>

#include "host_layer.h"
#include "strip_lines.h"

namespace {

// Follows one strip through its changes: set() answers whether the text shown changed, and text()
// joins the remaining lines with a middle dot.
TEST(StripLines, EachSourceKeepsOneLineInTheOrderItFirstSpoke) {
    host::StripLines strip;
    EXPECT_TRUE(strip.empty());
    EXPECT_TRUE(strip.set("room", "Watching"));
    EXPECT_TRUE(strip.set("hints", "Player 1 wins in 5: 5"));
    EXPECT_EQ(strip.text(), "Watching \u00b7 Player 1 wins in 5: 5");
    // New text for a known source replaces the old in place, so "room" still comes before "hints".
    EXPECT_TRUE(strip.set("room", "Watching player 1 and player 2"));
    EXPECT_FALSE(strip.set("room", "Watching player 1 and player 2")) << "the same text changes nothing";
    EXPECT_EQ(strip.text(), "Watching player 1 and player 2 \u00b7 Player 1 wins in 5: 5");
    // Empty text removes the line and its separator with it, leaving the other line alone.
    EXPECT_TRUE(strip.set("room", ""));
    EXPECT_FALSE(strip.set("room", "")) << "taking away a line that is not there changes nothing";
    EXPECT_EQ(strip.text(), "Player 1 wins in 5: 5");
    EXPECT_TRUE(strip.set("hints", ""));
    EXPECT_TRUE(strip.empty());
    EXPECT_EQ(strip.text(), "");
}

// The least front end a layer can sit on: time stands at 0, keys and sound do nothing, and only
// strip lines are recorded.
struct StripFrontEnd : pc::Host {
    host::StripLines strip;
    std::uint64_t now_ms() const override { return 0; }
    void look_for_keys(pc::Machine&) override {}
    void wait_for_key(pc::Machine&) override {}
    void pass_time(pc::Machine&, unsigned) override {}
    void speaker(pc::Machine&, unsigned) override {}
    void set_strip_line(std::string_view source, std::string_view text) override { strip.set(source, text); }
};

TEST(StripLines, ALayerPassesItsLinesToTheFrontEnd) {
    StripFrontEnd front_end;
    pc::HostLayer layer(front_end);
    // Calling through the base class goes by virtual dispatch, as a program holding only a Host
    // would. The front end's strip fills only if the layer hands the call on.
    pc::Host& outermost = layer;
    outermost.set_strip_line("hints", "Player 2 holds: 4 \u2192 5");
    EXPECT_EQ(front_end.strip.text(), "Player 2 holds: 4 \u2192 5");
}

}  // namespace

// The terminal host's bound on keys typed ahead of the program.
#include <gtest/gtest.h>

#include <vector>

#include "type_ahead.h"

using keyboard::TypeAhead;

namespace {

// A read of n identical keys; the tests look only at how many are kept, never at which.
std::vector<pc::Key> keys(std::size_t n) { return std::vector<pc::Key>(n, pc::Key{45, 'x'}); }

// In the last case 5 keys fit, so the first read of 512 drops 507 and rings. The next two reads
// drop all 1024 of theirs in silence, leaving dropped() at 1531.
TEST(TypeAhead, KeepsEveryKeyUpToTheLimitAndRingsOncePerFlood) {
    struct Case {
        const char* name;
        std::size_t buffered;             // already waiting for the program
        std::vector<std::size_t> reads;   // keys arriving in each read
        std::size_t kept;
        std::vector<bool> rings;
    } cases[] = {
        {"typing ahead", 0, {10, 10}, 20, {false, false}},
        {"exactly to the limit", 0, {TypeAhead::kLimit}, TypeAhead::kLimit, {false}},
        {"one past the limit", 0, {TypeAhead::kLimit + 1}, TypeAhead::kLimit, {true}},
        {"a flood over many reads", TypeAhead::kLimit - 5, {512, 512, 512}, TypeAhead::kLimit, {true, false, false}},
    };
    for (const Case& c : cases) {
        TypeAhead type_ahead;
        pc::KeyboardBuffer buffer;
        // These keys bypass deliver, so the limit has to be measured against what the buffer
        // holds, not against what this object has passed on.
        for (std::size_t i = 0; i < c.buffered; ++i) buffer.push({45, 'x'});
        std::vector<bool> rings;
        std::size_t arrived = 0;
        for (std::size_t n : c.reads) {
            rings.push_back(type_ahead.deliver(keys(n), buffer));
            arrived += n;
        }
        EXPECT_EQ(buffer.size(), c.kept) << c.name;
        EXPECT_EQ(rings, c.rings) << c.name;
        EXPECT_EQ(type_ahead.dropped(), c.buffered + arrived - c.kept) << c.name;
    }
}

// The first delivery fills the buffer and drops one key. Taking 100 makes room for the 50 that end
// the flood; of the next 100 only 50 fit, so a new flood begins and rings.
TEST(TypeAhead, RingsAgainForANewFloodOnceTheProgramMadeRoom) {
    TypeAhead type_ahead;
    pc::KeyboardBuffer buffer;
    EXPECT_TRUE(type_ahead.deliver(keys(TypeAhead::kLimit + 1), buffer));
    for (int i = 0; i < 100; ++i) buffer.take();
    EXPECT_FALSE(type_ahead.deliver(keys(50), buffer));  // fits: the flood is over
    EXPECT_TRUE(type_ahead.deliver(keys(100), buffer));
}

}  // namespace

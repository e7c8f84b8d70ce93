// The speaker's square wave: pitch, level, and pitch changes without a gap.
#include <gtest/gtest.h>

#include <vector>

#include "tone_generator.h"

namespace {

constexpr int kRate = 48000;

// Sign changes in a run of samples: two per period of a square wave.
int transitions(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i) n += (s[i] > 0) != (s[i - 1] > 0);
    return n;
}

TEST(ToneGenerator, SquareWaveAtTheFrequencySet) {
    for (unsigned hz : {400u, 1200u, 2400u, 1000u}) {
        audio::ToneGenerator tone(kRate);
        tone.set_frequency(hz);
        std::vector<std::int16_t> s(kRate);  // one second
        tone.render(s.data(), s.size());
        EXPECT_NEAR(transitions(s, 0, s.size()), 2 * static_cast<int>(hz), 2) << hz;
        for (auto v : s) ASSERT_TRUE(v == audio::ToneGenerator::kAmplitude || v == -audio::ToneGenerator::kAmplitude);
    }
}

TEST(ToneGenerator, ModerateLevelAndSilenceWhenOff) {
    EXPECT_LE(audio::ToneGenerator::kAmplitude, 32767 / 2);
    audio::ToneGenerator tone(kRate);
    std::vector<std::int16_t> s(480, 123);
    tone.render(s.data(), s.size());
    for (auto v : s) EXPECT_EQ(v, 0);
}

TEST(ToneGenerator, PitchChangesKeepThePhase) {
    audio::ToneGenerator tone(kRate);
    tone.set_frequency(2400);
    std::vector<std::int16_t> s(4800);
    // Render in 10 ms buffers and change pitch between them, as the curtain does.
    for (std::size_t at = 0; at < s.size(); at += 480) {
        if (at == 2400) tone.set_frequency(2300);
        tone.render(s.data() + at, 480);
    }
    for (auto v : s) ASSERT_NE(v, 0);  // never a gap
    // The half period that spans the change is no shorter than either pitch's half period:
    // the wave goes on where it was instead of restarting.
    std::size_t last_edge = 0, shortest = s.size();
    for (std::size_t i = 1; i < s.size(); ++i)
        if ((s[i] > 0) != (s[i - 1] > 0)) {
            if (last_edge) shortest = std::min(shortest, i - last_edge);
            last_edge = i;
        }
    EXPECT_GE(shortest, 9u);  // 48000 / 2400 / 2 = 10 samples, less one of rounding
}

}  // namespace

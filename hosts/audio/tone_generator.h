// The PC speaker's sound: a square wave at the frequency last set, rendered with a running
// phase so that a change of pitch is seamless.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace audio {

class ToneGenerator {
public:
    // A moderate level: a quarter of full scale.
    static constexpr std::int16_t kAmplitude = 8192;

    explicit ToneGenerator(int sample_rate) : sample_rate_(sample_rate) {}

    // Any thread: the tone to play from now on, 0 for silence.
    void set_frequency(unsigned hz) { hz_.store(hz, std::memory_order_relaxed); }
    unsigned frequency() const { return hz_.load(std::memory_order_relaxed); }

    // The audio thread: the next `count` samples.
    void render(std::int16_t* out, std::size_t count);

private:
    int sample_rate_;
    std::atomic<unsigned> hz_{0};
    double phase_ = 0.0;  // 0..1 through the current period
};

}  // namespace audio

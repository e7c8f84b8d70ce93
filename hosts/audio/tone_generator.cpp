#include "tone_generator.h"

namespace audio {

void ToneGenerator::render(std::int16_t* out, std::size_t count) {
    unsigned hz = frequency();
    if (hz == 0) {
        for (std::size_t i = 0; i < count; ++i) out[i] = 0;
        phase_ = 0.0;  // the next tone starts at the top of its wave
        return;
    }
    double step = static_cast<double>(hz) / sample_rate_;
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = phase_ < 0.5 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
        phase_ += step;
        if (phase_ >= 1.0) phase_ -= 1.0;
    }
}

}  // namespace audio

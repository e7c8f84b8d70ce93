// Fuzz target for the terminal key decoder: any bytes, in any chunks, at any times. It must
// never crash or hang, and every byte must end up in a key or be dropped on purpose.
//
// Built as a libFuzzer target with -DTAPATAN_LIBFUZZER=ON (clang); otherwise the driver
// below feeds it random streams for the number of seconds given (default 2).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    terminal::KeyDecoder decoder;
    terminal::Decoded out;
    std::uint64_t now = 0;
    std::size_t at = 0;
    // The first byte of each chunk says how long it is and how much later it comes.
    while (at < size) {
        std::size_t chunk = 1 + data[at] % 16;
        now += data[at] % 40;
        ++at;
        if (at + chunk > size) chunk = size - at;
        decoder.feed({data + at, chunk}, now, out);
        at += chunk;
        decoder.tick(now, out);
    }
    std::size_t fed = 0;
    for (std::size_t i = 0; i < size;) {  // what the loop above handed over, headers excepted
        std::size_t chunk = 1 + data[i] % 16;
        ++i;
        if (i + chunk > size) chunk = size - i;
        fed += chunk;
        i += chunk;
    }
    decoder.tick(now + terminal::KeyDecoder::kEscapeTimeoutMs, out);
    if (decoder.pending() != 0 || decoder.decoded() + decoder.dropped() != fed) {
        std::fprintf(stderr, "bytes unaccounted: fed %zu, decoded %zu, dropped %zu, pending %zu\n", fed,
                     decoder.decoded(), decoder.dropped(), decoder.pending());
        std::abort();
    }
    return 0;
}

#ifndef TAPATAN_LIBFUZZER
int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    std::mt19937 rng(20261223);
    // Bytes that make sequences likely: Esc, the introducers, digits, finals.
    const std::uint8_t alphabet[] = {0x1B, '[', 'O', ';', '<', '1', '2', '5', '~', 'A', 'P', 'M', 'm', 'q', 0x7F, 0xC3, 0xA9, 0x00, 0x09};
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long runs = 0;
    std::vector<std::uint8_t> input;
    while (std::chrono::steady_clock::now() < until) {
        input.resize(rng() % 256);
        for (auto& b : input) b = rng() % 3 == 0 ? static_cast<std::uint8_t>(rng()) : alphabet[rng() % sizeof alphabet];
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++runs;
    }
    std::printf("%ld random streams decoded\n", runs);
    return 0;
}
#endif

// Fuzz target for the terminal key decoder: any bytes, in any chunks, at any times. It must
// never crash or hang, and every byte must end up in a key or be dropped on purpose.
//
// Built as a libFuzzer target with -DTAPATAN_LIBFUZZER=ON (clang); otherwise fuzz_driver.cpp
// feeds it its kept corpus (tests/fuzz/) and then random streams, the same ones each run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_driver.h"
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

std::span<const std::string_view> fuzz_pieces() {
    // Bytes that make sequences likely: Esc, the introducers, digits, finals.
    static constexpr std::string_view kPieces[] = {"\x1B", "[", "O", ";", "<", "1", "2", "5", "~", "A", "P",
                                                   "M", "m", "q", "\x7F", "\xC3", "\xA9", std::string_view("\0", 1), "\t"};
    return kPieces;
}

// The stand-in for libFuzzer in ordinary builds: the kept corpus, then a fixed number of
// random inputs from a fixed seed, for a fuzz target. Each target names the pieces its
// inputs are likely to be made of; the driver strings them together with random bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Defined by each target.
std::span<const std::string_view> fuzz_pieces();

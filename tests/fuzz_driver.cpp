#include "fuzz_driver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    std::mt19937 rng(20261223);
    auto pieces = fuzz_pieces();
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long runs = 0;
    std::vector<std::uint8_t> input;
    while (std::chrono::steady_clock::now() < until) {
        input.clear();
        for (std::size_t n = rng() % 128; n > 0; --n) {
            if (rng() % 3 == 0) {
                input.push_back(static_cast<std::uint8_t>(rng()));
            } else {
                std::string_view piece = pieces[rng() % pieces.size()];
                input.insert(input.end(), piece.begin(), piece.end());
            }
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++runs;
    }
    std::printf("%ld random inputs\n", runs);
    return 0;
}

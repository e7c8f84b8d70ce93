#include "fuzz_driver.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Usage: TARGET RUNS [CORPUS_DIR...]. Every file of the corpus folders first, then RUNS
// random inputs from a fixed seed: the same inputs in every run, so that a failure found
// once is found again.
int main(int argc, char** argv) {
    long runs = argc > 1 ? std::atol(argv[1]) : 10000;
    long kept = 0;
    for (int n = 2; n < argc; ++n) {
        for (const auto& file : std::filesystem::directory_iterator(argv[n])) {
            std::ifstream in(file.path(), std::ios::binary);
            std::vector<std::uint8_t> input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            LLVMFuzzerTestOneInput(input.data(), input.size());
            ++kept;
        }
    }
    std::mt19937 rng(20261223);
    auto pieces = fuzz_pieces();
    std::vector<std::uint8_t> input;
    for (long run = 0; run < runs; ++run) {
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
    }
    std::printf("%ld kept inputs, %ld random inputs\n", kept, runs);
    return 0;
}

#include "program_globals.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "game.h"
#include "machine.h"
#include "tools.h"

namespace server {

// Every writable object of the program: tests/per_room_globals.sh fails the build's tests
// when the program's libraries hold one that is not named here.
#define TAPATAN_EACH_PROGRAM_GLOBAL(X) \
    X(pc::matrix)                       \
    X(pc::success)                      \
    X(pc::success_symbol)               \
    X(pc::cur_player_symb)              \
    X(pc::highlight)                    \
    X(pc::i)                            \
    X(pc::o)                            \
    X(pc::detail::stdin_buffered)       \
    X(pc::detail::running)              \
    X(pc::detail::running_page)

namespace {

#define TAPATAN_SIZE_OF(variable) +sizeof(variable)
constexpr std::size_t kUsed = 0 TAPATAN_EACH_PROGRAM_GLOBAL(TAPATAN_SIZE_OF);
static_assert(kUsed <= ProgramGlobals::kBytes, "the program's globals outgrew their block: raise kBytes");

using Bytes = std::array<std::byte, ProgramGlobals::kBytes>;

void swap_bytes(std::byte* block, void* variable, std::size_t size) {
    auto* bytes = static_cast<std::byte*>(variable);
    std::swap_ranges(bytes, bytes + size, block);
}

void swap_all(Bytes& block) {
    std::byte* at = block.data();
#define TAPATAN_SWAP(variable)                                      \
    swap_bytes(at, static_cast<void*>(&(variable)), sizeof(variable)); \
    at += sizeof(variable);
    TAPATAN_EACH_PROGRAM_GLOBAL(TAPATAN_SWAP)
#undef TAPATAN_SWAP
}

// Read once, on a thread that never ran the program.
const Bytes& first_values() {
    static const Bytes values = [] {
        Bytes block{};
        std::thread([&block] { swap_all(block); }).join();
        return block;
    }();
    return values;
}

}  // namespace

ProgramGlobals::ProgramGlobals() : bytes_(first_values()) {}

void ProgramGlobals::swap_with_thread() { swap_all(bytes_); }

}  // namespace server

// The program's globals (PC_STATE, thread-local) and the machine running on the thread, as
// one block of their own. A room run as a coroutine shares its socket thread with the other
// rooms there, so it takes its block with it: in when it is resumed, out when it yields.
#pragma once

#include <array>
#include <cstddef>

namespace server {

class ProgramGlobals {
public:
    // The values the program starts with, as a new thread has them.
    ProgramGlobals();
    // Exchanges this block with the calling thread's globals: once to go in, once more to
    // give the thread its own back.
    void swap_with_thread();

    static constexpr std::size_t kBytes = 80;

private:
    alignas(16) std::array<std::byte, kBytes> bytes_;
};

}  // namespace server

// A body of code with a call stack of its own, run in turns on the thread that resumes it:
// it runs until it yields or ends, and the thread goes on where it resumed it. A room run
// this way costs no kernel thread, and handing it a key costs no wake-up.
#pragma once

#include <boost/context/fiber.hpp>

#include <cstddef>
#include <functional>

namespace server {

class Coroutine {
public:
    // Reserves the stack (with a guard page below it); the body starts at the first resume.
    // Throws std::bad_alloc when no stack can be had.
    Coroutine(std::size_t stack_bytes, std::function<void()> body);
    // Only once the body has ended, or before it ever started.
    ~Coroutine();
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    // From the thread that owns it (always the same one once it started: what the body
    // keeps of that thread's thread-local state would be another thread's elsewhere). Runs
    // the body until it yields or ends.
    void resume();
    // From inside the body: back to whoever resumed it.
    void yield();
    bool ended() const { return ended_; }

private:
    // Tells the sanitizers which stack runs from here on.
    void switching_to(bool body, bool body_ends = false);
    void switched(bool into_body);

    std::function<void()> body_;
    boost::context::fiber self_;    // the body, while it is not running
    boost::context::fiber caller_;  // who resumed it, while it runs
    bool ended_ = false;
    // ThreadSanitizer's and AddressSanitizer's view of the two stacks.
    void* tsan_body_ = nullptr;
    void* tsan_caller_ = nullptr;
    void* asan_body_fake_stack_ = nullptr;
    void* asan_caller_fake_stack_ = nullptr;
    const void* body_stack_bottom_ = nullptr;
    std::size_t body_stack_size_ = 0;
    const void* caller_stack_bottom_ = nullptr;
    std::size_t caller_stack_size_ = 0;
};

}  // namespace server

#include "coroutine.h"

#include <boost/context/protected_fixedsize_stack.hpp>

#include <mutex>
#include <utility>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace server {

namespace {

// Stacks of coroutines that ended, for the next ones of the same size. Making a stack is
// three system calls (its mapping, its guard page, and at its end its unmapping) and the
// faults of its first pages; a server opens and ends rooms by the hundred a second. A few
// dozen are kept, whatever thread ends or starts them, each with the pages its last game
// touched still there (a few kilobytes: the next game touches the same).
class StackPool {
public:
    static StackPool& shared() {
        static auto* pool = new StackPool;  // never destroyed: rooms may end after statics go
        return *pool;
    }
    // A stack made for `asked` bytes, if one is kept.
    bool take(std::size_t asked, boost::context::stack_context& context) {
        std::lock_guard lock(mutex_);
        for (auto at = kept_.begin(); at != kept_.end(); ++at) {
            if (at->asked != asked) continue;
            context = at->context;
            kept_.erase(at);
            return true;
        }
        return false;
    }
    // False when enough are kept: the caller unmaps it.
    bool keep(std::size_t asked, const boost::context::stack_context& context) {
        std::lock_guard lock(mutex_);
        if (kept_.size() >= kMostKept) return false;
        kept_.push_back({asked, context});
        return true;
    }

private:
    static constexpr std::size_t kMostKept = 64;
    struct Kept {
        std::size_t asked;
        boost::context::stack_context context;
    };
    std::mutex mutex_;
    std::vector<Kept> kept_;
};

// The library's stack with a guard page, whose bounds the sanitizers are told, from the pool
// when it has one.
class GuardedStack {
public:
    GuardedStack(std::size_t bytes, const void*& bottom, std::size_t& size)
        : stack_(bytes), bytes_(bytes), bottom_(bottom), size_(size) {}
    boost::context::stack_context allocate() {
        boost::context::stack_context context;
        if (!StackPool::shared().take(bytes_, context)) context = stack_.allocate();
        size_ = context.size;
        bottom_ = static_cast<const char*>(context.sp) - context.size;
        return context;
    }
    void deallocate(boost::context::stack_context& context) noexcept {
        if (!StackPool::shared().keep(bytes_, context)) stack_.deallocate(context);
    }

private:
    boost::context::protected_fixedsize_stack stack_;
    std::size_t bytes_;
    const void*& bottom_;
    std::size_t& size_;
};

}  // namespace

Coroutine::Coroutine(std::size_t stack_bytes, std::function<void()> body) : body_(std::move(body)) {
    self_ = boost::context::fiber(std::allocator_arg, GuardedStack(stack_bytes, body_stack_bottom_, body_stack_size_),
                                  [this](boost::context::fiber&& caller) {
                                      caller_ = std::move(caller);
                                      switched(true);
                                      body_();
                                      ended_ = true;
                                      switching_to(false, true);
                                      return std::move(caller_);
                                  });
#if defined(__SANITIZE_THREAD__)
    tsan_body_ = __tsan_create_fiber(0);
#endif
}

Coroutine::~Coroutine() {
#if defined(__SANITIZE_THREAD__)
    __tsan_destroy_fiber(tsan_body_);
#endif
}

void Coroutine::resume() {
    switching_to(true);
    self_ = std::move(self_).resume();
    switched(false);
}

void Coroutine::yield() {
    switching_to(false);
    caller_ = std::move(caller_).resume();
    switched(true);
}

void Coroutine::switching_to(bool body, [[maybe_unused]] bool body_ends) {
#if defined(__SANITIZE_THREAD__)
    if (body) tsan_caller_ = __tsan_get_current_fiber();
    __tsan_switch_to_fiber(body ? tsan_body_ : tsan_caller_, 0);
#endif
#if defined(__SANITIZE_ADDRESS__)
    if (body)
        __sanitizer_start_switch_fiber(&asan_caller_fake_stack_, body_stack_bottom_, body_stack_size_);
    else  // a body that ends leaves no stack to come back to
        __sanitizer_start_switch_fiber(body_ends ? nullptr : &asan_body_fake_stack_, caller_stack_bottom_,
                                       caller_stack_size_);
#endif
    (void)body;
}

void Coroutine::switched([[maybe_unused]] bool into_body) {
#if defined(__SANITIZE_ADDRESS__)
    // Coming into the body also says where the caller's stack is, for the way back.
    if (into_body)
        __sanitizer_finish_switch_fiber(asan_body_fake_stack_, &caller_stack_bottom_, &caller_stack_size_);
    else
        __sanitizer_finish_switch_fiber(asan_caller_fake_stack_, nullptr, nullptr);
#endif
}

}  // namespace server

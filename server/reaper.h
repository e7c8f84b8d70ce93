// Destroys what it is handed, in order, on a thread of its own. An ended room's destructor
// joins the room's thread, which may not have finished its last steps yet: a socket thread
// that waited for it would hold up every connection it serves meanwhile.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace server {

template <typename T>
class Reaper {
public:
    Reaper() : thread_([this] { run(); }) {}
    ~Reaper() {
        {
            std::lock_guard lock(mutex_);
            quitting_ = true;
        }
        changed_.notify_all();
        thread_.join();  // after it has destroyed all that waits
    }
    Reaper(const Reaper&) = delete;
    Reaper& operator=(const Reaper&) = delete;

    // Called by a socket thread with a room it took off the list.
    void hand_over(std::unique_ptr<T> gone) {
        {
            std::lock_guard lock(mutex_);
            waiting_.push_back(std::move(gone));
        }
        changed_.notify_all();
    }

    // Returns once everything handed over so far is destroyed: the server stopping waits for
    // its rooms' threads before it takes down what they use.
    void wait_until_done() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return waiting_.empty() && !destroying_; });
    }

    // Nothing handed over waits to be destroyed.
    bool done() {
        std::lock_guard lock(mutex_);
        return waiting_.empty() && !destroying_;
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [this] { return quitting_ || !waiting_.empty(); });
            if (waiting_.empty()) return;
            std::unique_ptr<T> next = std::move(waiting_.front());
            waiting_.pop_front();
            destroying_ = true;
            lock.unlock();
            next.reset();
            lock.lock();
            destroying_ = false;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<T>> waiting_;
    bool destroying_ = false;
    bool quitting_ = false;
    std::thread thread_;  // last: it starts once the rest is there
};

}  // namespace server

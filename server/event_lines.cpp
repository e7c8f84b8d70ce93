#include "event_lines.h"

#include <chrono>

namespace server {

std::string dropped_line(std::uint64_t count) { return "events dropped " + std::to_string(count); }

EventLines::EventLines(std::function<bool(std::string_view)> write, std::size_t most_waiting)
    : shared_(std::make_shared<Shared>()) {
    shared_->write = std::move(write);
    shared_->most_waiting = most_waiting;
    std::thread(write_all, shared_).detach();
}

EventLines::~EventLines() {
    std::unique_lock lock(shared_->mutex);
    shared_->finishing = true;
    shared_->changed.notify_all();
    shared_->changed.wait_for(lock, std::chrono::milliseconds(kLingerMs), [&] {
        return shared_->gone || (shared_->waiting.empty() && !shared_->writing && !shared_->dropped_unsaid);
    });
    // A thread still writing is stuck on its reader: it ends with the process, holding
    // only what it shares.
}

void EventLines::add(std::string line) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->gone || shared_->waiting.size() >= shared_->most_waiting) {
        ++shared_->dropped_unsaid;
        ++shared_->dropped_total;
        return;
    }
    // The note goes where the lines are missing, before the first line that made it through.
    if (shared_->dropped_unsaid) {
        shared_->waiting.push_back(dropped_line(shared_->dropped_unsaid));
        shared_->dropped_unsaid = 0;
    }
    shared_->waiting.push_back(std::move(line));
    shared_->changed.notify_all();
}

std::uint64_t EventLines::dropped() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->dropped_total;
}

bool EventLines::reader_gone() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->gone;
}

void EventLines::write_all(const std::shared_ptr<Shared>& shared) {
    std::unique_lock lock(shared->mutex);
    while (true) {
        shared->changed.wait(lock, [&] { return !shared->waiting.empty() || shared->dropped_unsaid || shared->finishing; });
        std::string line;
        if (!shared->waiting.empty()) {
            line = std::move(shared->waiting.front());
            shared->waiting.pop_front();
        } else if (shared->dropped_unsaid) {
            // Nothing came after the drops: the note ends the stream for now.
            line = dropped_line(shared->dropped_unsaid);
            shared->dropped_unsaid = 0;
        } else {
            return;  // finishing, and all is written
        }
        shared->writing = true;
        lock.unlock();
        bool written = shared->write(line);
        lock.lock();
        shared->writing = false;
        if (!written) {
            shared->gone = true;
            shared->dropped_total += shared->waiting.size();
            shared->waiting.clear();
            shared->changed.notify_all();
            return;
        }
        shared->changed.notify_all();
    }
}

}  // namespace server

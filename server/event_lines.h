// The room events' way out: lines are queued and written by a thread of their own, so a
// reader that is slow or gone (a full pipe, a stalled script) never holds up a room or a
// socket thread, which hand a line over under their locks. Past the bound, lines are dropped
// and counted; the count is said in the stream where they are missing.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace server {

class EventLines {
public:
    // Lines that may wait for the reader: a burst such as every room of a full server
    // closing at once fits, at about 80 bytes a line (1.3 MB at most).
    static constexpr std::size_t kMostWaiting = 16384;

    // `write` takes one line without its newline and says whether the reader is still
    // there; after a false it is not called again, and every later line counts as dropped.
    explicit EventLines(std::function<bool(std::string_view)> write, std::size_t most_waiting = kMostWaiting);
    // Waits up to kLingerMs for what is queued to be written, then leaves the writing
    // thread to finish on its own if the reader is stuck.
    ~EventLines();
    EventLines(const EventLines&) = delete;
    EventLines& operator=(const EventLines&) = delete;

    // From any thread, under any lock: never waits for the reader.
    void add(std::string line);
    // Lines dropped so far (the reader too slow, or gone).
    std::uint64_t dropped() const;
    // Whether the reader went away (its write failed).
    bool reader_gone() const;

    static constexpr int kLingerMs = 2000;

private:
    // Shared with the writing thread, which may outlive this object when the reader is stuck.
    struct Shared {
        std::function<bool(std::string_view)> write;
        std::size_t most_waiting;
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::string> waiting;
        std::uint64_t dropped_unsaid = 0;  // dropped since the last note in the stream
        std::uint64_t dropped_total = 0;
        bool writing = false;  // the thread holds a line it is writing
        bool gone = false;
        bool finishing = false;
    };
    static void write_all(const std::shared_ptr<Shared>& shared);
    std::shared_ptr<Shared> shared_;
};

// The line that stands where lines were dropped.
std::string dropped_line(std::uint64_t count);

}  // namespace server

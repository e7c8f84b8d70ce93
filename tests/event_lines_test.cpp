// The room events' queue: a reader that stalls or goes never holds up whoever adds a line;
// past the bound lines are dropped, and the stream says how many where they are missing.
#include "event_lines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A reader that takes nothing until let go, and keeps what it took.
struct StalledReader {
    std::mutex mutex;
    std::condition_variable changed;
    bool let_go = false, gone = false;
    int entered = 0;
    std::vector<std::string> lines;

    bool take(std::string_view line) {
        std::unique_lock lock(mutex);
        ++entered;
        changed.notify_all();
        changed.wait(lock, [&] { return let_go; });
        lines.emplace_back(line);
        changed.notify_all();
        return !gone;
    }
    void release() {
        std::lock_guard lock(mutex);
        let_go = true;
        changed.notify_all();
    }
    bool wait_until_entered() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return entered > 0; });
    }
    bool wait_for_lines(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return lines.size() >= count; });
    }
};

TEST(EventLines, AStalledReaderCostsLinesNotWaitsAndTheGapIsSaid) {
    StalledReader reader;
    server::EventLines events([&](std::string_view line) { return reader.take(line); }, 4);
    auto started = std::chrono::steady_clock::now();
    // One is taken by the writer and stuck there, four wait, three are dropped; then one more
    // after the reader caught up.
    events.add("line 0");
    ASSERT_TRUE(reader.wait_until_entered());
    for (int n = 1; n < 8; ++n) events.add("line " + std::to_string(n));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    reader.release();
    ASSERT_TRUE(reader.wait_for_lines(6));
    events.add("line 8");
    ASSERT_TRUE(reader.wait_for_lines(7));
    EXPECT_EQ(events.dropped(), 3u);
    std::vector<std::string> want = {"line 0", "line 1", "line 2", "line 3", "line 4", "events dropped 3", "line 8"};
    std::lock_guard lock(reader.mutex);
    EXPECT_EQ(reader.lines, want);
}

TEST(EventLines, AReaderThatWentAwayIsNotWrittenToAgain) {
    StalledReader reader;
    reader.gone = true;
    reader.release();
    {
        server::EventLines events([&](std::string_view line) { return reader.take(line); });
        events.add("first");
        ASSERT_TRUE(reader.wait_for_lines(1));
        for (int n = 0; n < 5000 && !events.reader_gone(); ++n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(events.reader_gone());
        for (int n = 0; n < 3; ++n) events.add("more");
        EXPECT_EQ(events.dropped(), 3u);
    }
    std::lock_guard lock(reader.mutex);
    EXPECT_EQ(reader.lines, std::vector<std::string>{"first"});
}

}  // namespace

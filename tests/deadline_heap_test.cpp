// The server's deadline heap: what comes due and in what order, after schedules, moves and
// cancels, checked against a plain sorted model.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "deadline_heap.h"

namespace {

using Heap = server::DeadlineHeap<std::string>;

std::vector<std::string> due_at(Heap& heap, Heap::Time now) {
    std::vector<std::string> due;
    heap.take_due(now, due);
    return due;
}

TEST(DeadlineHeap, TakesWhatIsDueEarliestFirstAndTiesInTheOrderScheduled) {
    Heap heap;
    heap.schedule("c", 30);
    heap.schedule("a", 10);
    heap.schedule("tie-1", 20);
    heap.schedule("tie-2", 20);
    heap.schedule("later", 99);
    EXPECT_EQ(heap.next(), 10u);
    EXPECT_EQ(due_at(heap, 9), std::vector<std::string>{});
    EXPECT_EQ(due_at(heap, 30), (std::vector<std::string>{"a", "tie-1", "tie-2", "c"}));
    EXPECT_EQ(heap.size(), 1u);
    EXPECT_EQ(heap.next(), 99u);
}

TEST(DeadlineHeap, ScheduleAgainMovesTheOneDeadlineAndCancelForgetsIt) {
    Heap heap;
    heap.schedule("room", 50);
    heap.schedule("hello", 40);
    heap.schedule("room", 10);  // earlier
    heap.schedule("hello", 60);  // later
    EXPECT_EQ(heap.size(), 2u);
    EXPECT_EQ(heap.deadline_of("hello"), 60u);
    EXPECT_EQ(due_at(heap, 50), std::vector<std::string>{"room"});
    heap.schedule("tie", 60);
    heap.schedule("hello", 60);  // scheduled again: now after "tie"
    EXPECT_TRUE(heap.cancel("tie"));
    EXPECT_FALSE(heap.cancel("tie"));
    EXPECT_FALSE(heap.deadline_of("tie"));
    EXPECT_EQ(due_at(heap, 1000), std::vector<std::string>{"hello"});
    EXPECT_TRUE(heap.empty());
    EXPECT_FALSE(heap.next());
}

// Thousands of random schedules, moves and cancels (cancels from the middle of the heap
// included, where the node moved into the hole must go up or down) against a sorted map.
TEST(DeadlineHeap, AgreesWithASortedModelThroughRandomSchedulesAndCancels) {
    Heap heap;
    std::map<std::string, std::pair<Heap::Time, int>> model;  // key: deadline, order scheduled
    std::mt19937 random(7);
    int order = 0;
    Heap::Time now = 0;
    for (int step = 0; step < 20000; ++step) {
        std::string key = std::to_string(random() % 300);
        switch (random() % 4) {
            case 0:
            case 1: {
                Heap::Time at = now + random() % 500;
                heap.schedule(key, at);
                model[key] = {at, order++};
                break;
            }
            case 2:
                ASSERT_EQ(heap.cancel(key), model.erase(key) == 1) << key;
                break;
            default: {
                now += random() % 40;
                std::vector<std::pair<std::pair<Heap::Time, int>, std::string>> expected;
                for (auto& [name, when] : model)
                    if (when.first <= now) expected.push_back({when, name});
                std::sort(expected.begin(), expected.end());
                std::vector<std::string> expected_keys;
                for (auto& [when, name] : expected) {
                    expected_keys.push_back(name);
                    model.erase(name);
                }
                ASSERT_EQ(due_at(heap, now), expected_keys) << "at step " << step;
            }
        }
        ASSERT_EQ(heap.size(), model.size());
        if (!model.empty()) {
            Heap::Time earliest = model.begin()->second.first;
            for (auto& [name, when] : model) earliest = std::min(earliest, when.first);
            ASSERT_EQ(heap.next(), earliest);
        }
    }
}

}  // namespace

// Deadlines by key, earliest first: what the server's threads wait for (a hello, a room nobody
// came back to, a window of lookups) without walking everything that might be due. Scheduling
// a key again moves its one deadline; a key can be cancelled. Not locked: its owner guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace server {

template <typename Key, typename Hash = std::hash<Key>, typename Equal = std::equal_to<Key>>
class DeadlineHeap {
public:
    using Time = std::uint64_t;

    // Gives `key` the deadline `at`, in place of the one it had.
    void schedule(const Key& key, Time at) {
        auto [found, added] = where_.try_emplace(key, heap_.size());
        if (added) {
            heap_.push_back(Node{at, next_order_++, key});
            rise(heap_.size() - 1);
            return;
        }
        std::size_t index = found->second;
        Time before = heap_[index].at;
        heap_[index].at = at;
        heap_[index].order = next_order_++;
        if (at < before)
            rise(index);
        else
            sink(index);
    }

    // Forgets `key`'s deadline; false when it had none.
    bool cancel(const Key& key) {
        auto found = where_.find(key);
        if (found == where_.end()) return false;
        std::size_t index = found->second;
        where_.erase(found);
        std::size_t last = heap_.size() - 1;
        if (index != last) {
            put(index, std::move(heap_[last]));
            heap_.pop_back();
            // The one moved into the hole may belong above it or below it.
            rise(index);
            sink(index);
        } else {
            heap_.pop_back();
        }
        return true;
    }

    std::optional<Time> deadline_of(const Key& key) const {
        auto found = where_.find(key);
        if (found == where_.end()) return std::nullopt;
        return heap_[found->second].at;
    }

    // The earliest deadline, if any.
    std::optional<Time> next() const {
        if (heap_.empty()) return std::nullopt;
        return heap_.front().at;
    }

    // Takes every key due at `now` (a deadline at or before it) out, earliest first and, among
    // equal deadlines, in the order they were scheduled; appends them to `due`. Costs nothing
    // much when nothing is due, so it may be asked often.
    void take_due(Time now, std::vector<Key>& due) {
        while (!heap_.empty() && heap_.front().at <= now) {
            due.push_back(heap_.front().key);
            cancel(due.back());
        }
    }

    std::size_t size() const { return heap_.size(); }
    bool empty() const { return heap_.empty(); }

private:
    struct Node {
        Time at;
        std::uint64_t order;  // ties go to the one scheduled first
        Key key;
    };

    static bool before(const Node& a, const Node& b) { return a.at != b.at ? a.at < b.at : a.order < b.order; }

    void put(std::size_t index, Node node) {
        heap_[index] = std::move(node);
        where_[heap_[index].key] = index;
    }

    void rise(std::size_t index) {
        while (index > 0) {
            std::size_t parent = (index - 1) / 2;
            if (!before(heap_[index], heap_[parent])) return;
            swap_nodes(index, parent);
            index = parent;
        }
    }

    void sink(std::size_t index) {
        while (true) {
            std::size_t least = index;
            for (std::size_t child : {2 * index + 1, 2 * index + 2})
                if (child < heap_.size() && before(heap_[child], heap_[least])) least = child;
            if (least == index) return;
            swap_nodes(index, least);
            index = least;
        }
    }

    void swap_nodes(std::size_t a, std::size_t b) {
        std::swap(heap_[a], heap_[b]);
        where_[heap_[a].key] = a;
        where_[heap_[b].key] = b;
    }

    std::vector<Node> heap_;
    std::unordered_map<Key, std::size_t, Hash, Equal> where_;
    std::uint64_t next_order_ = 0;
};

}  // namespace server

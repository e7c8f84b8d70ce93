// The keys of one script step: almost always one key, sometimes a group typed ahead. Up to
// four live in the step itself, so a parsed key costs no allocation of its own; a larger
// group goes to the heap.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "keyboard.h"

namespace script {

class KeyGroup {
public:
    KeyGroup() = default;
    KeyGroup(std::initializer_list<pc::Key> keys) {
        for (const pc::Key& key : keys) push_back(key);
    }
    KeyGroup(const KeyGroup& other) {
        for (const pc::Key& key : other) push_back(key);
    }
    KeyGroup(KeyGroup&& other) noexcept { take(other); }
    KeyGroup& operator=(const KeyGroup& other) {
        if (this != &other) {
            KeyGroup copy(other);
            release();
            take(copy);
        }
        return *this;
    }
    KeyGroup& operator=(KeyGroup&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~KeyGroup() { release(); }

    void push_back(pc::Key key) {
        if (size_ == capacity_) grow();
        data()[size_++] = key;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const pc::Key* begin() const { return data(); }
    const pc::Key* end() const { return data() + size_; }
    const pc::Key& operator[](std::size_t i) const { return data()[i]; }

    friend bool operator==(const KeyGroup& a, const KeyGroup& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static constexpr std::uint32_t kInline = 4;

    bool on_heap() const { return capacity_ > kInline; }
    pc::Key* data() { return on_heap() ? heap_ : inline_; }
    const pc::Key* data() const { return on_heap() ? heap_ : inline_; }

    void grow() {
        std::uint32_t capacity = capacity_ * 2;
        auto* keys = new pc::Key[capacity];
        std::copy(begin(), end(), keys);
        release();
        heap_ = keys;
        capacity_ = capacity;
    }
    // Frees the heap block, if any; the size is left for the caller to set.
    void release() {
        if (on_heap()) delete[] heap_;
        capacity_ = kInline;
    }
    // Takes over `other`'s keys and leaves it empty.
    void take(KeyGroup& other) {
        size_ = other.size_;
        capacity_ = other.capacity_;
        if (other.on_heap())
            heap_ = other.heap_;
        else
            std::copy(other.inline_, other.inline_ + other.size_, inline_);
        other.size_ = 0;
        other.capacity_ = kInline;
    }

    union {
        pc::Key inline_[kInline];
        pc::Key* heap_;
    };
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = kInline;
};

}  // namespace script

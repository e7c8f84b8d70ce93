// The BIOS type-ahead buffer and the console library's pending second code.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "scan_codes.h"

namespace pc {

// One key press as the BIOS reports it: the scan code names the physical key, the character
// code what it types (0 for extended keys such as the arrows and function keys).
struct Key {
    std::uint8_t scan;
    std::uint8_t character;
    friend bool operator==(const Key&, const Key&) = default;
};

// The break key: Ctrl+C.
inline constexpr Key kCtrlC{*scan::of_letter('c'), 3};

// Keys typed ahead stay here, oldest first, until something reads them. The buffer has no
// size limit: the original's 15-key ring would drop keys, and nothing typed may be lost.
class KeyboardBuffer {
public:
    void push(Key key) { keys_.push_back(key); }
    bool empty() const { return keys_.empty(); }
    std::size_t size() const { return keys_.size(); }
    const Key& oldest() const { return keys_.front(); }
    Key take() {
        Key key = keys_.front();
        keys_.erase(keys_.begin());
        return key;
    }

    // getch hands out an extended key in two parts: 0 first, then the scan code, which
    // waits here meanwhile. The BIOS read does not see it.
    std::optional<std::uint8_t> pending_scan;

private:
    // A few keys at a time: a vector takes nothing while it is empty, where a deque takes a
    // block from the start (for every room of a server, each its own PC).
    std::vector<Key> keys_;
};

}  // namespace pc

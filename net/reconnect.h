// How every client of ours comes back to its room after the server said it restarts
// (close code 1012): it keeps trying for three minutes, first after a quarter second, each
// wait twice the one before up to five seconds, so a server that takes a while to start
// again finds its players still there and a crowd of clients never hammers it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace net {

constexpr std::uint64_t kRestartRetryMs = 180'000;
constexpr std::uint64_t kLongestRetryWaitMs = 5'000;

// The wait before try number `attempt` (0 for the first).
inline std::uint64_t restart_retry_wait_ms(unsigned attempt) {
    return std::min<std::uint64_t>(std::uint64_t{250} << std::min(attempt, 5u), kLongestRetryWaitMs);
}

// The reason the server closes with when it restarts.
constexpr const char* kRestartingReason = "server restarting";

// What a client tells its player meanwhile.
constexpr const char* kRestartingNotice = "The server is restarting; your game is kept";
// And once it has its seat (or its place watching) back, after a restart or a lost connection.
constexpr const char* kGameBackNews = "Your game is back.";
// How long the other seats have, after a client came back, before a seat still away is its
// news: they lost the server too and come back on waits of their own (the longest wait
// between two tries, and a second to connect).
constexpr std::uint64_t kOthersBackMs = kLongestRetryWaitMs + 1000;

}  // namespace net

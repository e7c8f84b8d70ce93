// An output named on the command line may be a FIFO. Opening one for writing waits until
// something reads it: with nobody there, the run would hang before it starts.
#pragma once

#include <string>

namespace output {

// Who calls: whatever opens a named output for writing (the transcript, the GIF, a
// recording), just before its own open, keeping this alive until that open is done.
// A non-blocking open tells at once whether a FIFO has a reader. Where it has one, that
// writing end stays open until this goes, so the reader never sees the end of its input
// between this open and the caller's.
class FifoReaderCheck {
public:
    explicit FifoReaderCheck(const std::string& path);
    ~FifoReaderCheck();
    FifoReaderCheck(const FifoReaderCheck&) = delete;
    FifoReaderCheck& operator=(const FifoReaderCheck&) = delete;

    // The path is a FIFO that nobody reads: opening it would wait for ever.
    bool nobody_reads() const { return nobody_reads_; }

private:
    int held_ = -1;
    bool nobody_reads_ = false;
};

// The reason for a message: "a FIFO that nobody reads".
inline constexpr const char* kFifoWithoutReader = "a FIFO that nobody reads";

}  // namespace output

// Standard input one key at a time: where it is a terminal, its line editing and echo are
// switched off for the run (signals stay the terminal's: Ctrl+C, Ctrl+Z, Ctrl+\) and put
// back however the run ends. Output is left as it is, so lines still end in a new line.
#pragma once

#include <termios.h>

namespace textmode {

class RawInput {
public:
    RawInput();
    ~RawInput();
    RawInput(const RawInput&) = delete;
    RawInput& operator=(const RawInput&) = delete;

    // The modes to put back, for the fatal-signal handler (as they were, where standard
    // input is no terminal).
    const struct termios& original() const { return original_; }
    // Who calls: the host around a suspend. Gives the terminal back its modes, and takes
    // it again once continued.
    void release();
    void take();

private:
    bool terminal_ = false;
    struct termios original_ {};
};

}  // namespace textmode

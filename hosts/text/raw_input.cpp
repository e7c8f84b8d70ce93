#include "raw_input.h"

#include <unistd.h>

namespace textmode {

RawInput::RawInput() {
    terminal_ = ::isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &original_) == 0;
    take();
}

RawInput::~RawInput() { release(); }

void RawInput::take() {
    if (!terminal_) return;
    struct termios raw = original_;
    // Every key on its own and unechoed; Ctrl+S and Ctrl+Q are keys too, not flow control.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
}

void RawInput::release() {
    if (terminal_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &original_);
}

}  // namespace textmode

// Signals for the terminal host. Handlers only record what came and wake the input wait
// through a pipe; the host acts on them in its own loop. A fatal signal restores the
// terminal with raw writes and is raised again.
#pragma once

#include <termios.h>

#include <string>

namespace terminal {

struct PendingSignals {
    bool interrupt = false;  // SIGINT: Ctrl+C
    int terminate = 0;       // SIGTERM, SIGHUP or another signal that ends a process: its number
    bool resize = false;     // SIGWINCH
    bool suspend = false;    // SIGTSTP: Ctrl+Z
};

class SignalWatch {
public:
    // If a fatal signal strikes, `emergency_restore` is written to the terminal and the
    // terminal modes go back to `original`.
    SignalWatch(const std::string& emergency_restore, const struct termios& original);
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // Readable when a signal came; wait on it beside the terminal.
    int wake_fd() const;
    // What came since the last call; clears it.
    PendingSignals take();
    // Stops the process until it is continued (the suspend itself, after the terminal
    // has been given back).
    void stop_self();
};

}  // namespace terminal

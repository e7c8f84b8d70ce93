// Standard error sent to /dev/null for as long as one of these lives: the libraries SDL
// opens (sound servers, display servers) report their probing there, which would garble
// a terminal the game is drawing on, or the message that says why no window opened.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace sdl {

class QuietStderr {
public:
    QuietStderr() : saved_(dup(STDERR_FILENO)) {
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~QuietStderr() {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

}  // namespace sdl

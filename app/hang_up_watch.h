// A hang-up (SIGHUP: the terminal went away) while the app itself waits on the terminal,
// before a front end watches signals of its own: recorded, so the wait ends as input at its
// end does, instead of the process ending with nothing said to the room it is in.
#pragma once

#include <csignal>

namespace app {

class HangUpWatch {
public:
    // A hang-up that was ignored when the program started (nohup) stays ignored: the
    // input's end then tells alone. Handled without SA_RESTART, so a wait is cut short.
    HangUpWatch();
    // Puts SIGHUP back as it was.
    ~HangUpWatch();
    HangUpWatch(const HangUpWatch&) = delete;
    HangUpWatch& operator=(const HangUpWatch&) = delete;

    bool hung_up() const;

private:
    struct sigaction previous_ {};
    bool installed_ = false;
};

}  // namespace app

// SIGINT, SIGTERM and SIGHUP stop a server: the handler only writes a byte to a pipe (all a
// handler may safely do), and a thread of its own reads it and asks the server to stop.
#pragma once

#include <functional>
#include <thread>

namespace app {

class StopOnSignal {
public:
    // `stop` runs on the watching thread, once, when one of the signals comes.
    explicit StopOnSignal(std::function<void()> stop);
    // Puts the signals back as they were and ends the thread.
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

private:
    std::function<void()> stop_;
    std::thread watching_;
};

}  // namespace app

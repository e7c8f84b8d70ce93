#include "stop_on_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace app {

namespace {

constexpr int kStopping[] = {SIGINT, SIGTERM, SIGHUP};
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[std::size(kStopping)];

constexpr char kSignalled = 's', kFinished = 'f';

void on_signal(int) {
    int saved = errno;
    char byte = kSignalled;
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

StopOnSignal::StopOnSignal(std::function<void()> stop) : stop_(std::move(stop)) {
    if (pipe2(g_pipe, O_CLOEXEC) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;  // no stopping by signal: the default action ends the process instead
    }
    fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);  // a handler never waits on a full pipe
    watching_ = std::thread([this] {
        char byte = 0;
        while (true) {
            ssize_t n = ::read(g_pipe[0], &byte, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || byte == kFinished) return;
            stop_();
        }
    });
    for (std::size_t n = 0; n < std::size(kStopping); ++n) {
        struct sigaction action {};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(kStopping[n], &action, &g_previous[n]);
    }
}

StopOnSignal::~StopOnSignal() {
    if (g_pipe[0] < 0) return;
    for (std::size_t n = 0; n < std::size(kStopping); ++n) sigaction(kStopping[n], &g_previous[n], nullptr);
    char byte = kFinished;
    while (::write(g_pipe[1], &byte, 1) < 0 && errno == EINTR) {
    }
    watching_.join();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

}  // namespace app

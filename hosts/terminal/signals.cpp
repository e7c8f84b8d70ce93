#include "signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace terminal {

namespace {

volatile sig_atomic_t g_interrupt = 0, g_terminate = 0, g_resize = 0, g_suspend = 0;
int g_pipe[2] = {-1, -1};
// Copied out for the fatal handler, which may use nothing but raw writes.
char g_restore[512];
std::size_t g_restore_length = 0;
struct termios g_saved_termios;
bool g_have_termios = false;

// What a person does at the terminal: Ctrl+C, a resize, Ctrl+Z.
constexpr int kInteractive[] = {SIGINT, SIGWINCH, SIGTSTP};
// Faults of the process itself: it cannot go on, so the terminal is restored on the spot.
constexpr int kFatal[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
struct sigaction g_previous[NSIG];

// Every other signal whose default action ends the process: sent from outside (kill, a
// limit, a timer, Ctrl+\), it ends the game as SIGTERM does, with the final screen.
std::vector<int> ending_signals() {
    std::vector<int> signals{SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                             SIGXCPU, SIGXFSZ, SIGPIPE, SIGIO, SIGPWR};
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
    for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) signals.push_back(signo);
    return signals;
}

void wake() {
    int saved = errno;
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void on_signal(int signo) {
    switch (signo) {
    case SIGINT: g_interrupt = 1; break;
    case SIGWINCH: g_resize = 1; break;
    case SIGTSTP: g_suspend = 1; break;
    default: g_terminate = signo; break;
    }
    wake();
}

void on_fatal(int signo) {
    [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, g_restore, g_restore_length);
    if (g_have_termios) tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_termios);
    signal(signo, SIG_DFL);
    raise(signo);
}

void install(int signo, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signo, &action, &g_previous[signo]);
}

}  // namespace

SignalWatch::SignalWatch(const std::string& emergency_restore, const struct termios& original) {
    // Without the pipe a signal could not wake the wait for a key.
    if (pipe(g_pipe) != 0) throw std::runtime_error(std::string("cannot watch for signals: ") + std::strerror(errno));
    // A blocking pipe could hang a handler that writes to a full one; a pipe left open
    // across exec would reach a child.
    for (int fd : g_pipe) {
        int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
            throw std::runtime_error(std::string("cannot watch for signals: ") + std::strerror(errno));
    }
    g_restore_length = emergency_restore.copy(g_restore, sizeof g_restore);
    g_saved_termios = original;
    g_have_termios = true;
    for (int signo : kInteractive) install(signo, on_signal);
    for (int signo : ending_signals()) {
        // One that was ignored when we started (nohup, a parent's choice) stays ignored.
        sigaction(signo, nullptr, &g_previous[signo]);
        if (g_previous[signo].sa_handler != SIG_IGN) install(signo, on_signal);
    }
    for (int signo : kFatal) install(signo, on_fatal);
}

SignalWatch::~SignalWatch() {
    for (int signo : kInteractive) sigaction(signo, &g_previous[signo], nullptr);
    for (int signo : ending_signals()) sigaction(signo, &g_previous[signo], nullptr);
    for (int signo : kFatal) sigaction(signo, &g_previous[signo], nullptr);
    for (int& fd : g_pipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

int SignalWatch::wake_fd() const { return g_pipe[0]; }

PendingSignals SignalWatch::take() {
    char buffer[64];
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    PendingSignals pending;
    pending.interrupt = g_interrupt != 0;
    pending.terminate = g_terminate;
    pending.resize = g_resize != 0;
    pending.suspend = g_suspend != 0;
    g_interrupt = 0;
    g_terminate = 0;
    g_resize = 0;
    g_suspend = 0;
    return pending;
}

void SignalWatch::stop_self() {
    // Stop with the default action, then take the signal back once continued.
    signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    install(SIGTSTP, on_signal);
}

}  // namespace terminal

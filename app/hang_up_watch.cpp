#include "hang_up_watch.h"

namespace app {

namespace {

volatile sig_atomic_t g_hung_up = 0;

void on_hang_up(int) { g_hung_up = 1; }

}  // namespace

HangUpWatch::HangUpWatch() {
    g_hung_up = 0;
    sigaction(SIGHUP, nullptr, &previous_);
    if (previous_.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = on_hang_up;
    sigemptyset(&action.sa_mask);
    installed_ = sigaction(SIGHUP, &action, nullptr) == 0;
}

HangUpWatch::~HangUpWatch() {
    if (installed_) sigaction(SIGHUP, &previous_, nullptr);
}

bool HangUpWatch::hung_up() const { return g_hung_up != 0; }

}  // namespace app

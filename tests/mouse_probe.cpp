// The mouse probe in the terminal, for the terminal tests to send mouse reports to.
#include "mouse_probe_program.h"
#include "terminal_host.h"

int main() {
    audio::SilentSpeaker silent;
    return terminal::run_in_terminal(probe::mouse_probe, silent, false);
}

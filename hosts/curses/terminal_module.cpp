// The module's one export: the table of the terminal's library.
#include "terminal_module.h"

#include "ncurses_device.h"

namespace {

constexpr terminal::TerminalModule kModule{
    .interface = terminal::kTerminalModuleInterface,
    .size = sizeof(terminal::TerminalModule),
    .look_up_terminal = &terminal::look_up_with_ncurses,
    .open_terminal = &terminal::open_ncurses,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const terminal::TerminalModule* tapatan_terminal_module(
    std::uint32_t interface) {
    return interface == terminal::kTerminalModuleInterface ? &kModule : nullptr;
}

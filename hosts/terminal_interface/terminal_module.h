// The terminal front end's library (ncursesw and terminfo) as a module that the program opens
// at run time, only when a game is to be drawn in the terminal: a headless run, --text,
// --version and the window then neither load nor pay for it.
//
// It is found and opened as every module of the program is (hosts/modules/module_loader.h):
// one C entry point hands out a table that only grows; an incompatible change bumps
// kTerminalModuleInterface. The module and the program come from one build, so the slots
// pass C++ types.
//
// What goes into the module: the calls into curses and terminfo, no more. The terminal
// screen, its frame encoder and key decoder, the host and the machine are the executable's;
// the module hands out the terminal as a device (curses_device.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "curses_device.h"

namespace terminal {

inline constexpr std::uint32_t kTerminalModuleInterface = 1;

// The file name of the module, in the executable's folder (a build tree) or in the
// installed module folder.
inline constexpr const char* kTerminalModuleFile = "tapatan-terminal.so";

// What terminfo says of the terminal on standard output (TERM), before it is taken over.
enum class TerminfoAnswer { addressable, no_database, unknown_terminal, no_cursor_addressing };

struct TerminalModule {
    // The interface and the table size the module was built with.
    std::uint32_t interface;
    std::size_t size;

    // Looks TERM up in terminfo, leaving nothing loaded.
    TerminfoAnswer (*look_up_terminal)();
    // Curses on standard output and input: the terminal taken over, or nullptr where curses
    // cannot use it. Curses never reads the keyboard; the executable's decoder does.
    std::unique_ptr<CursesDevice> (*open_terminal)();
};

}  // namespace terminal

// The module's entry point: the table, or nullptr where the module does not speak
// `interface`.
#define TAPATAN_TERMINAL_MODULE_ENTRY "tapatan_terminal_module"
extern "C" const terminal::TerminalModule* tapatan_terminal_module(std::uint32_t interface);

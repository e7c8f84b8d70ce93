// The SDL front ends as a module that the program opens at run time, only when sound or a
// window is wanted: the terminal game then starts, and plays with the terminal bell, where
// no display or audio library is installed (a server reached over SSH), and a headless run
// never pays for loading them.
//
// The module is one shared object exporting one C function that hands out a table of
// factory functions, found and opened as every module of the program is (see
// hosts/modules/module_loader.h). The table only grows: a new front end is a new slot at the
// end, and `size` tells the program which slots the module it opened has (the program reads
// the slots past it as null). An incompatible change (a slot changing meaning or signature)
// bumps kSdlModuleInterface, and the program then refuses the module as absent.
//
// The module and the program are built from one tree by one compiler (the packages pin
// each other's version), so the slots may pass C++ types.
//
// What goes into the module: SDL and the front-end code that needs it, no more. A window
// comes out of it as a device (a picture to present, events to take: window_device.h); the
// window host, the machine and the program are the executable's, which owns them. The
// module exports nothing but its entry point (a test checks it), so no symbol of the module
// can stand in for the executable's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace audio {
class Speaker;
}
namespace window {
// Defined beside this header (window_request.h, window_device.h).
struct WindowOptions;
class WindowDevice;
}  // namespace window

namespace sdl {

inline constexpr std::uint32_t kSdlModuleInterface = 2;

// The file name of the module, in the executable's folder (a build tree) or in the
// installed module folder.
inline constexpr const char* kSdlModuleFile = "tapatan-sdl.so";

struct SdlModule {
    // The interface and the table size the module was built with.
    std::uint32_t interface;
    std::size_t size;

    // Sound: the PC speaker on the default audio device. nullptr, with the reason in
    // `why_not`, where none opens. The speaker closes the device when destroyed.
    std::unique_ptr<audio::Speaker> (*open_speaker)(std::string& why_not);

    // A window: opened as `options` say, or nullptr with the reason in `why_not` (no
    // display). The window closes when the device is destroyed.
    std::unique_ptr<window::WindowDevice> (*open_window)(const window::WindowOptions& options, std::string& why_not);
};

}  // namespace sdl

// The module's entry point: the table, or nullptr where the module does not speak
// `interface`.
#define TAPATAN_SDL_MODULE_ENTRY "tapatan_sdl_module"
extern "C" const sdl::SdlModule* tapatan_sdl_module(std::uint32_t interface);

// Modules as other builds would make them, for the loader's tests. FAKE_KIND picks one:
// 1 this build's table, 2 an older build's shorter table, 3 another interface, 4 no entry.
#include <cstddef>

#include "sdl_module.h"
#include "speaker.h"
#include "window_device.h"
#include "window_request.h"

namespace {

std::unique_ptr<audio::Speaker> fake_open_speaker(std::string& why_not) {
    why_not = "the fake module's speaker";
    return nullptr;
}
std::unique_ptr<window::WindowDevice> fake_open_window(const window::WindowOptions&, std::string&) { return nullptr; }

// The table of a build from before the window slot, with something after it in memory that
// the loader must not take for a slot.
struct OlderTable {
    std::uint32_t interface;
    std::size_t size;
    decltype(&fake_open_speaker) open_speaker;
    decltype(&fake_open_window) beyond;
};

}  // namespace

#if FAKE_KIND != 4
extern "C" __attribute__((visibility("default"))) const sdl::SdlModule* tapatan_sdl_module(std::uint32_t interface) {
#if FAKE_KIND == 1
    static constexpr sdl::SdlModule table{sdl::kSdlModuleInterface, sizeof(sdl::SdlModule), &fake_open_speaker, &fake_open_window};
    return interface == sdl::kSdlModuleInterface ? &table : nullptr;
#elif FAKE_KIND == 2
    static constexpr OlderTable table{sdl::kSdlModuleInterface, offsetof(OlderTable, beyond), &fake_open_speaker, &fake_open_window};
    return interface == sdl::kSdlModuleInterface ? reinterpret_cast<const sdl::SdlModule*>(&table) : nullptr;
#else
    (void)interface;  // speaks only an interface this build does not know
    return nullptr;
#endif
}
#endif

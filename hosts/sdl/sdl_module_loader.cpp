#include "sdl_module_loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#ifndef TAPATAN_MODULE_DIR
#error "TAPATAN_MODULE_DIR names the folder the module is installed to"
#endif

namespace sdl {

namespace {

// Where the module may be, in the order tried.
std::vector<std::filesystem::path> candidates() {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) paths.push_back(executable.parent_path() / kSdlModuleFile);
    paths.push_back(std::filesystem::path(TAPATAN_MODULE_DIR) / kSdlModuleFile);
    return paths;
}

struct Loaded {
    SdlModule table{};
    bool usable = false;
    std::string why_not;
};

Loaded load() {
    Loaded loaded;
    for (const auto& path : candidates()) {
        std::error_code error;
        if (!std::filesystem::exists(path, error)) continue;
        // Never closed: see load_module.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            loaded.why_not = dlerror();
            return loaded;
        }
        auto entry = reinterpret_cast<decltype(&tapatan_sdl_module)>(dlsym(handle, TAPATAN_SDL_MODULE_ENTRY));
        const SdlModule* table = entry ? entry(kSdlModuleInterface) : nullptr;
        if (!table) {
            loaded.why_not = path.string() + " is another version's module";
            return loaded;
        }
        // Slots the module was built without stay null.
        std::memcpy(&loaded.table, table, std::min(table->size, sizeof loaded.table));
        loaded.table.size = sizeof loaded.table;
        loaded.usable = true;
        return loaded;
    }
    loaded.why_not = std::string("the SDL module ") + kSdlModuleFile + " is not installed";
    return loaded;
}

}  // namespace

const SdlModule* load_module(std::string& why_not) {
    static const Loaded loaded = load();
    if (!loaded.usable) why_not = loaded.why_not;
    return loaded.usable ? &loaded.table : nullptr;
}

std::unique_ptr<audio::Speaker> open_speaker(std::string& why_not) {
    const SdlModule* module = load_module(why_not);
    if (!module) return nullptr;
    if (!module->open_speaker) {
        why_not = "the SDL module has no sound";
        return nullptr;
    }
    return module->open_speaker(why_not);
}

}  // namespace sdl

#include "sdl_module_loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#if !defined(TAPATAN_MODULE_DIR) || !defined(TAPATAN_MODULE_DIR_FROM_BINDIR)
#error "TAPATAN_MODULE_DIR names the folder the module is installed to, TAPATAN_MODULE_DIR_FROM_BINDIR the same from the executable's"
#endif

namespace sdl {

namespace {

// Where the module may be, in the order tried.
std::vector<std::filesystem::path> candidates() {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        paths.push_back(executable.parent_path() / kSdlModuleFile);
        paths.push_back((executable.parent_path() / TAPATAN_MODULE_DIR_FROM_BINDIR / kSdlModuleFile).lexically_normal());
    }
    paths.push_back(std::filesystem::path(TAPATAN_MODULE_DIR) / kSdlModuleFile);
    return paths;
}

struct Loaded {
    std::optional<SdlModule> table;
    std::string why_not;
};

Loaded load() {
    Loaded loaded;
    for (const auto& path : candidates()) {
        std::error_code error;
        if (!std::filesystem::exists(path, error)) continue;
        // The first one found is the one installed with this executable: no other is tried.
        loaded.table = open_module(path, loaded.why_not);
        return loaded;
    }
    loaded.why_not = std::string("the SDL module ") + kSdlModuleFile + " is not installed";
    return loaded;
}

}  // namespace

std::optional<SdlModule> open_module(const std::filesystem::path& path, std::string& why_not) {
    // Never closed: see load_module.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        why_not = dlerror();
        return std::nullopt;
    }
    auto entry = reinterpret_cast<decltype(&tapatan_sdl_module)>(dlsym(handle, TAPATAN_SDL_MODULE_ENTRY));
    if (!entry) {
        why_not = path.string() + " is not a tapatan module";
        return std::nullopt;
    }
    const SdlModule* table = entry(kSdlModuleInterface);
    if (!table) {
        why_not = path.string() + " is another version's module";
        return std::nullopt;
    }
    // Slots the module was built without stay null.
    SdlModule copy{};
    std::memcpy(&copy, table, std::min(table->size, sizeof copy));
    copy.size = sizeof copy;
    return copy;
}

const SdlModule* load_module(std::string& why_not) {
    static const Loaded loaded = load();
    if (!loaded.table) why_not = loaded.why_not;
    return loaded.table ? &*loaded.table : nullptr;
}

std::unique_ptr<audio::Speaker> open_speaker(std::string& why_not) {
    const SdlModule* module = load_module(why_not);
    if (!module) return nullptr;
    // The module can load and still lack this slot, so the pointer is tested before the call.
    if (!module->open_speaker) {
        why_not = "the SDL module has no sound";
        return nullptr;
    }
    return module->open_speaker(why_not);
}

}  // namespace sdl

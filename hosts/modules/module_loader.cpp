/*
 * Locates a module file among a few candidate paths and resolves its entry symbol. find tests only
 * that a path exists; whether the file can be loaded shows up in open_entry, which sets why_not
 * only on failure.
 */
#include "module_loader.h"

#include <dlfcn.h>

#include <system_error>
#include <vector>

#if !defined(TAPATAN_MODULE_DIR) || !defined(TAPATAN_MODULE_DIR_FROM_BINDIR)
#error "TAPATAN_MODULE_DIR names the folder modules are installed to, TAPATAN_MODULE_DIR_FROM_BINDIR the same from the executable's"
#endif

namespace modules {

namespace {

// Where the module may be, in the order tried.
std::vector<std::filesystem::path> candidates(const char* file_name) {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without a readable /proc/self/exe only the installed folder is tried.
    if (!error) {
        paths.push_back(executable.parent_path() / file_name);
        // The .. parts are folded as text, without consulting the disk: /opt/bin/../lib becomes
        // /opt/lib.
        paths.push_back((executable.parent_path() / TAPATAN_MODULE_DIR_FROM_BINDIR / file_name).lexically_normal());
    }
    paths.push_back(std::filesystem::path(TAPATAN_MODULE_DIR) / file_name);
    return paths;
}

}  // namespace

std::optional<std::filesystem::path> find(const char* file_name) {
    for (auto& path : candidates(file_name)) {
        std::error_code error;
        // With an error_code, a folder that cannot be examined counts as absent instead of
        // throwing.
        if (std::filesystem::exists(path, error)) return path;
    }
    return std::nullopt;
}

void* open_entry(const std::filesystem::path& path, const char* entry, std::string& why_not) {
    // Never closed: see the header.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        why_not = dlerror();
        return nullptr;
    }
    void* function = dlsym(handle, entry);
    if (!function) why_not = path.string() + " is not a tapatan module";
    return function;
}

}  // namespace modules

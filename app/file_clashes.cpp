#include "file_clashes.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "quoted.h"

namespace app {

namespace {

struct NamedFile {
    const char* option;
    const char* what;  // "the script that --script plays"
    const std::optional<std::string>* name;
};

bool is_device(const std::string& name) {
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode));
}

// One file under two names: the same file where both exist; where one does not exist yet,
// the same place once links and dots are resolved.
bool same_file(const std::string& a, const std::string& b) {
    std::error_code unknown;
    if (std::filesystem::exists(a, unknown) && std::filesystem::exists(b, unknown))
        return std::filesystem::equivalent(a, b, unknown);
    auto place = [](const std::string& name) {
        std::error_code unknown;
        return std::filesystem::weakly_canonical(std::filesystem::absolute(name, unknown), unknown);
    };
    return place(a) == place(b);
}

}  // namespace

std::optional<std::string> file_named_twice(const Options& options) {
    std::optional<std::string> gif;
    if (!options.pictures.gif_path.empty()) gif = options.pictures.gif_path;
    // Readers first: a clash is always a later one writing over an earlier one.
    const NamedFile files[] = {
        {"--script", "the script that --script plays", &options.script},
        {"--replay", "the script that --replay plays", &options.replay},
        {"--analyse", "the script that --analyse reads", &options.analyse},
        {"--out", "the transcript that --out writes", &options.out},
        {"--gif", "the GIF that --gif writes", &gif},
        {"--chart", "the chart that --chart writes", &options.chart},
        {"--printer", "the printer file that --printer writes", &options.printer},
        {"--record", "the recording that --record writes", &options.record},
    };
    std::vector<const NamedFile*> named;
    for (const NamedFile& file : files) {
        if (!*file.name) continue;
        const std::string& name = **file.name;
        if (((file.name == &options.script || file.name == &options.analyse) && name == "-") || is_device(name)) continue;
        for (const NamedFile* earlier : named)
            if (same_file(**earlier->name, name))
                return std::string(file.option) + " " + text::file_name(name) + " would overwrite " + earlier->what;
        named.push_back(&file);
    }
    return std::nullopt;
}

}  // namespace app

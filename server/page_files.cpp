/*
 * Maps an HTTP path to a file under the page's folder: room paths become the index page, the
 * path's characters and segments are checked, and its extension picks the MIME type from a table.
 * The disk is asked last, so a refused path never reaches it. The default folder is found with the
 * same regular-file test.
 */
#include "page_files.h"

#include <sys/stat.h>

#include <filesystem>

#include "protocol.h"

namespace server {

namespace {

constexpr struct {
    std::string_view extension, type;
} kTypes[] = {
    {".html", "text/html; charset=utf-8"}, {".js", "text/javascript"},  {".wasm", "application/wasm"},
    {".json", "application/json"},         {".webmanifest", "application/manifest+json"},
    {".png", "image/png"},                 {".css", "text/css"},        {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
};

bool safe_path(std::string_view path) {
    if (path.size() < 2 || path.size() > 200 || path[0] != '/') return false;
    // Zero matches neither test below, so the leading slash passes; in /a/.b the dot after the
    // second slash is refused.
    char before = 0;
    for (char c : path) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_' || c == '/';
        if (!allowed) return false;
        // No "..", no hidden files, no empty segments.
        if ((before == '/' && (c == '.' || c == '/')) || (before == '.' && c == '.')) return false;
        before = c;
    }
    return true;
}

bool regular_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::optional<PageFile> page_file(std::string_view folder, std::string_view url_path) {
    // With an empty folder, base plus /index.html would name a file at the file system's root.
    if (folder.empty()) return std::nullopt;
    std::string base(folder);
    if (url_path == "/" || (url_path.size() > 1 && net::valid_code(url_path.substr(1))))
        url_path = "/index.html";
    if (!safe_path(url_path)) return std::nullopt;
    for (const auto& entry : kTypes) {
        // A suffix match: /a.json passes over .js and stops at .json.
        if (url_path.size() <= entry.extension.size() || !url_path.ends_with(entry.extension)) continue;
        std::string path = base + std::string(url_path);
        if (!regular_file(path)) return std::nullopt;
        return PageFile{path, std::string(entry.type)};
    }
    return std::nullopt;
}

std::string default_page_folder(std::string_view executable) {
    std::error_code error;
    // Follows symbolic links, so a linked program finds the folder beside its real file.
    std::filesystem::path program = std::filesystem::canonical(std::string(executable), error);
    if (error) return {};
    std::filesystem::path directory = program.parent_path();
    for (const auto& candidate : {directory.parent_path() / "share" / "tapatan" / "web",
                                  directory.parent_path() / "build-web"}) {
        if (regular_file((candidate / "index.html").string())) return candidate.string();
    }
    return {};
}

}  // namespace server

#include "page_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "protocol.h"

namespace server {

namespace {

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

PageFolder::PageFolder(std::string folder) : folder_(std::move(folder)) {
    if (folder_.empty()) return;
    std::ifstream list(folder_ + "/served_files.tsv");
    if (!list) {
        served_.emplace("/index.html", "text/html; charset=utf-8");
        return;
    }
    std::string line;
    while (std::getline(list, line)) {
        std::size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
        std::string path = "/" + line.substr(0, tab);
        if (safe_path(path)) served_.emplace(std::move(path), line.substr(tab + 1));
    }
}

std::optional<PageFile> PageFolder::file(std::string_view url_path) const {
    if (folder_.empty()) return std::nullopt;
    if (url_path == "/" || (url_path.size() > 1 && net::valid_code(url_path.substr(1))))
        url_path = "/index.html";
    auto listed = served_.find(url_path);
    if (listed == served_.end()) return std::nullopt;
    std::string path = folder_ + listed->first;
    if (!regular_file(path)) return std::nullopt;
    return PageFile{path, listed->second};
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

// Which file of the page's folder answers an HTTP path, and as what type. Room paths
// (/CODE) and / are the page itself; other paths only the files the folder's
// served_files.tsv lists (the build writes it: each path with its MIME type), so whatever
// else lies in the folder (a test page, the build's own files) is never handed out.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace server {

struct PageFile {
    std::string path;       // in the page's folder
    std::string mime_type;
};

class PageFolder {
public:
    // Reads the folder's list once; a folder without one serves its index.html only. An
    // empty folder name: no page at all.
    explicit PageFolder(std::string folder);
    PageFolder() = default;

    // Called by the server for each HTTP request. Nothing for a path it will not serve.
    std::optional<PageFile> file(std::string_view url_path) const;

private:
    std::string folder_;
    std::map<std::string, std::string, std::less<>> served_;  // "/path" -> MIME type
};

// The page's folder when none is named: beside an installed program
// (PREFIX/share/tapatan/web) or beside the build tree (build-web/). Empty when neither has
// an index.html. `executable` is the program's own path.
std::string default_page_folder(std::string_view executable);

}  // namespace server

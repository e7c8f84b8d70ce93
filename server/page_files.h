// Which file of the page's folder answers an HTTP path, and as what type. Room paths
// (/CODE) and / are the page itself; anything that could leave the folder is nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace server {

struct PageFile {
    std::string path;       // in the page's folder
    std::string mime_type;
};

// Called by the server for each HTTP request. Nothing for a path it will not serve.
std::optional<PageFile> page_file(std::string_view folder, std::string_view url_path);

// The page's folder when none is named: beside an installed program
// (PREFIX/share/tapatan/web) or beside the build tree (build-web/). Empty when neither has
// an index.html. `executable` is the program's own path.
std::string default_page_folder(std::string_view executable);

}  // namespace server

/*
 * Lists a folder's numbered pictures and words a note with their count and span, or returns
 * nothing when there are none.
 */
#include "older_pictures.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "quoted.h"

namespace app {

namespace {

// The names the picture writer gives: four digits or more, then ".png".
bool numbered_picture(const std::string& name) {
    // For 0001.png, 8 - 4 leaves 4 digits, enough; 12.png leaves 2 and is refused.
    const std::size_t digits = name.size() >= 4 ? name.size() - 4 : 0;
    if (digits < 4 || name.compare(digits, 4, ".png") != 0) return false;
    return std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(digits),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

std::optional<std::string> older_numbered_pictures(const std::string& directory) {
    std::error_code unreadable;
    std::vector<std::string> found;
    // The error code replaces exceptions: a missing or unreadable folder ends the loop, and gives
    // no note if nothing was found.
    for (std::filesystem::directory_iterator entry(directory, unreadable), end; !unreadable && entry != end;
         entry.increment(unreadable)) {
        std::string name = entry->path().filename().string();
        if (numbered_picture(name)) found.push_back(std::move(name));
    }
    if (found.empty()) return std::nullopt;
    // Shorter names first gives number order past four digits: 9999.png comes before 10000.png,
    // which plain text order would reverse.
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    std::string span = found.size() == 1 ? found.front() : found.front() + " to " + found.back();
    return "note: " + text::file_name(directory) + " holds " + std::to_string(found.size()) +
           " numbered pictures already (" + span + "): this run writes its own from 0001.png on, and those past its " +
           "last stay";
}

}  // namespace app

// The lines a front end shows on its strip beside the picture, one per source, in the order
// the sources first spoke. Every front end that has a strip keeps one of these, so a hint
// and a room's notice share the strip the same way everywhere.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

class StripLines {
public:
    // What Host::set_strip_line was told. True when the strip's text changed.
    bool set(std::string_view source, std::string_view text) {
        for (auto it = lines_.begin(); it != lines_.end(); ++it) {
            if (it->first != source) continue;
            if (it->second == text) return false;
            if (text.empty())
                lines_.erase(it);
            else
                it->second = text;
            return true;
        }
        if (text.empty()) return false;
        lines_.emplace_back(source, text);
        return true;
    }

    // The strip as one line of text, the sources' lines joined by " · "; empty when none.
    std::string text() const {
        std::string joined;
        for (const auto& [source, line] : lines_) {
            if (!joined.empty()) joined += " \u00b7 ";
            joined += line;
        }
        return joined;
    }

    bool empty() const { return lines_.empty(); }

private:
    std::vector<std::pair<std::string, std::string>> lines_;
};

}  // namespace host

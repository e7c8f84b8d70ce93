#include "library_log.h"

#include <libwebsockets.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>

namespace server {

namespace {

thread_local LibraryLines* g_gathering = nullptr;

std::string plain(const char* line) {
    std::string out;
    for (const char* at = line; *at; ++at) {
        auto c = static_cast<unsigned char>(*at);
        if (c == '\n' && at[1] == '\0') break;
        if (c < 0x20 || c == 0x7f || c >= 0x80) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// What a line means for whoever runs the server, where the library's words say little.
std::string ours(const std::string& line) {
    if (line.find("Ran out of header data space") != std::string::npos)
        return "a request's headers were longer than the server takes: that connection was closed";
    return "libwebsockets: " + line;
}

}  // namespace

void library_line(int, const char* line) {
    std::string text = plain(line);
    if (text.empty()) return;
    if (g_gathering) {
        g_gathering->lines_.push_back(std::move(text));
        return;
    }
    static std::mutex mutex;
    static std::map<std::string, std::chrono::steady_clock::time_point> said;
    std::string message = ours(text);
    auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex);
        auto found = said.find(message);
        if (found != said.end() && now - found->second < std::chrono::minutes(1)) return;
        if (said.size() > 256) said.clear();  // kept small: a stranger chooses what it holds
        said[message] = now;
    }
    std::string out = "tapatan: " + message + "\n";
    std::fwrite(out.data(), 1, out.size(), stderr);
}

void route_library_log() { lws_set_log_level(LLL_ERR, library_line); }

LibraryLines::LibraryLines() : outer_(g_gathering) { g_gathering = this; }

LibraryLines::~LibraryLines() { g_gathering = outer_; }

std::string LibraryLines::first() const {
    // The library names the cause first, then what failed of its own because of it.
    for (const std::string& line : lines_)
        if (line.find("lws_") == std::string::npos && line.find("vhost") == std::string::npos) return line;
    return lines_.empty() ? std::string() : lines_.front();
}

}  // namespace server

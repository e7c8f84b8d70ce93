#include "recording_file.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "quoted.h"

namespace replay {

namespace {

std::string utc_now() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

}  // namespace

namespace {

// The system's reason, where it gave one: a missing folder and a full disk want different fixes.
std::string cannot_write(const std::string& path) {
    std::string message = "cannot write recording " + text::file_name(path);
    if (errno != 0) message += std::string(": ") + std::strerror(errno);
    return message;
}

}  // namespace

RecordingFile::RecordingFile(const std::string& path, std::string_view what) : path_(path) {
    errno = 0;
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) throw std::runtime_error(cannot_write(path));
    comment(" recorded by " + std::string(what) + ", " + utc_now());
}

void RecordingFile::append(const std::string& line) {
    if (failed_) return;
    std::streamoff at = out_.tellp();
    errno = 0;
    out_ << line << '\n';
    out_.flush();
    if (out_) return;
    failed_ = true;
    std::string message = cannot_write(path_);
    // Keep what got there a script: a line cut part way by a full disk would not parse.
    std::error_code ignored;
    if (at >= 0) std::filesystem::resize_file(path_, static_cast<std::uintmax_t>(at), ignored);
    throw std::runtime_error(message);
}

void RecordingFile::write(const script::Entry& entry) {
    std::streamoff at = out_.tellp();
    append(script::to_text(entry));
    for (const pc::Key& key : entry.keys) unread_.push_back({at, key});
}

void RecordingFile::keys_read(std::size_t count) {
    while (count-- > 0 && !unread_.empty()) unread_.pop_front();
}

void RecordingFile::take_back_unread() {
    if (unread_.empty() || failed_) return;
    std::streamoff at = unread_.front().at;
    std::string keys;
    for (const Unread& unread : unread_) keys += " " + script::token_for_key(unread.key);
    unread_.clear();
    if (at < 0) {
        // A pipe cannot be cut short: say so instead, for whoever replays it.
        comment(" typed ahead but never read, so drop them from the end:" + keys);
        return;
    }
    out_.flush();
    std::filesystem::resize_file(path_, static_cast<std::uintmax_t>(at));
    out_.seekp(at);
    comment(" typed ahead but never read:" + keys);
}

void RecordingFile::comment(std::string_view text) { append("#" + std::string(text)); }

}  // namespace replay

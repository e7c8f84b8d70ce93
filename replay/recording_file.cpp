#include "recording_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "fd_output.h"
#include "fifo_reader.h"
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

RecordingFile::RecordingFile(const std::string& path, std::string_view what)
    : path_(path), first_line_(" recorded by " + std::string(what) + ", " + utc_now()) {
    output::FifoReaderCheck fifo(path);
    if (fifo.nobody_reads())
        throw std::runtime_error("cannot write recording " + text::file_name(path) + ": " + output::kFifoWithoutReader);
    errno = 0;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    created_ = fd_ >= 0;
    if (fd_ < 0 && errno == EEXIST) fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error(cannot_write(path));
    struct stat info {};
    own_file_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
    // A pipe or a device cannot be kept as it was anyway; writing at once finds a full
    // device before the game starts.
    if (!own_file_) start();
}

RecordingFile::~RecordingFile() {
    ::close(fd_);
    if (created_ && !started_) ::unlink(path_.c_str());
}

void RecordingFile::start() {
    if (started_) return;
    started_ = true;
    if (own_file_ && ::ftruncate(fd_, 0) == 0) ::lseek(fd_, 0, SEEK_SET);
    comment(first_line_);
}

std::int64_t RecordingFile::position() const {
    if (!own_file_) return -1;
    return ::lseek(fd_, 0, SEEK_CUR);
}

void RecordingFile::append(const std::string& line) {
    if (failed_) return;
    start();
    std::int64_t at = position();
    if (int error = output::write_all(fd_, line + "\n")) {
        failed_ = true;
        errno = error;
        std::string message = cannot_write(path_);
        // Keep what got there a script: a line cut part way by a full disk would not parse.
        if (at >= 0 && ::ftruncate(fd_, at) != 0) message += " (and its last line could not be cut off)";
        throw std::runtime_error(message);
    }
}

void RecordingFile::write(script::Entry entry, std::uint64_t at_ms) {
    start();
    // A step waits at most kLongestWait (49 days): a longer pause is written as that.
    entry.wait_ms = static_cast<std::uint32_t>(std::min<std::uint64_t>(at_ms - last_ms_, script::kLongestWait));
    std::int64_t at = position();
    append(script::to_text(entry));
    for (const pc::Key& key : entry.keys) unread_.push_back({at, key, last_ms_});
    last_ms_ = at_ms;
}

void RecordingFile::keys_read(std::size_t count) {
    while (count-- > 0 && !unread_.empty()) unread_.pop_front();
}

void RecordingFile::take_back_unread() {
    if (unread_.empty() || failed_) return;
    std::int64_t at = unread_.front().at;
    std::uint64_t previous_ms = unread_.front().previous_ms;
    std::string keys;
    for (const Unread& unread : unread_) keys += " " + script::token_for_key(unread.key);
    unread_.clear();
    if (at < 0 || ::ftruncate(fd_, at) != 0) {
        // A pipe cannot be cut short: say so instead, for whoever replays it.
        comment(" typed ahead but never read, so drop them from the end:" + keys);
        return;
    }
    ::lseek(fd_, at, SEEK_SET);
    last_ms_ = previous_ms;
    comment(" typed ahead but never read:" + keys);
}

void RecordingFile::comment(std::string_view text) { append("#" + std::string(text)); }

}  // namespace replay

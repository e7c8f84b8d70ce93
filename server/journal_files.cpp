#include "journal_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "fd_output.h"

namespace server {

namespace {

int open_to_append(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC); }

// How many descriptors the process has open now; none known when /proc cannot say.
std::optional<std::size_t> descriptors_open() {
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder) return std::nullopt;
    std::size_t count = 0;
    while (dirent* entry = ::readdir(folder))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(folder);
    return count > 0 ? count - 1 : 0;  // not the folder's own
}

}  // namespace

JournalFile::JournalFile(std::shared_ptr<JournalFiles> files, std::string path)
    : files_(std::move(files)), path_(std::move(path)) {
    std::lock_guard lock(files_->mutex_);
    files_->files_.insert(this);
}

JournalFile::~JournalFile() {
    {
        std::lock_guard lock(files_->mutex_);
        files_->files_.erase(this);
    }
    close();
}

int JournalFile::append(std::string_view text, off_t size_before) {
    std::lock_guard lock(mutex_);
    used_ = true;
    bool held = fd_ >= 0;
    if (!held) {
        fd_ = open_to_append(path_);
        if (fd_ < 0 && (errno == EMFILE || errno == ENFILE)) {
            // The descriptors the journal holds are the process's first to give back.
            files_->shed(*this);
            fd_ = open_to_append(path_);
        }
        if (fd_ < 0) return errno;
    }
    int error = output::write_all(fd_, text);
    if (error && ::ftruncate(fd_, size_before) != 0) {
        // Left as it is: reading stops at the cut line anyway.
    }
    if (held) {
        if (error) close_locked();
        return error;
    }
    if (!error && files_->take_one()) return 0;
    if (::close(fd_) != 0 && !error) error = errno;
    fd_ = -1;
    return error;
}

void JournalFile::hold(int fd) {
    std::lock_guard lock(mutex_);
    close_locked();
    if (files_->take_one()) {
        fd_ = fd;
        used_ = true;
    } else {
        ::close(fd);
    }
}

void JournalFile::close() {
    std::lock_guard lock(mutex_);
    close_locked();
}

void JournalFile::close_locked() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    files_->gave_back_one();
}

bool JournalFile::let_go(bool always) {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock) return false;
    if (always || !used_) close_locked();
    used_ = false;
    return true;
}

JournalFiles::JournalFiles(std::size_t most) : most_(most) { capacity_.store(capacity_now()); }

std::size_t JournalFiles::capacity_now() const {
    rlimit limit{};
    std::optional<std::size_t> open = descriptors_open();
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || !open) return 0;
    std::size_t others = *open - std::min(*open, held());
    std::size_t spare = limit.rlim_cur > others ? static_cast<std::size_t>(limit.rlim_cur) - others : 0;
    return spare / 2 > kLeftSpare ? std::min(most_, spare / 2 - kLeftSpare) : 0;
}

void JournalFiles::sweep() {
    std::size_t capacity = capacity_now();
    capacity_.store(capacity, std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    for (JournalFile* file : files_) file->let_go(false);
    for (auto file = files_.begin(); file != files_.end() && held() > capacity; ++file) (*file)->let_go(true);
}

bool JournalFiles::take_one() {
    if (held_.fetch_add(1, std::memory_order_relaxed) < capacity_.load(std::memory_order_relaxed)) return true;
    held_.fetch_sub(1, std::memory_order_relaxed);
    return false;
}

void JournalFiles::shed(JournalFile& asking) {
    capacity_.store(0, std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    for (JournalFile* file : files_)
        if (file != &asking) file->let_go(true);
}

}  // namespace server

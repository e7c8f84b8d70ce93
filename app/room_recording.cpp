#include "room_recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fd_output.h"
#include "fifo_reader.h"
#include "quoted.h"

namespace app {

namespace {

std::string cannot_write(const std::string& path, const std::string& why) {
    return "cannot write recording " + text::file_name(path) + ": " + why;
}

}  // namespace

std::unique_ptr<RoomRecording> RoomRecording::open(const std::string& path, std::string& error) {
    output::FifoReaderCheck fifo(path);
    if (fifo.nobody_reads()) {
        error = cannot_write(path, output::kFifoWithoutReader);
        return nullptr;
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = cannot_write(path, std::strerror(errno));
        return nullptr;
    }
    return std::unique_ptr<RoomRecording>(new RoomRecording(path, fd, created));
}

RoomRecording::~RoomRecording() {
    if (fd_ >= 0) ::close(fd_);
    if (created_ && !written_) ::unlink(path_.c_str());
}

bool RoomRecording::write(const std::string& script, std::string& error) {
    written_ = true;
    // A pipe or a device cannot be emptied, and needs not be.
    if (::ftruncate(fd_, 0) == 0) ::lseek(fd_, 0, SEEK_SET);
    int failure = output::write_all(fd_, script);
    if (::close(fd_) != 0 && !failure) failure = errno;
    fd_ = -1;
    if (failure) error = cannot_write(path_, std::strerror(failure));
    return !failure;
}

}  // namespace app

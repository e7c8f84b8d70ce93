#include "printer_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "quoted.h"

namespace printer {

namespace {

// One byte to the printer. A reader that went away would raise SIGPIPE and end the whole
// program; for a printer it is only a write that failed, so the signal is held back for the
// write and a SIGPIPE it caused is taken off the thread before it is let through again.
bool write_byte(int fd, std::uint8_t byte) {
    sigset_t pipe_only, before;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, &before);
    ssize_t n;
    do {
        n = ::write(fd, &byte, 1);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && errno == EPIPE && !sigismember(&before, SIGPIPE)) {
        const timespec no_wait{0, 0};
        while (sigtimedwait(&pipe_only, nullptr, &no_wait) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return n == 1;
}

}  // namespace

PrinterFile::PrinterFile(const char* path) {
    if (!path) return;
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd_ < 0) {
        // ENXIO: a FIFO with no reader, a printer switched off; anything else is a mistake.
        if (errno != ENXIO) error_ = "cannot open printer file " + text::file_name(path) + ": " + std::strerror(errno);
        return;
    }
    // Once open, a busy printer holds the program as the PC's printer stream did.
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
}

PrinterFile::~PrinterFile() {
    if (fd_ >= 0) ::close(fd_);
}

pc::PrinterPort::Sink PrinterFile::sink() const {
    if (fd_ < 0) return {};
    int fd = fd_;
    return [fd](std::uint8_t byte) { return write_byte(fd, byte); };
}

}  // namespace printer

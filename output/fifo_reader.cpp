#include "fifo_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace output {

FifoReaderCheck::FifoReaderCheck(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode)) return;
    held_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // ENXIO: no reader. Any other failure is left for the caller's own open to report.
    nobody_reads_ = held_ < 0 && errno == ENXIO;
}

FifoReaderCheck::~FifoReaderCheck() {
    if (held_ >= 0) ::close(held_);
}

}  // namespace output

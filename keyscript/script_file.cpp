#include "script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "quoted.h"

namespace script {

namespace {

class ReadFd {
public:
    explicit ReadFd(const char* path)
        // Not blocking in the open: a FIFO's open would wait for a writer that may never come.
        : fd_(std::string_view(path) == "-" ? STDIN_FILENO : ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
          owned_(fd_ != STDIN_FILENO) {}
    ~ReadFd() {
        if (owned_ && fd_ >= 0) ::close(fd_);
    }
    ReadFd(const ReadFd&) = delete;
    ReadFd& operator=(const ReadFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
    bool owned_;
};

}  // namespace

std::variant<std::string, ReadFailure> read_script(const char* path, std::size_t limit) {
    std::string name = std::string_view(path) == "-" ? "- (standard input)" : text::file_name(path);
    auto failure = [&](std::string_view reason) { return ReadFailure{"cannot read script " + name + ": " + std::string(reason)}; };
    auto too_large = [&] {
        std::string size = limit % (1 << 20) == 0 ? std::to_string(limit >> 20) + " MB" : std::to_string(limit) + " bytes";
        return ReadFailure{"script " + name + " is larger than the " + size + " a script may hold"};
    };

    ReadFd fd(path);
    if (fd.get() < 0) return failure(std::strerror(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return failure(std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return failure(std::strerror(EISDIR));
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > limit) return too_large();

    // Room for the whole text at once, so that the string never grows by copying: a copy
    // would hold the script twice (a pipe's text is not known in advance; pages that are
    // never written to are not resident).
    std::string text;
    text.reserve(S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : limit + 1);
    char buffer[65536];
    // A FIFO that nobody writes would be waited on for ever, as one nobody reads would be
    // by the outputs: a first read that finds no writer (the end at once, where a writer
    // that has written nothing yet would say "try again") refuses it. Then it is read as any
    // file is, waiting for what the writer has still to say.
    const bool named_fifo = S_ISFIFO(info.st_mode) && std::string_view(path) != "-";
    if (named_fifo) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) return failure("a FIFO that nobody writes");
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    }
    if (std::string_view(path) != "-") ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failure(std::strerror(errno));
        if (n == 0) return text;
        if (text.size() + static_cast<std::size_t>(n) > limit) return too_large();
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace script

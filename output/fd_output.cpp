/*
 * Characters gather in a fixed buffer that goes to the descriptor when it fills or is synced.
 * Pieces at least as large as the buffer skip it, but only after a flush, so bytes keep their
 * order. Once an errno is stored, later output is dropped.
 */
#include "fd_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace output {

int write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor someone made non-blocking (a terminal shared with another
            // program, a pipe) is only slow: wait until it takes more.
            pollfd ready{fd, POLLOUT, 0};
            if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return errno;
            continue;
        }
        if (n < 0) return errno;
        // No progress and no errno to report: going round again could loop for ever.
        if (n == 0) return EIO;
        // A write may take only part: if 60 of 100 bytes went, the other 40 go round again.
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

FdStreamBuf::FdStreamBuf(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

bool FdStreamBuf::flush() {
    // Taken before setp moves pptr back to the start; the bytes stay in place for the write.
    std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    if (error_ == 0) error_ = write_all(fd_, pending);
    return error_ == 0;
}

FdStreamBuf::int_type FdStreamBuf::overflow(int_type c) {
    if (!flush()) return traits_type::eof();
    // An eof argument asks for the flush alone, with nothing to store.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize FdStreamBuf::xsputn(const char* s, std::streamsize n) {
    if (n > epptr() - pptr()) {
        if (!flush()) return 0;
        if (n >= static_cast<std::streamsize>(buffer_.size())) {
            error_ = write_all(fd_, std::string_view(s, static_cast<std::size_t>(n)));
            return error_ == 0 ? n : 0;
        }
    }
    traits_type::copy(pptr(), s, static_cast<std::size_t>(n));
    pbump(static_cast<int>(n));
    return n;
}

int FdStreamBuf::sync() { return flush() ? 0 : -1; }

}  // namespace output

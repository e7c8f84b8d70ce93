// Output to a file descriptor that remembers why a write failed, so a full disk or a closed
// pipe ends in an error message instead of a silent success.
#pragma once

#include <array>
#include <streambuf>
#include <string_view>

namespace output {

// A buffered stream buffer over `fd` (not closed here). After the first failed write it
// drops everything: the first failure's errno stays in error().
class FdStreamBuf final : public std::streambuf {
public:
    explicit FdStreamBuf(int fd);
    ~FdStreamBuf() override { sync(); }
    FdStreamBuf(const FdStreamBuf&) = delete;
    FdStreamBuf& operator=(const FdStreamBuf&) = delete;

    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    bool flush();
    int fd_;
    int error_ = 0;
    std::array<char, 65536> buffer_;
};

// Writes all of `text` to `fd`, going on after a signal and waiting while a non-blocking
// `fd` is full; 0, or the errno of the write that failed.
int write_all(int fd, std::string_view text);

}  // namespace output

// Writing all of a text to a descriptor: a slow non-blocking reader gets every byte; a
// reader that went away is an error, not a success.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include "fd_output.h"

namespace {

TEST(WriteAll, ANonBlockingDescriptorThatFillsUpIsWaitedFor) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
    const std::string text(1 << 20, 'x');  // sixteen times what a pipe holds
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        for (;;) {
            usleep(200);  // slower than the writer, so the pipe runs full
            ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            received.append(buffer, static_cast<std::size_t>(n));
        }
    });
    EXPECT_EQ(output::write_all(fds[1], text), 0);
    close(fds[1]);
    reader.join();
    close(fds[0]);
    EXPECT_EQ(received.size(), text.size());
}

TEST(WriteAll, AReaderThatWentAwayIsReported) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    auto previous = std::signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(output::write_all(fds[1], "lost"), EPIPE);
    std::signal(SIGPIPE, previous);
    close(fds[1]);
}

}  // namespace

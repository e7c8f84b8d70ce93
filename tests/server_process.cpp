#include "server_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as no limit at all.
int remaining_ms(Clock::time_point until) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

ServerProcess::ServerProcess(const std::vector<std::string>& extra, const std::string& listen) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    child_ = fork();
    if (child_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]), close(out[1]), close(err[0]), close(err[1]);
        std::vector<std::string> args{TAPATAN_BINARY, "--serve", listen};
        // Nothing of a test's rooms is kept unless the test names a folder of its own.
        if (std::find(extra.begin(), extra.end(), "--state") == extra.end()) args.insert(args.end(), {"--state", "none"});
        // How the server runs its rooms, where the test is registered for each way.
        if (const char* rooms_as = std::getenv("TAPATAN_TEST_ROOMS_AS")) args.insert(args.end(), {"--rooms-as", rooms_as});
        args.insert(args.end(), extra.begin(), extra.end());
        // A page of its own unless the test names one: links carry the page's address (or,
        // without a page, none) the same wherever the tests run, built page beside them or not.
        if (std::find(extra.begin(), extra.end(), "--page") == extra.end())
            args.insert(args.end(), {"--page", TAPATAN_SOURCE_DIR "/hosts/web/page"});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]), close(err[1]);
    out_ = out[0], err_ = err[0];
    // "tapatan: serving on 127.0.0.1:PORT, ..."
    auto until = Clock::now() + std::chrono::seconds(5);
    while (port_ == 0 && remaining_ms(until) > 0) {
        if (!read_some(err_, err_buffer_, remaining_ms(until))) break;
        auto at = err_buffer_.find("serving on 127.0.0.1:");
        if (at != std::string::npos && err_buffer_.find(',', at) != std::string::npos)
            port_ = std::stoi(err_buffer_.substr(at + 21));
    }
    if (port_ == 0) throw std::runtime_error("the server did not start: " + err_buffer_);
}

ServerProcess::~ServerProcess() {
    stop();
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
}

// False covers a timeout, end of file and an error alike.
bool ServerProcess::read_some(int fd, std::string& into, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
}

std::optional<std::string> ServerProcess::wait_for_event(const std::string& text, int timeout_ms) {
    auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (true) {
        std::size_t newline;
        while ((newline = out_buffer_.find('\n')) != std::string::npos) {
            events_.push_back(out_buffer_.substr(0, newline));
            out_buffer_.erase(0, newline + 1);
        }
        while (next_event_ < events_.size()) {
            const std::string& line = events_[next_event_++];
            if (line.find(text) != std::string::npos) return line;
        }
        // Lines already received are searched before the time is checked, so even a timeout of 0
        // finds them.
        if (remaining_ms(until) == 0 || !read_some(out_, out_buffer_, remaining_ms(until))) return std::nullopt;
    }
}

std::optional<int> ServerProcess::stop(int timeout_ms, int signal) {
    if (child_ <= 0 || status_) return status_;
    kill(child_, signal);
    auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (true) {
        int status = 0;
        if (waitpid(child_, &status, WNOHANG) == child_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        if (remaining_ms(until) == 0) {
            kill(child_, SIGKILL);
            waitpid(child_, &status, 0);
            return std::nullopt;
        }
        // Keep its pipes drained meanwhile, so its last lines cannot block it.
        read_some(out_, out_buffer_, 10);
    }
}

}  // namespace testing_support

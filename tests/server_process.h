// A game server for the tests: build/tapatan --serve on 127.0.0.1 and a port the system
// picks, its room events read line by line. Stopped (SIGTERM) when it goes out of scope.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class ServerProcess {
public:
    // `listen`: the --serve address (a restarted server takes its old port back).
    explicit ServerProcess(const std::vector<std::string>& extra = {}, const std::string& listen = "127.0.0.1:0");
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    // The next room event line that contains `text`, waiting up to `timeout_ms`; the lines
    // before it are passed over.
    std::optional<std::string> wait_for_event(const std::string& text, int timeout_ms = 5000);
    const std::vector<std::string>& events() const { return events_; }
    // SIGTERM (or `signal`), then the exit status (128 + signal if it died of one).
    std::optional<int> stop(int timeout_ms = 5000, int signal = SIGTERM);

private:
    bool read_some(int fd, std::string& into, int timeout_ms);

    pid_t child_ = -1;
    int out_ = -1, err_ = -1;
    int port_ = 0;
    std::string out_buffer_, err_buffer_;
    std::vector<std::string> events_;
    std::size_t next_event_ = 0;
    std::optional<int> status_;
};

}  // namespace testing_support

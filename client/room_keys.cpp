#include "room_keys.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace client {

namespace {

constexpr int kTimeoutMs = 5000;
constexpr std::size_t kLargestAnswer = 64 << 20;

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

bool ready(int fd, short events) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, kTimeoutMs) > 0;
}

}  // namespace

std::optional<std::string> fetch_room_keys(const RoomAddress& server, const std::string& code, int game,
                                           std::string& error) {
    if (server.tls) {
        error = "the room's keys come over http only: this server is reached over TLS";
        return std::nullopt;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string port = std::to_string(server.port);
    if (int why = ::getaddrinfo(server.host.c_str(), port.c_str(), &hints, &found); why != 0) {
        error = "cannot find " + server.host + ": " + ::gai_strerror(why);
        return std::nullopt;
    }
    int fd = -1;
    for (addrinfo* at = found; at && fd < 0; at = at->ai_next) {
        fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (fd >= 0 && ::connect(fd, at->ai_addr, at->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    int failure = errno;
    ::freeaddrinfo(found);
    if (fd < 0) {
        error = "cannot connect to " + server.host + ":" + port + ": " + std::strerror(failure);
        return std::nullopt;
    }
    Socket connected(fd);
    std::string path = "/" + code + (game ? "/" + std::to_string(game) : std::string()) + ".keys";
    std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + server.host + ":" + port + "\r\n\r\n";
    for (std::size_t sent = 0; sent < request.size();) {
        ssize_t n = ready(connected.fd(), POLLOUT) ? ::send(connected.fd(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL) : -1;
        if (n <= 0) {
            error = "the server did not take the request";
            return std::nullopt;
        }
        sent += static_cast<std::size_t>(n);
    }
    std::string answer;
    char buffer[16384];
    while (answer.size() < kLargestAnswer) {
        ssize_t n = ready(connected.fd(), POLLIN) ? ::read(connected.fd(), buffer, sizeof buffer) : -1;
        if (n < 0) {
            error = "the server did not answer in time";
            return std::nullopt;
        }
        if (n == 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    auto body = answer.find("\r\n\r\n");
    auto first_line = answer.substr(0, answer.find("\r\n"));
    if (body == std::string::npos || first_line.find(" 200 ") == std::string::npos) {
        error = "the server has no keys for room " + code + (game ? ", game " + std::to_string(game) : std::string()) +
                " (" + first_line + ")";
        return std::nullopt;
    }
    return answer.substr(body + 4);
}

}  // namespace client

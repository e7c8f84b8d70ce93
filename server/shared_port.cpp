#include "shared_port.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "protocol.h"

namespace server {

namespace {

using Addresses = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

// What `address`:`port` stands for, to listen on; null when it names nothing.
Addresses listening_addresses(const std::string& address, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    // A failed lookup leaves no list to free, and the deleter is not run on null.
    if (getaddrinfo(address.c_str(), service.c_str(), &hints, &found) != 0) found = nullptr;
    return Addresses(found, &freeaddrinfo);
}

}  // namespace

bool port_free(const std::string& address, int port) {
    Addresses found = listening_addresses(address, port);
    if (!found) return true;  // the library says what is wrong with it
    bool free = true;
    for (addrinfo* at = found.get(); at && free; at = at->ai_next) {
        int fd = socket(at->ai_family, at->ai_socktype, at->ai_protocol);
        // An address family the system cannot open is passed over, not counted as taken.
        if (fd < 0) continue;
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // Only EADDRINUSE counts as taken; errno is read before close can change it.
        if (bind(fd, at->ai_addr, at->ai_addrlen) != 0 && errno == EADDRINUSE) free = false;
        ::close(fd);
    }
    return free;
}

int shared_listener(const std::string& address, int port) {
    Addresses found = listening_addresses(address, port);
    if (!found) return -1;
    int fd = socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
    if (fd < 0) return -1;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    // A connection is accepted once its request is there (or after a second without one),
    // so the room it names is known before it is handed to a socket thread.
    int request_wait_s = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_DEFER_ACCEPT, &request_wait_s, sizeof request_wait_s);
    if (bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string requested_room(std::string_view request_start) {
    std::string start = std::string("GET ") + net::kSocketPath + "/";
    if (!request_start.starts_with(start)) return {};
    std::string_view rest = request_start.substr(start.size());
    std::size_t end = rest.find_first_of(" ?/\r\n");
    // Cut short: the code may go on in what has not come yet.
    if (end == std::string_view::npos) return {};
    return std::string(rest.substr(0, end));
}

std::string requested_room(int fd) {
    // A code is a few letters: the start of the request line holds it, or nothing does.
    char start[64];
    ssize_t got = recv(fd, start, sizeof start, MSG_PEEK | MSG_DONTWAIT);
    if (got <= 0) return {};
    return requested_room(std::string_view(start, static_cast<std::size_t>(got)));
}

int bound_port(int fd) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return -1;
    // The port is in network byte order: bytes 0x1F 0x90 give 8080.
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return -1;
}

}  // namespace server

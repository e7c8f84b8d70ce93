#include "fake_room_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace testing_support {

namespace {

// The handshake's answer to Sec-WebSocket-Key (RFC 6455, 4.2.2).
std::string accept_key(const std::string& key) {
    const std::string joined = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(joined.data(), joined.size(), digest, &length, EVP_sha1(), nullptr);
    unsigned char encoded[64];
    int written = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
    return std::string(reinterpret_cast<char*>(encoded), static_cast<std::size_t>(written));
}

bool write_all(int fd, std::string_view bytes, const std::atomic<bool>& stopping) {
    while (!bytes.empty()) {
        if (stopping) return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The request's headers, up to the blank line; empty when the client went first.
std::string read_request(int fd) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return {};
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return {};
        request.append(buffer, static_cast<std::size_t>(n));
    }
    return request;
}

}  // namespace

bool FakeRoomServer::Connection::frame(std::uint8_t opcode, bool final, std::string_view payload) {
    std::string header;
    header += static_cast<char>((final ? 0x80 : 0) | opcode);
    if (payload.size() < 126) {
        header += static_cast<char>(payload.size());
    } else if (payload.size() < 65536) {
        header += static_cast<char>(126);
        header += static_cast<char>(payload.size() >> 8);
        header += static_cast<char>(payload.size() & 0xFF);
    } else {
        header += static_cast<char>(127);
        for (int shift = 56; shift >= 0; shift -= 8) header += static_cast<char>((payload.size() >> shift) & 0xFF);
    }
    return write_all(fd_, header, stopping_) && write_all(fd_, payload, stopping_);
}

bool FakeRoomServer::Connection::close(std::uint16_t code, std::string_view reason) {
    std::string payload;
    payload += static_cast<char>(code >> 8);
    payload += static_cast<char>(code & 0xFF);
    payload += reason;
    return frame(0x8, true, payload);
}

bool FakeRoomServer::Connection::wait_for_client_to_go(int timeout_ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    char buffer[4096];
    while (!stopping_ && std::chrono::steady_clock::now() < until) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
    }
    return false;
}

FakeRoomServer::FakeRoomServer(std::function<void(Connection&)> talk) : talk_(std::move(talk)) {
    listening_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listening_ < 0 || ::bind(listening_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listening_, 8) != 0 || ::getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("the fake server cannot listen");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

FakeRoomServer::~FakeRoomServer() {
    stopping_ = true;
    thread_.join();
    ::close(listening_);
}

void FakeRoomServer::serve() {
    while (!stopping_) {
        pollfd p{listening_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        int fd = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::string request = read_request(fd);
        const std::string marker = "Sec-WebSocket-Key: ";
        std::size_t at = request.find(marker);
        if (at != std::string::npos) {
            std::string key = request.substr(at + marker.size(), request.find("\r\n", at) - at - marker.size());
            std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                 "Sec-WebSocket-Accept: " + accept_key(key) + "\r\nSec-WebSocket-Protocol: tapatan\r\n\r\n";
            Connection connection(fd, stopping_);
            if (write_all(fd, answer, stopping_)) talk_(connection);
        }
        ::close(fd);
    }
}

}  // namespace testing_support

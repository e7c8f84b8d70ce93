// A room server that says only what a test tells it: it listens on 127.0.0.1 (a port the
// system picks), answers each WebSocket handshake, and then hands the connection to the
// test's `talk`, which writes frames as it likes: lines no real room sends, close frames
// with any reason, a message that never ends. Knows nothing of rooms or of the protocol.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace testing_support {

class FakeRoomServer {
public:
    // One connection as `talk` sees it, after the handshake. Every write is false once the
    // client has gone (or the server is stopping).
    class Connection {
    public:
        explicit Connection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
        bool frame(std::uint8_t opcode, bool final, std::string_view payload);
        bool text(std::string_view message) { return frame(0x1, true, message); }
        bool close(std::uint16_t code, std::string_view reason);
        // Waits until the client closes its end (reading and dropping what it sends), at most
        // `timeout_ms`.
        bool wait_for_client_to_go(int timeout_ms);

    private:
        int fd_;
        const std::atomic<bool>& stopping_;
    };

    explicit FakeRoomServer(std::function<void(Connection&)> talk);
    ~FakeRoomServer();
    FakeRoomServer(const FakeRoomServer&) = delete;
    FakeRoomServer& operator=(const FakeRoomServer&) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    void serve();

    std::function<void(Connection&)> talk_;
    int listening_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace testing_support

// The module's one export: the server and the client connection behind the table of
// network_module.h, each behind the interface the program knows, so that the program never
// calls into their own code, which lives here with libwebsockets.
#include "network_module.h"

#include "journal_redis.h"

namespace {

class ServerInModule final : public server::Serving {
public:
    explicit ServerInModule(server::ServerOptions options) : server_(std::move(options)) {}

    bool open(std::string& error) override { return server_.open(error); }
    int port() const override { return server_.port(); }
    std::optional<server::HostedRoom> host_room(int computer_seat) override { return server_.host_room(computer_seat); }
    void keep_rooms_in(std::shared_ptr<server::JournalStore> journal) override { server_.keep_rooms_in(std::move(journal)); }
    std::optional<std::string> keys_of(const std::string& code, int game) override {
        return server_.keys_of(code, game);
    }
    void run() override { server_.run(); }
    std::uint64_t dropped_events() const override { return server_.dropped_events(); }
    bool event_reader_gone() const override { return server_.event_reader_gone(); }
    void stop() override { server_.stop(); }
    void stop(server::Server::StopReason reason) override { server_.stop(reason); }

private:
    server::Server server_;
};

class ConnectionInModule final : public client::RoomConnection {
public:
    bool connect(const client::RoomAddress& address, const net::Hello& hello, unsigned timeout_ms,
                 std::string& error) override {
        return client_.connect(address, hello, timeout_ms, error);
    }
    void send_key(pc::Key key) override { client_.send_key(key); }
    void leave() override { client_.leave(); }
    std::vector<std::string> take_messages() override { return client_.take_messages(); }
    std::optional<std::string> ended() const override { return client_.ended(); }
    bool lost() const override { return client_.lost(); }
    bool restarting() const override { return client_.restarting(); }
    bool no_such_room() const override { return client_.no_such_room(); }
    void wait_for_message(unsigned ms) override { client_.wait_for_message(ms); }
    std::unique_ptr<client::RoomConnection> fresh() const override { return std::make_unique<ConnectionInModule>(); }
    void send_line(std::string line) override { client_.send_line(std::move(line)); }
    bool closed_by_server() const override { return client_.closed_by_server(); }

private:
    client::RoomClient client_;
};

std::unique_ptr<server::Serving> make_server(server::ServerOptions options) {
    return std::make_unique<ServerInModule>(std::move(options));
}

std::unique_ptr<client::RoomConnection> make_connection() { return std::make_unique<ConnectionInModule>(); }

constexpr network::NetworkModule kModule{
    .interface = network::kNetworkModuleInterface,
    .size = sizeof(network::NetworkModule),
    .make_server = &make_server,
    .make_connection = &make_connection,
    .parse_room_address = &client::parse_room_address,
    .open_redis_store = &server::open_journal_redis,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const network::NetworkModule* tapatan_network_module(
    std::uint32_t interface) {
    return interface == network::kNetworkModuleInterface ? &kModule : nullptr;
}

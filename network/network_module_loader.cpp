#include "network_module_loader.h"

#include "game_room.h"
#include "module_loader.h"

namespace network {

const NetworkModule* load_module(std::string& why_not) {
    static const modules::Module<NetworkModule> module("the network module", kNetworkModuleFile,
                                                       TAPATAN_NETWORK_MODULE_ENTRY, kNetworkModuleInterface);
    return module.get(why_not);
}

std::unique_ptr<server::Serving> make_server(server::ServerOptions options, std::string& why_not) {
    const NetworkModule* module = load_module(why_not);
    if (!module) return nullptr;
    options.make_room = &server::make_game_room;
    return module->make_server(std::move(options));
}

std::unique_ptr<client::RoomConnection> make_connection(std::string& why_not) {
    const NetworkModule* module = load_module(why_not);
    return module ? module->make_connection() : nullptr;
}

std::optional<client::RoomAddress> parse_room_address(std::string_view text, std::string& error) {
    const NetworkModule* module = load_module(error);
    return module ? module->parse_room_address(text, error) : std::nullopt;
}

std::unique_ptr<server::JournalStore> open_redis_store(const std::string& url, const std::string& node, unsigned keep_days,
                                                       std::string& error) {
    const NetworkModule* module = load_module(error);
    if (module && !module->open_redis_store) error = "the network module keeps no rooms in Redis";
    return module && module->open_redis_store ? module->open_redis_store(url, node, keep_days, error) : nullptr;
}

}  // namespace network

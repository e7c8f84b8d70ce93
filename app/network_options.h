// The command line's options for playing over the network: serving rooms, hosting one,
// joining one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct NetworkOptions {
    std::optional<std::string> serve;   // --serve [ADDR:]PORT: a server of rooms
    std::optional<std::string> host;    // --host [ADDR:]PORT: a server of one room, joined here as player 1
    std::optional<std::string> join;    // --join HOST:PORT[/ROOM]: join a room, or open one
    std::optional<std::string> rejoin;  // --rejoin SEAT:SECRET: take a seat back
    std::vector<std::string> origins;   // --origin ORIGIN: pages elsewhere that may join
    std::optional<std::string> page;    // --page DIR: the page's folder
    std::optional<std::string> certificate, private_key;  // --cert FILE, --key FILE
    std::optional<unsigned> room_timeout_s;               // --room-timeout SECONDS
    std::optional<unsigned> away_limit_s;                 // --away-limit SECONDS
    std::optional<unsigned> max_backlog_kb;               // --max-backlog KB
    std::optional<unsigned> service_threads;              // --threads N: the server's socket threads
    std::optional<std::string> rooms_as;                  // --rooms-as threads|coroutines
    std::optional<std::string> state;                     // --state DIR|none: where rooms are kept
    std::optional<unsigned> keep_games_days;              // --keep-games DAYS
    std::optional<unsigned> ping_timeout_s;               // --ping-timeout SECONDS
    std::optional<std::string> trusted_proxy;             // --trust-proxy ADDR
    std::optional<std::string> public_url;                // --public-url URL: what the links name
    std::optional<std::string> store;                     // --store redis://HOST:PORT[/DB]: rooms kept in Redis
    std::optional<std::string> node;                      // --node NAME: this server's name among the store's
    bool wanted() const { return serve || host || join; }
};

// An [ADDR:]PORT as --serve and --host take it; false with `error` for a mistake.
bool split_listen_address(std::string_view text, std::string& address, int& port, std::string& error);

}  // namespace app

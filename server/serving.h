// The server as the executable drives it: made by the network module (network/), which
// holds the sockets; Server (server.h) says what each call does.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "server.h"

namespace server {

class Serving {
public:
    virtual ~Serving() = default;
    virtual bool open(std::string& error) = 0;
    virtual int port() const = 0;
    virtual std::optional<HostedRoom> host_room(int computer_seat) = 0;
    virtual void keep_rooms_in(std::shared_ptr<JournalStore> journal) = 0;
    virtual std::optional<std::string> keys_of(const std::string& code, int game) = 0;
    virtual void run() = 0;
    virtual std::uint64_t dropped_events() const = 0;
    virtual bool event_reader_gone() const = 0;
    virtual void stop() = 0;
    virtual void stop(Server::StopReason reason) = 0;
};

}  // namespace server

// A native client's connection to a room as the front ends use it: made by the network
// module (network/), which holds libwebsockets; RoomClient (room_client.h) says what each
// call does.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keyboard.h"
#include "protocol.h"
#include "room_client.h"

namespace client {

class RoomConnection {
public:
    virtual ~RoomConnection() = default;
    virtual bool connect(const RoomAddress& address, const net::Hello& hello, unsigned timeout_ms, std::string& error) = 0;
    virtual void send_key(pc::Key key) = 0;
    virtual void leave() = 0;
    virtual std::vector<std::string> take_messages() = 0;
    virtual std::optional<std::string> ended() const = 0;
    virtual bool lost() const = 0;
    virtual bool restarting() const = 0;
    virtual bool no_such_room() const = 0;
    virtual void wait_for_message(unsigned ms) = 0;
    // Another connection of the same kind, not yet connected: a dropped seat is taken
    // back through one.
    virtual std::unique_ptr<RoomConnection> fresh() const = 0;
    virtual void send_line(std::string line) = 0;
    virtual bool closed_by_server() const = 0;
};

}  // namespace client

// A room's game as the socket side holds it. The sockets live in the network module, the
// game in the executable, which runs every room on its one copy of the program: the module
// makes and drives rooms only through this interface, with the maker the executable hands
// it (ServerOptions::make_room), so nothing of the game is linked into the module.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "journal.h"
#include "keyboard.h"
#include "room.h"

namespace server {

// What the socket side asks of a room; Room (room.h) says what each does.
class RoomGame {
public:
    virtual ~RoomGame() = default;
    virtual bool start(std::size_t stack_bytes, RoomsAs as) = 0;
    virtual bool offer_key(int seat, pc::Key key) = 0;
    virtual void stop() = 0;
    virtual void take_output(std::vector<std::shared_ptr<const std::string>>& out) = 0;
    virtual std::string full_frame() = 0;
    virtual void show_hints(bool shown) = 0;
    virtual int winner() const = 0;
};

// Makes a room, not yet started, that tells `events` what it does, and `log` (if any) every
// key that goes into its PC; `resume`, if given, is a journal it plays again first.
using RoomMaker = std::unique_ptr<RoomGame> (*)(std::string code, ComputerSeat computer, RoomEvents& events,
                                                std::shared_ptr<RoomLog> log, std::optional<RoomHistory> resume);

}  // namespace server

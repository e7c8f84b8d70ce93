#include "game_room.h"

namespace server {

namespace {

class GameRoom final : public RoomGame {
public:
    GameRoom(std::string code, ComputerSeat computer, RoomEvents& events, std::shared_ptr<RoomLog> log,
             std::optional<RoomHistory> resume)
        : room_(std::move(code), computer, events, false, std::move(log), std::move(resume)) {}

    bool start(std::size_t stack_bytes, RoomsAs as) override { return room_.start(stack_bytes, as); }
    bool offer_key(int seat, pc::Key key) override { return room_.offer_key(seat, key); }
    void stop() override { room_.stop(); }
    void take_output(std::vector<std::shared_ptr<const std::string>>& out) override { room_.take_output(out); }
    std::string full_frame() override { return room_.full_frame(); }
    void show_hints(bool shown) override { room_.show_hints(shown); }
    int winner() const override { return room_.winner(); }

private:
    Room room_;
};

}  // namespace

std::unique_ptr<RoomGame> make_game_room(std::string code, ComputerSeat computer, RoomEvents& events,
                                         std::shared_ptr<RoomLog> log, std::optional<RoomHistory> resume) {
    return std::make_unique<GameRoom>(std::move(code), computer, events, std::move(log), std::move(resume));
}

}  // namespace server

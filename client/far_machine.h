// A front end's view of a room's PC far away: a layer at the keyboard of a local machine
// that runs no game, only waits. Between the waits it copies the room's cells, cursor and
// tones onto the local machine, which the front end beneath shows as it shows any machine
// (blink on its own clock), and sends the keys the person typed to the room. The room's
// news (who came, left or came back, its end) goes to a front end with words.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host_layer.h"
#include "machine.h"
#include "protocol.h"
#include "room_client.h"
#include "room_connection.h"

namespace client {

// Why a client leaves a room whose server sent a line it cannot read (ServerUpdate::error,
// escaped already).
std::string cannot_read(const std::string& error);

// Said when the person's input ends in a room: they leave it.
inline constexpr const char* kInputEndedInRoom = "Your input has ended: you left the room.";

class FarMachine final : public pc::HostLayer {
public:
    // `client` is connected to the room at `address` with `hello`, whose asks (hints, play
    // again) every rejoin repeats; `title`, if given, shows words where the front end has no
    // strip (a terminal's title).
    FarMachine(pc::Host& inner, std::unique_ptr<RoomConnection> client, const RoomAddress& address,
               const net::Hello& hello, net::ClientView& view, std::function<void(const std::string&)> title = {});

    // The local program: waits in short steps for as long as the room lasts.
    static void program();

    void look_for_keys(pc::Machine& machine) override;
    void wait_for_key(pc::Machine& machine) override;
    void pass_time(pc::Machine& machine, unsigned ms) override;

    // Why the room ended for this client, once it has, as words; empty when it was not the
    // room that ended it (the person left, the window closed).
    const std::string& ending() const { return ending_; }
    // It ended otherwise than by the game's own course: the client's run failed.
    bool failed() const { return failed_; }
    // The connection was lost for good while the room may go on: the seat can be taken back.
    bool may_rejoin() const { return may_rejoin_; }
    // Called by the app once the front end has ended: the room hears that this client left.
    void leave() { client_->leave(); }
    // Called by the app for a front end with words (--text), before the run: play again is
    // told in sentences, once each, and its end screen is left blank, since the sentences
    // say what it would show.
    void tell_in_words() { words_ = true; }

private:
    void apply(pc::Machine& machine);
    void send_typed(pc::Machine& machine);
    void leave_if_input_ended();
    void show_notice();
    // The room's game ended and it waits for both players: this client's own screen of how
    // it went, the score, and the keys to play again or leave.
    void show_end_screen(pc::Machine& machine);
    // Who came, left or came back since the seats last told, for a front end with words.
    void tell_news();
    // Just back after a restart or a lost connection, with another seat still away: the
    // notice and the news wait, for words, while the others may still be on their way back.
    bool awaiting_the_others() const;
    // Play again in sentences, from what one message changed of the view.
    void tell_play_again(const net::ClientView& before);
    // A player's dropped connection: try to take the seat back, once a second for a minute.
    // A server that said it restarts: the seat, or the watcher's place, back with the waits
    // of net/reconnect.h. False once it is time to give up.
    bool rejoin(pc::Machine& machine);

    std::unique_ptr<RoomConnection> client_;
    RoomAddress address_;
    net::Hello hello_;
    std::optional<std::uint64_t> lost_at_, next_try_at_, input_ended_at_;
    std::optional<std::uint64_t> back_at_;  // when the last rejoin connected, until the notice shows it
    bool back_told_ = false;                 // the words said that the game is back
    bool restarting_ = false;  // the connection was lost to a restart of the server
    unsigned attempts_ = 0;
    net::ClientView& view_;
    std::function<void(const std::string&)> title_;
    std::string notice_;
    std::string ending_;
    bool failed_ = false, may_rejoin_ = false;
    bool shown_once_ = false;  // what came before the front end started is on the screen
    bool at_end_screen_ = false;
    bool rematch_open_ = false;  // the game ended and the room waits for both to play again
    bool notice_due_ = false;  // the seats changed since the notice was last shown
    bool words_ = false;       // the front end speaks: play again is told in sentences
    std::uint64_t again_since_ms_ = 0;  // when the wait for another game began, on this clock
    std::optional<std::array<net::SeatState, 2>> news_from_;  // the seats the news last told
};

}  // namespace client

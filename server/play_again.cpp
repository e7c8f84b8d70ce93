// Play again in the same room: a game's result, the wait for both players to ask for
// another, the next game on a fresh PC with the seats swapped, and the walkover a player may
// claim when the other has been away too long. The room's timers for these are here too.
#include <algorithm>
#include <utility>

#include "room_log.h"
#include "server_state.h"

namespace server {

int Server::State::seat_of(const RoomEntry& entry, const Connection& connection) {
    for (int n = 1; n <= 2; ++n)
        if (entry.players[n - 1] == &connection) return n;
    return 0;
}

bool Server::State::offer_again(RoomEntry& entry) {
    auto& rematch = entry.rematch;
    // Stopped by the server, or already waiting (the room is ending from its wait).
    if (!entry.closing_reason.empty() || rematch.until_ms) return false;
    pass_on_output(entry);  // the game's last screen before its result
    int winner = rematch.claimed_by ? rematch.claimed_by : entry.room->winner();
    const char* how = rematch.claimed_by ? "walkover" : winner ? "line" : "quit";
    if (winner) ++rematch.score[winner - 1];
    rematch.result = net::result_line(winner, how);
    // A walkover claimed is no longer there to claim: clients still show the claim's key.
    std::string unclaimable = rematch.claimable ? net::claimable_line(0) : std::string();
    rematch.claimable = 0;
    auto result = std::make_shared<const std::string>(
        unclaimable + rematch.result + net::score_line(rematch.score[0], rematch.score[1]) +
        (keeps_finished_games() ? net::kept_line(rematch.game) : std::string()));
    each_in_room(entry, [&](Connection& connection) { send(connection, result); });
    // Clients of before play again know nothing of it: they get the end as they always did.
    if (!rematch.can[0] || !rematch.can[1]) return false;
    rematch.until_ms = now_ms() + options.again_window_s * 1000ull;
    schedule(*entry.home, Timer{Timer::Kind::again, 0, entry.code}, *rematch.until_ms);
    // A wait a restart cut short goes on with who had asked, its time counted from now.
    for (int n = 0; n < 2; ++n) {
        rematch.asked[n] = entry.seats[n] == net::SeatState::computer || rematch.asked_before_restart[n];
        rematch.asked_before_restart[n] = false;
    }
    auto asked = std::make_shared<const std::string>(net::again_line(rematch.asked[0], rematch.asked[1]));
    each_in_room(entry, [&](Connection& connection) { send(connection, asked); });
    return true;
}

bool Server::State::ask_again(Connection& connection, const std::shared_ptr<RoomEntry>& joined) {
    RoomEntry& entry = *joined;
    auto& rematch = entry.rematch;
    int seat = seat_of(entry, connection);
    if (!seat) return true;  // a watcher's wish changes nothing
    if (!rematch.until_ms) {
        close(connection, net::CloseCode::malformed, "malformed: again before the game ended");
        return false;
    }
    if (rematch.asked[seat - 1]) return true;
    rematch.asked[seat - 1] = true;
    entry.log->asked_again(seat);  // a restart during the wait keeps it
    auto asked = std::make_shared<const std::string>(net::again_line(rematch.asked[0], rematch.asked[1]));
    each_in_room(entry, [&](Connection& each) { send(each, asked); });
    if (!rematch.asked[0] || !rematch.asked[1]) return true;

    // Both asked: a fresh PC, the seats swapped with all that is each person's (their
    // connection, secret, what they asked for, their score).
    std::swap(entry.seats[0], entry.seats[1]);
    std::swap(entry.players[0], entry.players[1]);
    std::swap(entry.secrets[0], entry.secrets[1]);
    std::swap(entry.asked_hints[0], entry.asked_hints[1]);
    std::swap(rematch.can[0], rematch.can[1]);
    std::swap(rematch.score[0], rematch.score[1]);
    std::swap(rematch.away_since_ms[0], rematch.away_since_ms[1]);
    if (entry.computer.seat) entry.computer.seat = 3 - entry.computer.seat;
    rematch.until_ms.reset();
    cancel(*entry.home, Timer{Timer::Kind::again, 0, entry.code});
    rematch.claimed_by = rematch.claimable = 0;
    rematch.result.clear();
    rematch.asked[0] = rematch.asked[1] = false;
    ++rematch.game;

    auto ended = std::make_unique<EndedRoom>();
    ended->entry = joined;
    ended->room = std::move(entry.room);
    reaper.hand_over(std::move(ended));
    // The new game's thread starts under the room's lock: its first frame waits for the
    // lines below, which every client needs before it.
    // The game that ended is kept as a finished game, game N of the room; the next has a
    // journal of its own, with its number and the seats' secrets and score as they now
    // stand, so a restart resumes the game in play as it stood and never plays the last
    // one's keys into its fresh PC.
    entry.log->ended("game-over");
    entry.earlier_games.push_back(std::move(entry.log));
    RoomHistory opening;
    opening.opening = {entry.code, {entry.secrets[0], entry.secrets[1]}, entry.computer, rematch.game,
                       {rematch.score[0], rematch.score[1]}};
    entry.log = std::make_shared<RoomLog>(std::move(opening), nullptr);
    if (journal) entry.log->keep_in(*journal);
    for (int seat = 1; seat <= 2; ++seat)
        if (entry.players[seat - 1]) entry.log->asked(seat, entry.asked_hints[seat - 1], rematch.can[seat - 1]);
    entry.room = options.make_room(entry.code, entry.computer, entry, entry.log, std::nullopt);
    if (!entry.room->start(options.room_stack_bytes, options.rooms_as)) {
        entry.closing_reason = "server-stopping";  // no thread to be had: the server is in trouble
        return true;
    }
    show_hints_if_all_asked(entry);
    event("room " + entry.code + " game " + std::to_string(rematch.game));
    std::string after = net::seats_line(entry.seats[0], entry.seats[1], entry.watchers.size()) +
                        net::score_line(rematch.score[0], rematch.score[1]);
    each_in_room(entry, [&](Connection& each) { send(each, net::game_line(rematch.game, seat_of(entry, each)) + after); });
    return true;
}

bool Server::State::claim(Connection& connection, RoomEntry& entry) {
    int seat = seat_of(entry, connection);
    if (!seat || entry.rematch.claimable != seat || entry.rematch.until_ms || entry.rematch.claimed_by) {
        close(connection, net::CloseCode::malformed, "malformed: claim while the other seat is not away past the limit");
        return false;
    }
    entry.rematch.claimed_by = seat;
    // Written before the game stops: a server stopped or killed from here on resumes the
    // game as claimed, not where it stood.
    entry.log->claimed(seat);
    entry.room->stop();  // its end comes back through offer_again, won by walkover
    return true;
}

bool Server::State::again_wait_over(RoomEntry& entry, std::uint64_t now) {
    return entry.rematch.until_ms && now >= *entry.rematch.until_ms;
}

void Server::State::follow_away_limit(RoomEntry& entry, std::uint64_t now) {
    auto& rematch = entry.rematch;
    if (rematch.until_ms || rematch.claimed_by) return;  // no game running to claim
    // A walkover is there to claim while one player is here and the other away past the limit.
    const std::uint64_t limit = options.away_limit_s * 1000ull;
    int claimable = 0;
    std::optional<std::uint64_t> next_look;
    for (int n = 0; n < 2; ++n) {
        if (entry.seats[n] != net::SeatState::away) continue;
        std::uint64_t passes = rematch.away_since_ms[n] + limit;
        if (now < passes)
            next_look = next_look ? std::min(*next_look, passes) : passes;
        else if (entry.seats[1 - n] == net::SeatState::here)
            claimable = 2 - n;
    }
    if (next_look) schedule(*entry.home, Timer{Timer::Kind::away, 0, entry.code}, *next_look);
    if (claimable == rematch.claimable) return;
    rematch.claimable = claimable;
    auto line = std::make_shared<const std::string>(net::claimable_line(claimable));
    each_in_room(entry, [&](Connection& each) { send(each, line); });
}

}  // namespace server

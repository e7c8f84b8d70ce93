// The rooms as the sockets know them: opening and joining one, its seats and watchers, keys
// in, frames out, and its end.
#include "server_state.h"

#include <algorithm>
#include <iostream>
#include <tuple>

#include "hint_layer.h"
#include "journal_format.h"
#include "room_codes.h"

namespace server {

namespace {

// The reason a rejoin is refused with when its secret is the other seat's now.
constexpr const char* kSecretIsSeatsNow[2] = {"seat taken: this secret is seat 1's now",
                                               "seat taken: this secret is seat 2's now"};

}  // namespace

void Server::State::room_output(RoomEntry& entry) {
    Locked lock(*this, entry.mutex);
    // A removed entry has given its Room away, so entry.room is null and pass_on_output would
    // dereference it.
    if (!entry.removed) pass_on_output(entry);
}

void Server::State::room_ended(RoomEntry& entry) {
    Service& home = *entry.home;
    bool was_idle;
    {
        std::lock_guard lock(home.inbox_mutex);
        was_idle = home.idle();
        home.rooms_ended.push_back({entry.code, &entry});
    }
    if (was_idle) wake(home);
}

// Needs the entry's lock held and the room still in the entry. Taking the output and sending it
// under one lock keeps the frames in order for every connection; the message strings are shared,
// not copied for each.
void Server::State::pass_on_output(RoomEntry& entry) {
    std::vector<Message> messages;
    entry.room->take_output(messages);
    if (messages.empty()) return;
    each_in_room(entry, [&](Connection& connection) {
        for (const Message& message : messages) send(connection, message);
    });
}

void Server::State::end_room(const std::string& code, const RoomEntry* which) {
    std::shared_ptr<RoomEntry> entry;
    {
        Locked lock(*this);
        auto found = rooms.find(code);
        if (found == rooms.end() || (which && found->second.get() != which)) return;
        entry = found->second;
    }
    if (which) {
        // Its game ended: the room may stay for another.
        Locked lock(*this, entry->mutex);
        if (!entry->removed && offer_again(*entry)) return;
    }
    {
        Locked lock(*this);
        auto found = rooms.find(code);
        if (found == rooms.end() || found->second != entry) return;
        rooms.erase(found);
    }
    auto ended = std::make_unique<EndedRoom>();
    std::vector<std::shared_ptr<RoomLog>> games;  // the room's, once it really ended
    {
        Locked lock(*this, entry->mutex);
        std::string reason = entry->closing_reason.empty() ? "game-over" : entry->closing_reason;
        pass_on_output(*entry);
        if ((reason == "server-stopping" && entry->log->kept()) || reason == "moved") {
            // Kept for the next start, or run by another server now: no end, only "come back".
            auto [close_code, why] = stop_close();
            each_in_room(*entry, [&](Connection& connection) { close(connection, close_code, why); });
            for (Connection* waiting : entry->rejoining)
                if (waiting) close(*waiting, close_code, why);
            if (reason == "moved") event("room " + code + " moved");
        } else {
            // The close's reason text says the end line's reason in words of its own.
            std::string why = reason;
            std::replace(why.begin(), why.end(), '-', ' ');
            auto close_code = reason == "server-stopping" ? net::CloseCode::going_away : net::CloseCode::normal;
            // A game that ends with its room, not by its course, is kept all the same: told
            // here, as a game's result tells it.
            bool unsaid = reason != "server-stopping" && keeps_finished_games() && !entry->rematch.until_ms;
            auto end_line = std::make_shared<const std::string>(
                (unsaid ? net::kept_line(entry->rematch.game) : std::string()) + "end " + reason + "\n");
            each_in_room(*entry, [&](Connection& connection) {
                send(connection, end_line);
                close(connection, close_code, why);
            });
            for (Connection* waiting : entry->rejoining)
                if (waiting) close(*waiting, net::CloseCode::no_room, "no such room");
            event("room " + code + " closed " + reason);
            if (reason != "server-stopping") {
                entry->log->ended(reason);
                games = entry->earlier_games;
                games.push_back(entry->log);
            }
        }
        for (Connection*& waiting : entry->rejoining) waiting = nullptr;
        entry->players[0] = entry->players[1] = nullptr;
        entry->watchers.clear();
        entry->removed = true;
        cancel(*entry->home, Timer{Timer::Kind::abandoned, 0, code});
        ended->room = std::move(entry->room);
    }
    // Under the server's lock, never inside a room's: stopping every room takes them the
    // other way round.
    if (!games.empty()) remember_ended(code, std::move(games));
    ended->entry = std::move(entry);
    bool was_hosted = ended->entry.get() == hosted;
    reaper.hand_over(std::move(ended));
    if (options.one_room && was_hosted) stop_serving();
}

void Server::State::stop_all_rooms() {
    std::vector<std::string> codes;
    {
        Locked lock(*this);
        if (stopped_rooms) return;
        stopped_rooms = true;
        for (auto& [code, entry] : rooms) {
            Locked room_lock(*this, entry->mutex);
            entry->closing_reason = host_left ? "player-left" : "server-stopping";
            entry->room->stop();
            codes.push_back(code);
        }
    }
    // Each service thread tells its own connections when it finishes: their lists are
    // theirs alone.
    for (const std::string& code : codes) end_room(code);
    if (options.rooms_as == RoomsAs::coroutines) {
        // Each room's coroutine ends at its home, resumed once more for its stop: this thread's
        // here, the others' on their threads. Rooms that never ran (no loop ever did) may
        // start and end on any thread: all of them here, then.
        std::vector<Service*> homes;
        if (Service::current) {
            homes.push_back(Service::current);
        } else {
            for (auto& service : services) homes.push_back(service.get());
        }
        run_rooms_until(homes, [this] { return reaper.done(); });
    }
    reaper.wait_until_done();
    if (journal) journal->flush();
}

void Server::State::give_up_room(const std::string& code) {
    std::shared_ptr<RoomEntry> entry;
    {
        Locked lock(*this);
        auto found = rooms.find(code);
        if (found == rooms.end()) return;
        entry = found->second;
    }
    Locked room_lock(*this, entry->mutex);
    if (entry->removed || !entry->closing_reason.empty()) return;
    entry->closing_reason = "moved";
    entry->room->stop();
}

void Server::State::remember_ended(const std::string& code, std::vector<std::shared_ptr<RoomLog>> games) {
    // Written out before the lock: the other threads' rooms need it meanwhile.
    std::vector<EndedGameKeys> scripts;
    scripts.reserve(games.size());
    for (const auto& log : games) {
        scripts.push_back({log->game(), key_script(log->history())});
        scripts.back().script.shrink_to_fit();  // grown line by line: up to twice its text
    }
    games.clear();
    Locked lock(*this);
    std::uint64_t now = now_ms();
    while (!recently_ended.empty() &&
           (now - recently_ended.front().at_ms > kRecentlyEndedMs || recently_ended.size() >= kMostRecentlyEnded))
        recently_ended.pop_front();
    recently_ended.push_back({now, code, std::move(scripts)});
}

std::optional<std::string> Server::State::keys_of(const std::string& code, int game) {
    std::shared_ptr<RoomEntry> open;
    {
        Locked lock(*this);
        if (auto found = rooms.find(code); found != rooms.end()) open = found->second;
        for (auto it = recently_ended.rbegin(); !open && it != recently_ended.rend(); ++it) {
            if (it->code != code) continue;
            if (game == 0) return it->games.back().script;
            for (const EndedGameKeys& ended : it->games)
                if (ended.game == game) return ended.script;
            break;
        }
    }
    std::vector<std::shared_ptr<RoomLog>> games;
    if (open) {
        Locked lock(*this, open->mutex);
        games = open->earlier_games;
        games.push_back(open->log);
    }
    // The latest is the one in play, or the last to end; an earlier one may be in memory,
    // or (after a restart, or long after) only where finished games are kept.
    if (game == 0 && !games.empty()) return key_script(games.back()->history());
    for (const auto& log : games)
        if (log->game() == game) return key_script(log->history());
    if (!journal) return std::nullopt;
    auto finished = journal->finished(code, game);
    if (!finished) return std::nullopt;
    return key_script(*finished);
}

void Server::State::resume_rooms() {
    if (!journal) return;
    std::vector<RoomHistory> unfinished = journal->unfinished();
    if (options.one_room && unfinished.size() > 1) host_only_the_last_played(unfinished);
    std::size_t next_home = 0;
    for (RoomHistory& history : unfinished)
        if (!resume_room(std::move(history), services[next_home++ % services.size()].get())) break;
}

void Server::State::host_only_the_last_played(std::vector<RoomHistory>& unfinished) {
    // A host serves one room, and its person comes back to the game they played last: the
    // journal written last. The others (a --serve's, say) are neither resumed nor written
    // to, so a --serve on the folder resumes them as they were.
    auto last = std::max_element(unfinished.begin(), unfinished.end(), [](const RoomHistory& a, const RoomHistory& b) {
        return std::tie(a.written_ns, a.opening.code) < std::tie(b.written_ns, b.opening.code);
    });
    std::string others;
    for (const RoomHistory& history : unfinished)
        if (&history != &*last) others += (others.empty() ? "" : ", ") + history.opening.code;
    std::cerr << "tapatan: the state folder holds " << unfinished.size() << " unfinished rooms: hosting "
              << last->opening.code << ", the one played last; the other " << unfinished.size() - 1 << " (" << others
              << ") stay in the folder untouched, for a --serve on it to resume" << std::endl;
    RoomHistory hosted_one = std::move(*last);
    unfinished.clear();
    unfinished.push_back(std::move(hosted_one));
}

bool Server::State::resume_room(RoomHistory history, Service* home) {
    {
        Locked lock(*this);
        if (rooms.size() >= options.max_rooms || rooms.count(history.opening.code)) return false;
    }
    {
        auto entry = std::make_shared<RoomEntry>();
        entry->code = history.opening.code;
        const ComputerSeat& computer = history.opening.computer;
        for (int n = 0; n < 2; ++n) {
            entry->secrets[n] = history.opening.secrets[n];
            entry->asked_hints[n] = history.asked_hints[n];
            entry->seats[n] = computer.seat == n + 1 ? net::SeatState::computer
                              : history.seated[n]    ? net::SeatState::away
                                                     : net::SeatState::empty;
            // Away from now: the time the server was down never counts toward the away limit.
            entry->rematch.away_since_ms[n] = now_ms();
            // The seats as this game has them (swapped from the last), the score with them.
            entry->rematch.score[n] = history.opening.score[n];
            // The computer always plays again; a person's client as its hello said.
            entry->rematch.can[n] = computer.seat == n + 1 || history.can_again[n];
            // Kept for the wait a game that had ended before the restart opens again.
            entry->rematch.asked_before_restart[n] = history.asked_again[n];
        }
        entry->rematch.game = history.opening.game;
        // A walkover claimed before the restart: the replay stops where the claim stopped the
        // game, and its end comes through offer_again as the claim's did.
        entry->rematch.claimed_by = history.claimed_by;
        entry->computer = computer;
        // The time it was down does not count against it.
        entry->last_player_ms = now_ms();
        entry->state = this;
        entry->home = home;
        entry->log = std::make_shared<RoomLog>(history, journal->open(history, true));
        entry->room = options.make_room(entry->code, computer, *entry, entry->log, std::move(history));
        {
            Locked lock(*this, entry->mutex);
            show_hints_if_all_asked(*entry);
        }
        if (entry->rematch.claimed_by) entry->room->stop();  // it halts once its journal's keys are in
        if (!entry->room->start(options.room_stack_bytes, options.rooms_as)) {
            std::cerr << "tapatan: room " << entry->code << " cannot be resumed: no thread for it" << std::endl;
            return false;
        }
        {
            Locked lock(*this);
            rooms.emplace(entry->code, entry);
        }
        // Nobody is in it yet: it is abandoned if nobody comes back, counted from now.
        schedule(*entry->home, Timer{Timer::Kind::abandoned, 0, entry->code},
                 entry->last_player_ms + options.room_timeout_s * 1000ull);
        event("room " + entry->code + " resumed");
    }
    return true;
}

Server::State::Found Server::State::adopt(Connection& connection, const std::string& code) {
    if (!journal) return Found::unknown;
    // One adoption at a time on this server: two players coming back at once resume the
    // room once.
    std::lock_guard adopting(adoption_mutex);
    {
        Locked lock(*this);
        if (rooms.count(code)) return Found::here;
    }
    RoomHistory history;
    switch (journal->claim(code, history)) {
        case JournalStore::Claim::unknown: return Found::unknown;
        case JournalStore::Claim::elsewhere: return Found::elsewhere;
        case JournalStore::Claim::claimed: break;
    }
    return resume_room(std::move(history), connection.service) ? Found::here : Found::elsewhere;
}

std::shared_ptr<RoomEntry> Server::State::listed_room(const std::string& code) {
    Locked lock(*this);
    auto found = rooms.find(code);
    return found != rooms.end() ? found->second : nullptr;
}

Service* Server::State::home_of(const std::string& code) {
    std::lock_guard lock(mutex);
    auto found = rooms.find(code);
    if (found == rooms.end()) return nullptr;
    Service* home = found->second->home;  // set before the room is listed, never changed
    return home->protocols_ready ? home : nullptr;
}

void Server::State::on_tick(Service& service) {
    std::uint64_t now = now_ms();
    {
        std::lock_guard lock(service.timers_mutex);
        service.timers.take_due(now, service.due);
    }
    for (const Timer& timer : service.due) come_due(service, timer, now);
    service.due.clear();
    lws_sul_schedule(service.context, 0, &service.tick.sul, &State::tick_callback, LWS_US_PER_SEC / 4);
}

void Server::State::come_due(Service& service, const Timer& timer, std::uint64_t now) {
    switch (timer.kind) {
        case Timer::Kind::hello: {
            auto found = service.connections.find(timer.connection);
            if (found != service.connections.end() && !found->second->greeted)
                close_here(*found->second, net::CloseCode::no_hello, "no hello");
            return;
        }
        case Timer::Kind::abandoned: {
            std::shared_ptr<RoomEntry> entry = listed_room(timer.name);
            if (!entry) return;
            Locked room_lock(*this, entry->mutex);
            bool someone = entry->players[0] || entry->players[1];
            if (!entry->removed && !someone && entry->closing_reason.empty() &&
                now - entry->last_player_ms >= options.room_timeout_s * 1000ull) {
                entry->closing_reason = "abandoned";
                entry->room->stop();
            }
            return;
        }
        case Timer::Kind::rejoin: {
            auto found = service.connections.find(timer.connection);
            if (found != service.connections.end()) rejoin_waited(*found->second);
            return;
        }
        case Timer::Kind::quiet: {
            auto found = service.connections.find(timer.connection);
            if (found == service.connections.end()) return;
            Connection& connection = *found->second;
            std::uint64_t answer_ms = options.ping_timeout_s * 1000ull;
            if (connection.heard_ms + 2 * answer_ms > now) {
                connection.pinged_ms = 0;
                schedule(service, timer, connection.heard_ms + 2 * answer_ms);
            } else if (!connection.pinged_ms) {
                connection.pinged_ms = now;
                ping(connection);
                schedule(service, timer, now + answer_ms);
            } else {
                // Nothing, not even a close, can reach a peer that is gone: the connection
                // goes at once, and its seat is away.
                lws_set_timeout(connection.wsi, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_ASYNC);
            }
            return;
        }
        case Timer::Kind::lookups: {
            Locked lock(*this);
            auto found = attempts.find(timer.name);
            if (found != attempts.end() && now - found->second.window_ms > 60'000) attempts.erase(found);
            return;
        }
        case Timer::Kind::store:
            if (auto next = journal->turn()) schedule(service, timer, now + *next);
            return;
        case Timer::Kind::again:
        case Timer::Kind::away: {
            std::shared_ptr<RoomEntry> entry = listed_room(timer.name);
            if (!entry) return;
            bool wait_over = false;
            {
                Locked room_lock(*this, entry->mutex);
                if (entry->removed) return;
                if (timer.kind == Timer::Kind::again) wait_over = again_wait_over(*entry, now);
                else follow_away_limit(*entry, now);
            }
            if (wait_over) end_room(entry->code, entry.get());
            return;
        }
    }
}

bool Server::State::may_look_up(const std::string& peer) {
    auto& record = attempts[peer];
    std::uint64_t now = now_ms();
    if (now - record.window_ms > 60'000) {
        record = Attempts{now, 0};
        schedule(Service::current ? *Service::current : *services.front(), Timer{Timer::Kind::lookups, 0, peer},
                 now + 60'001);
    }
    return record.failures < kFailedJoinsPerMinute;
}

void Server::State::send_seats(RoomEntry& entry) {
    std::string line = net::seats_line(entry.seats[0], entry.seats[1], entry.watchers.size());
    auto message = std::make_shared<const std::string>(line);
    each_in_room(entry, [&](Connection& connection) { send(connection, message); });
}

// An empty seat or the computer's never stands in the way: one player who asked gets hints alone,
// and loses them when a second player joins without asking. A seat that is away keeps its earlier
// answer.
void Server::State::show_hints_if_all_asked(RoomEntry& entry) {
    auto asks = [&](int n) {
        bool taken = entry.seats[n] == net::SeatState::here || entry.seats[n] == net::SeatState::away;
        return !taken || entry.asked_hints[n];
    };
    entry.room->show_hints(players::room_shows_hints({asks(0), asks(1)}));
}

void Server::State::greet(Connection& connection, const net::Hello& hello) {
    // The code in the URL is what a proxy routed on: a hello for another room (or a new
    // one) would be served by a node the proxy did not mean.
    if (!connection.url_code.empty() && (hello.kind == net::Hello::Kind::create || hello.code != connection.url_code))
        return close(connection, net::CloseCode::malformed, "malformed: the hello names another room than the URL");
    if (hello.kind == net::Hello::Kind::create)
        open_room(connection, hello);
    else
        join_room(connection, hello);
}

std::shared_ptr<RoomEntry> Server::State::make_room(Service& home, int computer_seat) {
    while (true) {
        {
            // A full server makes no thread only to end it again; the count is asked once
            // more when the room goes on the list.
            Locked lock(*this);
            if (rooms.size() >= options.max_rooms || stopping || stopped_rooms) return nullptr;
        }
        auto entry = std::make_shared<RoomEntry>();
        entry->code = random_code(options.code_prefix);
        ComputerSeat computer;
        if (computer_seat) {
            computer.seat = computer_seat;
            computer.level = options.computer_level;
            if (options.computer_seed) {
                computer.seed = *options.computer_seed;
            } else {
                random_bytes(reinterpret_cast<unsigned char*>(&computer.seed), sizeof computer.seed);
            }
            entry->seats[computer.seat - 1] = net::SeatState::computer;
            entry->rematch.can[computer.seat - 1] = true;  // the computer always plays again
        }
        entry->computer = computer;
        entry->secrets[0] = random_secret();
        entry->secrets[1] = random_secret();
        entry->last_player_ms = now_ms();
        entry->state = this;
        entry->home = &home;
        RoomHistory opening;
        opening.opening = {entry->code, {entry->secrets[0], entry->secrets[1]}, computer};
        // Its journal starts once it is on the list: a room refused leaves none behind.
        entry->log = std::make_shared<RoomLog>(std::move(opening), nullptr);
        entry->room = options.make_room(entry->code, computer, *entry, entry->log, std::nullopt);
        if (!entry->room->start(options.room_stack_bytes, options.rooms_as)) return nullptr;
        bool full = false, listed = false;
        {
            Locked lock(*this);
            full = rooms.size() >= options.max_rooms || stopping || stopped_rooms;
            if (!full && !rooms.count(entry->code)) {
                rooms.emplace(entry->code, entry);
                listed = true;
            }
        }
        if (listed) {
            if (journal) {
                Locked lock(*this, entry->mutex);
                entry->log->keep_in(*journal);
            }
            return entry;
        }
        // Refused, or its code already taken (once in many lifetimes): its game goes. Its
        // thread is running already and passes its first frames through the entry, so
        // the game leaves the entry under the entry's lock, marked removed.
        auto ended = std::make_unique<EndedRoom>();
        {
            Locked lock(*this, entry->mutex);
            entry->removed = true;
            entry->room->stop();
            ended->room = std::move(entry->room);
        }
        ended->entry = std::move(entry);
        reaper.hand_over(std::move(ended));
        if (full) return nullptr;
    }
}

void Server::State::open_room(Connection& connection, const net::Hello& hello) {
    auto refuse = [&] { close(connection, net::CloseCode::full, "server full"); };
    if (options.one_room)
        return close(connection, net::CloseCode::one_room, "one room only");
    std::shared_ptr<RoomEntry> entry = make_room(*connection.service, hello.computer_seat);
    if (!entry) return refuse();
    Locked lock(*this, entry->mutex);
    if (entry->removed) return refuse();  // the server stopped it already
    announce_open(*entry, &connection);
    enter(connection, entry, hello.computer_seat == 1 ? 2 : 1, hello);
}

void Server::State::announce_open(const RoomEntry& entry, const Connection* opener) {
    const std::string& code = entry.code;
    // Behind a proxy the operator's line names what a friend opens, as the opener's link does.
    if (public_address || (opener && !opener->forwarded.host.empty())) {
        PublicAddress address = opener ? public_address_for(*opener) : *public_address;
        std::string page = page_url(address, code, !options.page_folder.empty());
        event("room " + code + " open " + (page.ends_with("://") ? "-" : page) + " " + join_argument(address, code));
        return;
    }
    std::string address = own_address();
    std::string page = page_link(address, code);
    event("room " + code + " open " + (page.ends_with("://") ? "-" : page) + " " + address + "/" + code);
}

std::optional<HostedRoom> Server::State::host_room(int computer_seat) {
    if (auto kept = take_back_hosted_room()) return kept;
    std::shared_ptr<RoomEntry> entry = make_room(*services.front(), computer_seat);
    if (!entry) return std::nullopt;
    Locked lock(*this, entry->mutex);
    if (entry->removed) return std::nullopt;
    hosted = entry.get();
    announce_open(*entry, nullptr);
    // The host's seat waits for its secret alone, as a seat whose player dropped out does:
    // nobody on the way in can take it first.
    int seat = computer_seat == 1 ? 2 : 1;
    entry->seats[seat - 1] = net::SeatState::away;
    return HostedRoom{entry->code, seat, entry->secrets[seat - 1]};
}

std::optional<HostedRoom> Server::State::take_back_hosted_room() {
    // A host restarted on its folder (after a crash, a kill) finds the room it hosted
    // resumed: it is that room's host again, under the same code and link, rather than the
    // host of a second room beside one whose friend waits for a player who never comes.
    std::shared_ptr<RoomEntry> entry;
    {
        Locked lock(*this);
        if (rooms.empty()) return std::nullopt;
        entry = rooms.begin()->second;
    }
    Locked lock(*this, entry->mutex);
    if (entry->removed) return std::nullopt;
    hosted = entry.get();
    // The host played 1 in the room's first game (2 beside a computer playing 1), and the
    // seats swapped each game since: beside the computer the host holds the other seat.
    int seat = entry->computer.seat ? 3 - entry->computer.seat : entry->rematch.game % 2 ? 1 : 2;
    event("room " + entry->code + " hosted again");
    return HostedRoom{entry->code, seat, entry->secrets[seat - 1]};
}

void Server::State::join_room(Connection& connection, const net::Hello& hello) {
    std::shared_ptr<RoomEntry> entry;
    {
        Locked lock(*this);
        if (!may_look_up(connection.peer) || (hello.kind == net::Hello::Kind::rejoin && !may_rejoin(connection.peer)))
            return close(connection, net::CloseCode::too_many, "too many attempts");
        auto found = rooms.find(hello.code);
        if (found != rooms.end()) entry = found->second;
    }
    if (!entry) {
        // A room the shared store knows is adopted here, or is on its way to another
        // server: the client comes back (1012), and no guess of a code is counted.
        Found found = adopt(connection, hello.code);
        if (found == Found::elsewhere)
            return close(connection, net::CloseCode::restarting, std::string(net::kRestartingReason) + "; the room is moving");
        Locked lock(*this);
        if (found == Found::here)
            if (auto again = rooms.find(hello.code); again != rooms.end()) entry = again->second;
        if (!entry) failed_look_up(connection.peer);
    }
    if (!entry) return close(connection, net::CloseCode::no_room, "no such room");
    std::optional<std::pair<net::CloseCode, const char*>> refused;
    {
        Locked lock(*this, entry->mutex);
        if (entry->removed || !entry->closing_reason.empty()) {
            refused.emplace(net::CloseCode::no_room, "no such room");
        } else if (hello.kind == net::Hello::Kind::rejoin) {
            int seat = hello.seat;
            net::SeatState state = entry->seats[seat - 1];
            auto held = [&](int n) {
                net::SeatState held_state = entry->seats[n - 1];
                return held_state == net::SeatState::here || held_state == net::SeatState::away;
            };
            if (held(3 - seat) && same_secret(hello.secret, entry->secrets[2 - seat]))
                // The seats swapped since the secret was given (a rejoin line printed at the
                // start of an earlier game): a rejoin names a seat, so it is refused, and its
                // holder is told which seat the secret is for now. No guess: not counted.
                refused.emplace(net::CloseCode::seat_taken, kSecretIsSeatsNow[2 - seat]);
            else if (!held(seat) || !same_secret(hello.secret, entry->secrets[seat - 1]) || entry->rejoining[seat - 1])
                refused.emplace(net::CloseCode::seat_taken, "seat taken");
            else if (state == net::SeatState::here)
                wait_to_rejoin(connection, entry, seat, hello);
            else
                enter(connection, entry, seat, hello);
        } else {
            int seat = 0;
            for (int n = 1; n <= 2 && !seat; ++n)
                if (entry->seats[n - 1] == net::SeatState::empty) seat = n;
            if (!seat && entry->watchers.size() >= kMostWatchers)
                refused.emplace(net::CloseCode::full, "room full");
            else
                enter(connection, entry, seat, hello);
        }
    }
    if (!refused) return;
    if (refused->first == net::CloseCode::full) {
        // The code was right: nothing to count.
    } else if (refused->first == net::CloseCode::seat_taken) {
        bool secret_known = refused->second == kSecretIsSeatsNow[0] || refused->second == kSecretIsSeatsNow[1];
        if (!secret_known) refused_rejoin(connection.peer);
    } else {
        Locked lock(*this);
        failed_look_up(connection.peer);
    }
    close(connection, refused->first, refused->second);
}

void Server::State::refused_rejoin(const std::string& peer) {
    Locked lock(*this);
    ++attempts[peer].refused_rejoins;
}

void Server::State::enter(Connection& connection, const std::shared_ptr<RoomEntry>& joined, int seat,
                          const net::Hello& hello) {
    RoomEntry& entry = *joined;
    // Frames published so far go to those already in, so the screen a newcomer gets
    // next is exactly what every later frame follows.
    pass_on_output(entry);
    connection.greeted = true;
    cancel(*connection.service, Timer{Timer::Kind::hello, connection.id, {}});
    connection.room = joined;
    connection.seat = seat;
    const std::string& code = entry.code;
    std::string welcome = "welcome " + std::to_string(net::kVersion) + ' ' + code;
    if (seat) {
        entry.players[seat - 1] = &connection;
        entry.seats[seat - 1] = net::SeatState::here;
        cancel(*entry.home, Timer{Timer::Kind::abandoned, 0, code});
        entry.asked_hints[seat - 1] = hello.hints;
        entry.rematch.can[seat - 1] = hello.again;
        entry.log->asked(seat, hello.hints, hello.again);
        show_hints_if_all_asked(entry);
        welcome += " seat " + std::to_string(seat) + ' ' + entry.secrets[seat - 1];
        event("room " + code + " seat " + std::to_string(seat) + " joined");
    } else {
        entry.watchers.insert(&connection);
        welcome += " watch";
        event("room " + code + " watcher joined");
    }
    send(connection, welcome + "\n" + link_line(public_address_for(connection), code, !options.page_folder.empty()));
    send_seats(entry);
    // Back in time: nothing to claim. Told after the welcome, which comes first of all.
    const auto& rematch = entry.rematch;
    int claimable_before = rematch.claimable;
    if (seat) follow_away_limit(entry, now_ms());
    // A claim there already was told to those in before: the newcomer needs it too.
    if (rematch.claimable && rematch.claimable == claimable_before)
        send(connection, net::claimable_line(rematch.claimable));
    // Where the room is in its games, as those in before were told it: which one, the score
    // after the first, and during the wait for another the last game's end, so a client that
    // comes in then shows its end screen and may ask for another.
    if (rematch.game > 1) send(connection, net::game_line(rematch.game, seat));
    if (rematch.until_ms) send(connection, rematch.result);
    if (rematch.game > 1 || rematch.score[0] || rematch.score[1] || rematch.until_ms)
        send(connection, net::score_line(rematch.score[0], rematch.score[1]));
    if (rematch.until_ms) {
        if (keeps_finished_games()) send(connection, net::kept_line(rematch.game));
        send(connection, net::again_line(rematch.asked[0], rematch.asked[1]));
    }
    std::string full = entry.room->full_frame();
    if (!full.empty()) send(connection, std::move(full));
}

void Server::State::wait_to_rejoin(Connection& connection, const std::shared_ptr<RoomEntry>& entry, int seat,
                                   const net::Hello& hello) {
    entry->rejoining[seat - 1] = &connection;
    connection.greeted = true;  // it said hello: the wait is for the seat, not for that
    connection.rejoin.room = entry;
    connection.rejoin.seat = seat;
    connection.rejoin.hello = hello;
    ping(*entry->players[seat - 1]);
    schedule(*connection.service, Timer{Timer::Kind::rejoin, connection.id, {}}, now_ms() + options.ping_timeout_s * 1000ull);
}

void Server::State::answered(Connection& connection) {
    RoomEntry* entry = connection.room.get();
    if (!entry || !connection.seat) return;
    std::string refused_peer;  // its address is set once, at its start: read from here too
    {
        Locked lock(*this, entry->mutex);
        int seat = seat_of(*entry, connection);  // the seats swap between games
        if (entry->removed || !seat || !entry->rejoining[seat - 1]) return;
        Connection*& waiting = entry->rejoining[seat - 1];
        refused_peer = waiting->peer;
        close(*waiting, net::CloseCode::seat_taken, "seat taken");
        waiting = nullptr;
    }
    refused_rejoin(refused_peer);  // the server's lock comes before a room's, never after
}

void Server::State::rejoin_waited(Connection& connection) {
    std::shared_ptr<RoomEntry> entry = std::move(connection.rejoin.room);
    if (!entry) return;
    int seat = connection.rejoin.seat;
    Locked lock(*this, entry->mutex);
    if (entry->rejoining[seat - 1] != &connection) return;  // refused meanwhile
    entry->rejoining[seat - 1] = nullptr;
    if (entry->removed || !entry->closing_reason.empty())
        return close(connection, net::CloseCode::no_room, "no such room");
    // Silent for the whole wait (or gone meanwhile): the seat is the rejoin's.
    if (Connection* silent = entry->players[seat - 1]) {
        entry->players[seat - 1] = nullptr;
        close(*silent, net::CloseCode::seat_taken, "seat taken by a rejoin");
    }
    enter(connection, entry, seat, connection.rejoin.hello);
}

void Server::State::leave(Connection& connection) {
    cancel(*connection.service, Timer{Timer::Kind::rejoin, connection.id, {}});
    if (std::shared_ptr<RoomEntry> waited = std::move(connection.rejoin.room)) {
        Locked lock(*this, waited->mutex);
        Connection*& waiting = waited->rejoining[connection.rejoin.seat - 1];
        if (waiting == &connection) waiting = nullptr;
    }
    std::shared_ptr<RoomEntry> entry = std::move(connection.room);
    if (!entry) return;
    bool declined = false;
    {
        Locked lock(*this, entry->mutex);
        if (entry->removed) return;  // its end let everyone go
        const std::string& code = entry->code;
        int seat = seat_of(*entry, connection);
        if (connection.seat && !seat) return;  // a rejoin took its seat
        if (seat) {
            entry->players[seat - 1] = nullptr;
            entry->seats[seat - 1] = net::SeatState::away;
            entry->last_player_ms = now_ms();
            if (!entry->players[0] && !entry->players[1])
                schedule(*entry->home, Timer{Timer::Kind::abandoned, 0, code},
                         entry->last_player_ms + options.room_timeout_s * 1000ull);
            entry->rematch.away_since_ms[seat - 1] = now_ms();
            follow_away_limit(*entry, now_ms());
            event("room " + code + " seat " + std::to_string(seat) + " left");
            // A player who leaves once the game is over wants no other.
            declined = entry->rematch.until_ms.has_value();
        } else {
            entry->watchers.erase(&connection);
        }
        send_seats(*entry);
    }
    if (declined) end_room(entry->code, entry.get());
}

bool Server::State::key(Connection& connection, pc::Key key) {
    if (!connection.seat) return true;  // a watcher's keys go nowhere
    std::uint64_t now = now_ms();
    connection.key_tokens =
        std::min<double>(kKeysPerSecond, connection.key_tokens + (now - connection.tokens_at_ms) * kKeysPerSecond / 1000.0);
    connection.tokens_at_ms = now;
    if (connection.key_tokens < 1) {
        close(connection, net::CloseCode::too_many, "key flood");
        return false;
    }
    connection.key_tokens -= 1;
    // A key held down through the other player's turn repeats: past what may wait, the
    // repeats are dropped, as a PC's full keyboard buffer drops them.
    if (RoomEntry* entry = connection.room.get()) {
        Locked lock(*this, entry->mutex);
        int seat = seat_of(*entry, connection);  // the seats swap between games
        if (!entry->removed && seat) entry->room->offer_key(seat, key);
    }
    return true;
}

}  // namespace server

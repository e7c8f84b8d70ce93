// A room's journal: all it takes to play the room again to the very screen it showed (its
// code, its seats' secrets, what each seat asked, every key that went into its PC with its
// time on the PC's own clock), kept where a restarted server finds it. One interface, so a
// room never knows which store keeps it: a folder today (journal_folder.h), others later.
// The format of a journal's records is docs/journal.md.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard.h"
#include "strategy.h"

namespace server {

struct ComputerSeat {
    int seat = 0;  // 0: no computer in the room
    players::Level level = players::Level::good;
    std::uint64_t seed = 0;
};

// What a room's game starts with. A room plays game after game (play again), each with a
// journal of its own: its number in the room, and the score and seats as they stand at its
// start (the seats swap each game, so seat 1's secret is the secret of whoever plays 1 now).
struct RoomOpening {
    std::string code;
    std::string secrets[2];
    ComputerSeat computer;
    int game = 1;  // its number in the room: play again opens the next one's journal
    int score[2] = {0, 0};  // games won before it by the player now in seat 1, and in seat 2
};

// One key that went into the room's PC: whose it was (the computer's seat for its own
// keys) and when, on the PC's game clock (delays counted as asked, as a recording keeps it).
struct JournalKey {
    int seat = 0;
    std::uint64_t at_ms = 0;
    pc::Key key{};
    friend bool operator==(const JournalKey&, const JournalKey&) = default;
};

// A journal read back: the room's whole story so far.
struct RoomHistory {
    RoomOpening opening;
    bool seated[2] = {false, false};  // someone took the seat (the computer's is always taken)
    bool asked_hints[2] = {false, false};
    bool can_again[2] = {false, false};    // the seat's client can play again (its hello said so)
    bool asked_again[2] = {false, false};  // its player asked for another game once this one ended
    int claimed_by = 0;  // the seat that claimed this game by walkover; 0: nobody did
    std::vector<JournalKey> keys;
    // How many numbers the computer's random source gave so far: a resumed computer goes on
    // from there, as it would have.
    std::uint64_t computer_draws = 0;
    std::optional<std::string> ended;  // the reason, once the game is over
    // When the store last wrote to the journal (nanoseconds since the epoch), where it knows:
    // which of several rooms was played last. 0: it does not say.
    std::int64_t written_ns = 0;
};

// One room's journal. Written from the room's own thread (keys, draws) and from the socket
// threads (asks, the end); each record is on its way to the store before the call returns.
class RoomJournal {
public:
    virtual ~RoomJournal() = default;
    virtual void asked(int seat, bool hints, bool again) = 0;
    // The seat's player asked for another game, in the wait after this one.
    virtual void asked_again(int seat) = 0;
    // The seat's player claimed the game by walkover: it is over, won by them, whatever
    // its PC shows.
    virtual void claimed(int seat) = 0;
    virtual void key(const JournalKey& key) = 0;
    virtual void computer_draws(std::uint64_t total) = 0;
    // The game is over: the journal stays as a finished game's.
    virtual void ended(std::string_view reason) = 0;
    // False once the store could not take a record (a full disk): the room plays on, but
    // will not resume and is not kept.
    virtual bool kept() const = 0;
};

class JournalStore {
public:
    virtual ~JournalStore() = default;
    // A new room's journal, or the next game's of a room that plays again (its opening's
    // `game` past 1), or (after a restart) a resumed room's, which goes on after what
    // `history` holds. Null when the store cannot keep it.
    virtual std::unique_ptr<RoomJournal> open(const RoomHistory& history, bool resumed) = 0;
    // Called once at start: every room whose game was not over, read back up to its last
    // whole record. Damaged journals are said on standard error, one line each.
    virtual std::vector<RoomHistory> unfinished() = 0;
    // Game `game` of room `code` once it is finished, while it is kept; `game` 0: the
    // room's latest finished game.
    virtual std::optional<RoomHistory> finished(const std::string& code, int game) = 0;
    // Puts what was written on the disk itself (a stop; otherwise the store's own pace).
    virtual void flush() = 0;
    // A store shared by several servers may find that a room is no longer this server's to
    // run (another adopted it, or this server's lease went to another under its name):
    // `stop` is then called with the room's code, from a thread of the store's own and never
    // while a record is being written, and the server stops the room without ending its
    // game. A store of one server alone never calls it.
    virtual void when_taken(std::function<void(const std::string& code)> stop) { (void)stop; }
    // A store with work of its own at intervals (a shared store's lease, a lost store tried
    // again) has its turns from the server's deadline heap: `turn` is called on a socket
    // thread when one is due, only wakes the store's own thread, and says in how many
    // milliseconds the next is due. None: the store takes no turns.
    virtual std::optional<std::uint64_t> turn() { return std::nullopt; }
    // Around the rooms a socket thread runs in one turn of its loop. `hold_records` lets the
    // records they write meanwhile on this thread go to the store together, and says whether
    // it does; `settle_records` returns once each of them is in the store (or, the store out
    // of reach, marked to be written again). Whoever holds sends nothing those records cause
    // until then: a key is still in the store before its frame goes out, for one round trip a
    // turn instead of one a key. A store that writes each record as it comes holds none.
    virtual bool hold_records() { return false; }
    virtual void settle_records() {}
    // A room this server does not run, asked for by a client: a store shared by several
    // makes it this server's when it may (its server's lease lapsed, or its code carries this
    // server's name) and gives its story to resume; `elsewhere` while another server holds
    // it. A store of one server alone knows no room it does not run.
    enum class Claim { unknown, elsewhere, claimed };
    virtual Claim claim(const std::string& code, RoomHistory& history) {
        (void)code, (void)history;
        return Claim::unknown;
    }
};

}  // namespace server

// The records of a journal as text: one line each, written whole or not at all, read back
// up to the last whole one (docs/journal.md). Every store keeps these same lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "journal.h"

namespace server {

// 2 added each game's number and starting score; 3 whether a seat can play again and who
// asked to, so a restart during the wait for another game waits on; 4 a walkover claimed,
// so a restart right after the claim ends the game as claimed. Earlier ones still read.
constexpr int kJournalVersion = 4;

// The first lines of a journal: the version, the room's code, its secrets, the game and
// its starting score, its computer.
std::string opening_records(const RoomOpening& opening);
std::string asked_record(int seat, bool hints, bool again);
std::string again_record(int seat);
std::string claim_record(int seat);
std::string key_record(const JournalKey& key);
std::string draws_record(std::uint64_t total);
std::string end_record(std::string_view reason);
// All of a room's story so far as records, from its opening on.
std::string all_records(const RoomHistory& history);

struct ReadJournal {
    // None: nothing to resume (no opening, a later version).
    std::optional<RoomHistory> history;
    // How much of the text is whole records: a resumed journal is cut back to it.
    std::size_t whole_bytes = 0;
    // Empty when all of it was read; else what was wrong, for one line on standard error.
    std::string damage;
};
ReadJournal read_journal(std::string_view text);

// The game's keys as a key script, the way --record writes one (no secrets in it): the
// script runner, --analyse and --replay play the very game the room played.
std::string key_script(const RoomHistory& history);

}  // namespace server

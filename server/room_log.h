// The server's own copy of a room's story (its opening, what its seats asked, its keys),
// kept in memory for as long as the room is open and passed on, record by record, to the
// room's journal when there is one. /CODE.keys and --record in a room read this copy.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "journal.h"

namespace server {

class RoomLog {
public:
    // `journal` may be null: the server keeps nothing (--state none), or could not.
    RoomLog(RoomHistory history, std::unique_ptr<RoomJournal> journal);

    // From the socket threads. Before anyone is in the room: its journal starts.
    void keep_in(JournalStore& store);
    void asked(int seat, bool hints, bool again);
    void asked_again(int seat);
    void claimed(int seat);
    void ended(std::string_view reason);
    // From the room's thread: written to the journal before the call returns, so before
    // any client is sent the frame the key causes.
    void key(const JournalKey& key);
    void computer_draws(std::uint64_t total);

    // Whether a restart would resume the room: it has a journal that took every record.
    bool kept() const;
    RoomHistory history() const;
    // Which game of its room this log keeps.
    int game() const;

private:
    mutable std::mutex mutex_;
    RoomHistory history_;
    std::unique_ptr<RoomJournal> journal_;
};

}  // namespace server

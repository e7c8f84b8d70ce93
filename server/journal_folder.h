// The journal in a folder of this machine (--state DIR), for one server alone:
//   DIR/lock          held with flock while a server uses the folder (the kernel lets go
//                     when the process dies, kill -9 included)
//   DIR/rooms/CODE    the journal of a room in play
//   DIR/games/CODE/N  the room's finished game N, kept for --keep-games days
//   DIR/damaged/CODE  a journal that could not be read, put aside for whoever looks
// Each record is one write, to a file a room that keeps writing keeps open within a bound
// (journal_files.h). A game that ended is filed in games/ by the store's own thread. The disk
// itself is brought up to date every 5 seconds (syncfs): a power cut loses at most the last
// 5 seconds; a killed server loses nothing.
#pragma once

#include <memory>
#include <string>

#include "journal.h"

namespace server {

// Makes the folder (0700: it holds the seats' secrets), takes its lock and checks that it
// takes writes. Null, with `error` naming why, when another server holds it or it cannot be
// written. `keep_days`: how long a finished game stays (0: not at all).
std::unique_ptr<JournalStore> open_journal_folder(const std::string& folder, unsigned keep_days, std::string& error);

// Where --serve keeps its rooms when given no --state: a folder for the port under
// $XDG_STATE_HOME/tapatan (~/.local/state/tapatan without it).
std::string default_state_folder(int port);

}  // namespace server

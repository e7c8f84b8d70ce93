// The page at /CODE of a room that has closed but whose game its server keeps: that game
// played again in the page's own machine, as --replay plays it, at its own pace, with its
// analysis (what --analyse prints for the same keys) growing beside it move by move. The
// analysis reads the very screens the replay shows, so the game runs once.
#pragma once

#include "page_room_client.h"

namespace app {

// Called by the page's main when the room client hands back a kept game: plays `program`
// with its keys until it ends. Keys that do not parse are shown as no game, on the strip.
// Either way the page's "play again" then opens a new room on that server.
void show_kept_game(const web::KeptGame& kept, void (*program)());

}  // namespace app

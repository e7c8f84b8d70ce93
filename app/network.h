// Playing over the network: --serve runs a server of rooms, --host a server of one room
// joined here, --join joins or opens a room on a server elsewhere.
#pragma once

#include "options.h"

namespace app {

// Called by main when options.network.wanted(); returns the process's exit status.
int run_network(const Options& options, const char* argv0);

}  // namespace app

// Two options naming one file: a transcript written over its own script, a GIF over the
// recording. Found before anything is opened, through links and other spellings too.
#pragma once

#include <optional>
#include <string>

#include "options.h"

namespace app {

// Who calls: main, once the command line is read and before any file is opened. Reads the
// file system only. The message for the first pair of --script, --replay, --out, --gif,
// --printer and --record that name the same file; nothing where all are apart. Devices
// (/dev/null) are never a clash: writing both to one loses nothing.
std::optional<std::string> file_named_twice(const Options& options);

}  // namespace app

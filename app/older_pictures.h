// A picture folder used before: this run's 0001.png, 0002.png, ... go over the earlier run's,
// and those past this run's last stay, so the folder would mix two runs without a word.
#pragma once

#include <optional>
#include <string>

namespace app {

// Who calls: main, before a run with --png DIR. Reads DIR only. A note for standard error
// naming the numbered pictures DIR holds already; nothing where it holds none (or is not
// there yet).
std::optional<std::string> older_numbered_pictures(const std::string& directory);

}  // namespace app

// The runner's transcript: screen snapshots, speaker changes and how the run ended.
#pragma once

#include <cstdint>
#include <ostream>

#include "machine.h"

namespace script {

// "snap t=.. cursor=R,C shape=S", 25 rows of glyphs, 25 rows of cell bytes in hex.
void write_snapshot(std::ostream& out, std::uint64_t t, const pc::Machine& machine);
// "tone t=.. hz=F" or, for 0, "tone t=.. off".
void write_tone(std::ostream& out, std::uint64_t t, unsigned hz);
// The last line: "exit t=.. status=N" or "end t=.. waiting".
void write_end(std::ostream& out, std::uint64_t t, const pc::RunResult& result);

}  // namespace script

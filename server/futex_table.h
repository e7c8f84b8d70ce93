// Kernels that give each process a table of its own for the threads waiting on locks size
// it by the number of processors, not of threads: with a room's thread per game, thousands
// of waiting threads would share a few slots, and every lock handed over would walk them.
#pragma once

namespace server {

// Called once by the server before its rooms start: the system-wide table, sized for the
// whole machine, holds the process's waiting threads instead. Does nothing on kernels
// without per-process tables.
void use_system_wide_futex_table();

}  // namespace server

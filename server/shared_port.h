// One port for several socket threads: each has a listening socket of its own on it
// (SO_REUSEPORT), and the kernel spreads new connections over them.
#pragma once

#include <string>

namespace server {

// Called before the port is shared: true when nothing else holds `address`:`port`, so a
// shared listening socket would not quietly join another server's.
bool port_free(const std::string& address, int port);
// Called once per socket thread: a listening socket on `address`:`port` (0: any) that others
// of this process may share; -1 when it cannot be had.
int shared_listener(const std::string& address, int port);
// The port a listening socket got (the system's pick when it was asked for 0); -1 if unknown.
int bound_port(int fd);

}  // namespace server

// One port for several socket threads: each has a listening socket of its own on it
// (SO_REUSEPORT), and the kernel spreads new connections over them. A connection whose
// request names a room is then handed to the room's home thread, read off its first bytes.
#pragma once

#include <string>
#include <string_view>

namespace server {

// Called before the port is shared: true when nothing else holds `address`:`port`, so a
// shared listening socket would not quietly join another server's.
bool port_free(const std::string& address, int port);
// Called once per socket thread: a listening socket on `address`:`port` (0: any) that others
// of this process may share; -1 when it cannot be had.
int shared_listener(const std::string& address, int port);
// The room code a WebSocket request names in its path (`GET /ws/CODE HTTP/1.1`), read off
// the first bytes of the request; empty for any other request, or one cut short.
std::string requested_room(std::string_view request_start);
// The same, for a socket just accepted, without taking anything it sent: empty when its
// request is not there yet (the listening socket waits for it: see shared_listener).
std::string requested_room(int fd);
// The port a listening socket got (the system's pick when it was asked for 0); -1 if unknown.
int bound_port(int fd);

}  // namespace server

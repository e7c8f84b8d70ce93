// The server as the executable drives it: made by the network module (network/), which
// holds the sockets; Server (server.h) says what each call does.
#pragma once

#include <string>

namespace server {

class Serving {
public:
    virtual ~Serving() = default;
    virtual bool open(std::string& error) = 0;
    virtual int port() const = 0;
    virtual void run() = 0;
    // From any thread or a signal handler.
    virtual void stop() = 0;
};

}  // namespace server

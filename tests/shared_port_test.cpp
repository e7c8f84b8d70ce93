// Placing a new connection: the room its WebSocket request names, read off the request's
// first bytes before the connection is handed to a socket thread, without taking them.
#include "shared_port.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

TEST(SharedPort, TheRoomARequestNamesIsReadOffItsFirstLine) {
    struct Case {
        const char* request;
        const char* room;
    } cases[] = {
        {"GET /ws/a7k2mnpqrs HTTP/1.1\r\nHost: x\r\n\r\n", "a7k2mnpqrs"},
        {"GET /ws/a7k2mnpqrs?x=1 HTTP/1.1\r\n", "a7k2mnpqrs"},
        {"GET /ws/a7k2mnpqrs/more HTTP/1.1\r\n", "a7k2mnpqrs"},
        {"GET /ws HTTP/1.1\r\n", ""},                 // a new room, or a hello that names one
        {"GET /ws/ HTTP/1.1\r\n", ""},
        {"GET /ws/a7k2mn", ""},                       // cut short: the code may go on
        {"GET /a7k2mnpqrs HTTP/1.1\r\n", ""},          // the page, not a socket
        {"POST /ws/a7k2mnpqrs HTTP/1.1\r\n", ""},
        {"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", ""},  // TLS: nothing to read before the handshake
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(server::requested_room(std::string(c.request)), c.room) << c.request;
}

TEST(SharedPort, ASocketsRequestIsPeekedAtAndLeftForTheLibrary) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    EXPECT_EQ(server::requested_room(ends[0]), "");  // nothing yet: no wait for it
    std::string request = "GET /ws/a7k2mnpqrs HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(write(ends[1], request.data(), request.size()), static_cast<ssize_t>(request.size()));
    EXPECT_EQ(server::requested_room(ends[0]), "a7k2mnpqrs");
    std::string left(request.size() + 16, '\0');
    EXPECT_EQ(read(ends[0], left.data(), left.size()), static_cast<ssize_t>(request.size()));
    EXPECT_EQ(left.substr(0, request.size()), request);
    close(ends[0]);
    close(ends[1]);
}

}  // namespace

// The server's own names: which Host headers may go into a link, which origins are the
// server's own pages (on one address and on every interface), and whose address a trusted
// proxy names.
#include "client_address.h"
#include "own_names.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

TEST(OwnNames, PlainHostsOnlyGoIntoLinks) {
    for (const char* host : {"127.0.0.1", "127.0.0.1:8080", "friend.example", "Friend-1.example:443", "[::1]", "[::1]:80"})
        EXPECT_TRUE(server::plain_host(host)) << host;
    for (const char* host : {"", "x\x1b[31m", "a b", "a:b", "a:", "a:0", "a:65536", "[::1", "[]", "[::g]", "a/b",
                             "a\x9b", "a:80 b"})
        EXPECT_FALSE(server::plain_host(host)) << host;
}

TEST(OwnNames, OnOneAddressItsOriginIsThatAddressAtThePort) {
    server::OwnNames names("127.0.0.1");
    EXPECT_TRUE(names.origin_is_ours("http://127.0.0.1:8080", false, 8080));
    EXPECT_TRUE(names.origin_is_ours("http://localhost:8080", false, 8080));
    EXPECT_TRUE(names.origin_is_ours("http://127.0.0.1", false, 80));
    EXPECT_FALSE(names.origin_is_ours("http://127.0.0.1:8081", false, 8080));
    EXPECT_FALSE(names.origin_is_ours("https://127.0.0.1:8080", false, 8080));
    EXPECT_FALSE(names.origin_is_ours("http://evil.example:8080", false, 8080));
    EXPECT_FALSE(names.origin_is_ours("http://127.0.0.1:8080/", false, 8080));
    EXPECT_TRUE(names.origin_is_ours("https://127.0.0.1:8443", true, 8443));
    EXPECT_EQ(names.link_host(), "127.0.0.1");
}

// Friends reach a server on 0.0.0.0 by any address of the machine or by its name.
TEST(OwnNames, OnEveryInterfaceEachAddressAndTheMachinesNamesAreOurs) {
    server::OwnNames names("0.0.0.0");
    std::vector<std::string> addresses;
    ifaddrs* found = nullptr;
    ASSERT_EQ(getifaddrs(&found), 0);
    for (ifaddrs* at = found; at; at = at->ifa_next) {
        char text[INET6_ADDRSTRLEN] = "";
        if (at->ifa_addr && at->ifa_addr->sa_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(at->ifa_addr)->sin_addr, text, sizeof text);
            addresses.push_back(text);
        } else if (at->ifa_addr && at->ifa_addr->sa_family == AF_INET6) {
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(at->ifa_addr)->sin6_addr, text, sizeof text);
            addresses.push_back(std::string("[") + text + "]");
        }
    }
    freeifaddrs(found);
    for (const std::string& address : addresses)
        EXPECT_TRUE(names.origin_is_ours("http://" + address + ":8080", false, 8080)) << address;
    char host[256] = "";
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_TRUE(names.origin_is_ours(std::string("http://") + host + ":8080", false, 8080));
    EXPECT_TRUE(names.origin_is_ours(std::string("http://") + host + ".local:8080", false, 8080));
    EXPECT_FALSE(names.origin_is_ours("http://0.0.0.0.evil.example:8080", false, 8080));
    EXPECT_FALSE(names.origin_is_ours("http://evil.example:8080", false, 8080));
    EXPECT_NE(names.link_host(), "0.0.0.0");
    EXPECT_FALSE(names.link_host().empty());
    EXPECT_NE(server::OwnNames("::").link_host(), "::");
}

// The host's own client connects over loopback, yet its friend is elsewhere: on every
// interface a loopback Host gives way to the machine's address on its network, and stays
// (a link only this machine opens, said so beside it) where the machine has none.
TEST(OwnNames, OnEveryInterfaceALoopbackHostGivesWayToTheNetworksAddress) {
    using List = std::vector<std::string>;
    struct Case {
        const char* listen;
        List interfaces;
        const char* host_header;
        const char* link;
    } cases[] = {
        {"0.0.0.0", List{"127.0.0.1", "::1", "192.168.1.20", "10.0.0.5"}, "127.0.0.1:4000", "192.168.1.20:4000"},
        {"0.0.0.0", List{"127.0.0.1", "192.168.1.20"}, "localhost:4000", "192.168.1.20:4000"},
        {"0.0.0.0", List{"127.0.0.1", "192.168.1.20"}, "[::1]:4000", "192.168.1.20:4000"},
        {"::", List{"127.0.0.1", "fe80::1", "192.168.1.20"}, "127.0.0.2:4000", "192.168.1.20:4000"},
        {"0.0.0.0", List{"127.0.0.1", "192.168.1.20"}, "friend.example:4000", "friend.example:4000"},
        {"0.0.0.0", List{"127.0.0.1", "192.168.1.20"}, "10.0.0.5:4000", "10.0.0.5:4000"},
        {"0.0.0.0", List{"127.0.0.1", "192.168.1.20"}, "", "192.168.1.20:4000"},
        {"0.0.0.0", List{"127.0.0.1", "::1"}, "127.0.0.1:4000", "127.0.0.1:4000"},
        {"0.0.0.0", List{"127.0.0.1", "::1"}, "", "table:4000"},
        {"127.0.0.1", List{"127.0.0.1", "192.168.1.20"}, "127.0.0.1:4000", "127.0.0.1:4000"},
        {"127.0.0.1", List{"127.0.0.1", "192.168.1.20"}, "a b", "127.0.0.1:4000"},
    };
    for (const Case& c : cases) {
        server::OwnNames names(c.listen, c.interfaces, "table");
        EXPECT_EQ(names.link_address(c.host_header, 4000), c.link) << c.listen << " " << c.host_header;
    }
}

}  // namespace

namespace {

// Behind a trusted proxy the client is the one the proxy itself named: the last entry, since
// those before it are whatever the client sent.
TEST(ClientAddress, ATrustedProxysLastEntryNamesTheClient) {
    struct Case {
        const char* x_forwarded_for;
        const char* forwarded;
        const char* client;  // empty: none named
    } cases[] = {
        {"203.0.113.7", "", "203.0.113.7"},
        {"10.9.9.9, 203.0.113.7", "", "203.0.113.7"},
        {"10.9.9.9,203.0.113.7 ", "for=10.1.1.1", "203.0.113.7"},
        {"2001:db8::17", "", "2001:db8::17"},
        {"[2001:DB8::17]:4711", "", "2001:db8::17"},
        {"203.0.113.7:5000", "", "203.0.113.7"},
        {"::ffff:203.0.113.7", "", "203.0.113.7"},
        {"203.0.113.7, unknown", "", ""},
        {"", "for=192.0.2.60;proto=http;by=203.0.113.43", "192.0.2.60"},
        {"", "for=10.9.9.9, For=\"[2001:db8:cafe::17]:4711\"", "2001:db8:cafe::17"},
        {"", "proto=https;for=192.0.2.61", "192.0.2.61"},
        {"", "for=_hidden", ""},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(server::forwarded_client(c.x_forwarded_for, c.forwarded), c.client)
            << c.x_forwarded_for << " | " << c.forwarded;
}

}  // namespace

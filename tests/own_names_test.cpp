// The server's own names: which Host headers may go into a link, and which origins are the
// server's own pages, for a server on one address and on every interface.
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

}  // namespace

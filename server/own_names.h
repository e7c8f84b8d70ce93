// What names the server goes by: which Host headers are plain enough to build a link from,
// which browser origins are pages of this server, and the address its links name when no
// client's word can be used.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// A host name or an address (IPv6 in brackets), with an optional port: nothing that could
// add a field, a control or an escape to a line built from it.
bool plain_host(std::string_view host);

// The server's own names, found once when it opens. A browser's origin must name one of
// them (and the server's port and scheme), so a page whose own name merely resolves here
// (DNS rebinding) is not let in however it spells Host.
class OwnNames {
public:
    // `address` as the server listens on it; a wildcard (0.0.0.0, ::) stands for every
    // interface, so every interface address counts, as do the machine's host names.
    explicit OwnNames(const std::string& address);
    // The same from the machine's interface addresses (as inet_ntop writes them) and host name.
    OwnNames(const std::string& address, const std::vector<std::string>& interface_addresses,
             const std::string& host_name);
    OwnNames() = default;

    bool origin_is_ours(std::string_view origin, bool tls, int port) const;
    // Where links point when the client's own Host cannot be used: the listening address,
    // or for a wildcard an address of this machine's network (never 0.0.0.0).
    const std::string& link_host() const { return link_host_; }
    // HOST[:PORT] for a link given to a client that called the server `host_header`: its
    // own word when that is plain, unless it is loopback on a wildcard server with an
    // address on a network (the host's own client connects over 127.0.0.1, yet its friend
    // is elsewhere); otherwise link_host() at `port`.
    std::string link_address(std::string_view host_header, int port) const;

private:
    std::set<std::string> names_;  // lower case; IPv6 addresses in brackets
    std::string link_host_;
    bool every_interface_ = false;
    bool on_a_network_ = false;  // an interface address outside loopback
};

// `address` as a URL writes it: IPv6 in brackets.
std::string url_host(const std::string& address);

}  // namespace server

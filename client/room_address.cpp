#include "room_address.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <tuple>

#include "protocol.h"
#include "quoted.h"

namespace client {

namespace {

// A host as --join takes it: a name or an IPv4 address (letters, digits, dots, dashes), or an
// IPv6 address, which is bracketed wherever a port may follow.
bool is_host_name(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    });
}

bool is_ipv6(std::string_view host) {
    return host.find(':') != std::string_view::npos && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
    });
}

}  // namespace

std::optional<RoomAddress> parse_room_address(std::string_view text, std::string& error) {
    RoomAddress address;
    // The scheme says TLS or not and the port without one; none is ws://.
    address.port = 80;
    for (auto [scheme, tls, port] : {std::tuple{"wss://", true, 443}, std::tuple{"https://", true, 443},
                                     std::tuple{"ws://", false, 80}, std::tuple{"http://", false, 80}}) {
        if (!text.starts_with(scheme)) continue;
        text.remove_prefix(std::string_view(scheme).size());
        address.tls = tls;
        address.port = port;
        break;
    }
    std::size_t slash = text.find('/');
    if (slash != std::string_view::npos) {
        std::string_view room = text.substr(slash + 1);
        if (!room.empty() && room.back() == '/') room.remove_suffix(1);
        address.room = std::string(room);
        text = text.substr(0, slash);
        if (!address.room.empty() && !net::valid_code(address.room)) {
            error = text::quoted(address.room) + " is not a room code (10 letters and digits)";
            return std::nullopt;
        }
    }
    std::string_view host = text, port;
    bool has_port = false;
    if (text.starts_with('[')) {
        std::size_t close = text.find(']');
        if (close == std::string_view::npos) {
            error = text::quoted(text) + " opens a bracket it does not close: give an IPv6 address as [ADDRESS]:PORT";
            return std::nullopt;
        }
        host = text.substr(1, close - 1);
        std::string_view after = text.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) {
            error = text::quoted(text) + ": after the bracketed address, only :PORT";
            return std::nullopt;
        }
        has_port = !after.empty();
        if (has_port) port = after.substr(1);
        if (!is_ipv6(host)) {
            error = text::quoted(host) + " is not an IPv6 address";
            return std::nullopt;
        }
    } else {
        std::size_t colon = text.find(':');
        if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos) {
            error = text::quoted(text) + " holds more than one colon: give an IPv6 address in brackets, as [::1]:PORT";
            return std::nullopt;
        }
        has_port = colon != std::string_view::npos;
        if (has_port) {
            host = text.substr(0, colon);
            port = text.substr(colon + 1);
        }
        if (host.empty()) {
            error = "give the server as HOST[:PORT]";
            return std::nullopt;
        }
        if (!is_host_name(host)) {
            error = text::quoted(host) + " is not a host name or address";
            return std::nullopt;
        }
    }
    if (has_port) {
        auto [end, failed] = std::from_chars(port.data(), port.data() + port.size(), address.port);
        if (port.empty() || failed != std::errc() || end != port.data() + port.size() || address.port < 1 ||
            address.port > 65535) {
            error = text::quoted(port) + " is not a port (1 to 65535)";
            return std::nullopt;
        }
    }
    address.host = std::string(host);
    return address;
}

std::string authority(const RoomAddress& address) {
    const bool bracketed = address.host.find(':') != std::string::npos;
    return (bracketed ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

std::string join_argument(const RoomAddress& address) {
    return (address.tls ? "wss://" : "") + authority(address) + (address.room.empty() ? "" : "/" + address.room);
}

}  // namespace client

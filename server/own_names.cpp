#include "own_names.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>

namespace server {

namespace {

bool name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool port_text(std::string_view digits) {
    int port = 0;
    auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    return !digits.empty() && digits.size() <= 5 && failed == std::errc() && end == digits.data() + digits.size() &&
           port > 0 && port <= 65535;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool wildcard(const std::string& address) { return address == "0.0.0.0" || address == "::" || address.empty(); }

bool loopback(const std::string& address) { return address.starts_with("127.") || address == "::1" || address == "localhost"; }

// Splits HOST[:PORT] (HOST perhaps bracketed); false when it is not that.
bool split_host(std::string_view text, std::string_view& host, std::string_view& port) {
    port = {};
    if (text.starts_with('[')) {
        std::size_t close = text.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        for (char c : text.substr(1, close - 1))
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
        host = text.substr(0, close + 1);
        std::string_view rest = text.substr(close + 1);
        if (rest.empty()) return true;
        if (rest[0] != ':') return false;
        port = rest.substr(1);
        return port_text(port);
    }
    std::size_t colon = text.find(':');
    host = text.substr(0, colon);
    if (host.empty() || host.size() > 253 || !std::all_of(host.begin(), host.end(), name_character)) return false;
    if (colon == std::string_view::npos) return true;
    port = text.substr(colon + 1);
    return port_text(port);
}

}  // namespace

bool plain_host(std::string_view host) {
    std::string_view name, port;
    return split_host(host, name, port);
}

std::string url_host(const std::string& address) {
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

namespace {

std::vector<std::string> interface_addresses() {
    std::vector<std::string> addresses;
    ifaddrs* found = nullptr;
    if (getifaddrs(&found) != 0) return addresses;
    std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owned(found, &freeifaddrs);
    for (ifaddrs* at = found; at; at = at->ifa_next) {
        if (!at->ifa_addr) continue;
        char text[INET6_ADDRSTRLEN] = "";
        int family = at->ifa_addr->sa_family;
        if (family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(at->ifa_addr)->sin_addr, text, sizeof text);
        else if (family == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(at->ifa_addr)->sin6_addr, text, sizeof text);
        else
            continue;
        addresses.emplace_back(text);
    }
    return addresses;
}

std::string machine_name() {
    char host_name[256] = "";
    if (gethostname(host_name, sizeof host_name - 1) != 0) return {};
    return host_name;
}

}  // namespace

OwnNames::OwnNames(const std::string& address) : OwnNames(address, interface_addresses(), machine_name()) {}

OwnNames::OwnNames(const std::string& address, const std::vector<std::string>& interface_addresses,
                   const std::string& host_name) {
    if (!host_name.empty()) {
        names_.insert(lower(host_name));
        names_.insert(lower(host_name) + ".local");
    }
    if (!wildcard(address)) {
        names_.insert(lower(url_host(address)));
        if (loopback(address)) names_.insert("localhost");
        link_host_ = url_host(address);
        return;
    }
    every_interface_ = true;
    names_.insert("localhost");
    std::string first_outside;
    for (const std::string& text : interface_addresses) {
        std::string name = url_host(text);
        names_.insert(lower(name));
        if (first_outside.empty() && name == text && !loopback(text)) first_outside = name;
    }
    on_a_network_ = !first_outside.empty();
    // An address of the machine's network is what a friend elsewhere can open; the machine's
    // own name where it has none (only loopback): never the wildcard, which opens nothing.
    link_host_ = on_a_network_ ? first_outside : !host_name.empty() ? host_name : "127.0.0.1";
}

std::string OwnNames::link_address(std::string_view host_header, int port) const {
    std::string_view host, port_given;
    if (split_host(host_header, host, port_given)) {
        std::string bare(host.starts_with('[') ? host.substr(1, host.size() - 2) : host);
        if (!(every_interface_ && on_a_network_ && loopback(lower(bare)))) return std::string(host_header);
    }
    return link_host_ + ":" + std::to_string(port);
}

bool OwnNames::origin_is_ours(std::string_view origin, bool tls, int port) const {
    std::string_view scheme = tls ? "https://" : "http://";
    if (!origin.starts_with(scheme)) return false;
    std::string_view host, port_given;
    if (!split_host(origin.substr(scheme.size()), host, port_given)) return false;
    int default_port = tls ? 443 : 80;
    if (port_given.empty() ? port != default_port : port_given != std::to_string(port)) return false;
    return names_.count(lower(host)) > 0;
}

}  // namespace server

#include "room_links.h"

#include <algorithm>
#include <cctype>

namespace net {

std::string shown_join(const ClientView& view, bool connected_over_tls) {
    const bool tls = connected_over_tls || view.link_url.starts_with("https://");
    if (!tls || view.link_join.starts_with("wss://")) return view.link_join;
    return "wss://" + view.link_join;
}

std::string_view page_address(const ClientView& view) {
    std::string_view url = view.link_url;
    return url == "http://" || url == "https://" ? std::string_view() : url;
}

std::string ways_in(const ClientView& view, bool connected_over_tls) {
    std::string ways = "with tapatan --join " + shown_join(view, connected_over_tls);
    if (std::string_view url = page_address(view); !url.empty()) ways += " or at " + std::string(url);
    return ways;
}

namespace {

std::string_view without_scheme(std::string_view link_join) {
    for (std::string_view scheme : {"wss://", "ws://", "https://", "http://"})
        if (link_join.starts_with(scheme)) link_join.remove_prefix(scheme.size());
    return link_join;
}

}  // namespace

std::string game_keys_url(const ClientView& view, int game, bool connected_over_tls) {
    const bool tls = connected_over_tls || view.link_url.starts_with("https://") || view.link_join.starts_with("wss://");
    return (tls ? "https://" : "http://") + std::string(without_scheme(view.link_join)) + "/" + std::to_string(game) +
           ".keys";
}

bool only_this_machine(std::string_view link_join) {
    link_join = without_scheme(link_join);
    std::string_view host = link_join.substr(0, link_join.find('/'));
    if (host.starts_with('['))
        host = host.substr(1, host.find(']') - 1);
    else
        host = host.substr(0, host.find(':'));
    const bool dotted_digits = std::all_of(host.begin(), host.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
    });
    return host == "localhost" || host == "::1" || (host.starts_with("127.") && dotted_digits);
}

}  // namespace net

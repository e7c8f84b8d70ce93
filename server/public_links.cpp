#include "public_links.h"

#include <algorithm>
#include <cctype>

#include "client_address.h"
#include "own_names.h"

namespace server {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::optional<bool> secure_scheme(std::string_view scheme) {
    std::string word = lower(trimmed(scheme));
    if (word == "https") return true;
    if (word == "http") return false;
    return std::nullopt;
}

// The value of `name=` in one element of Forwarded, quotes taken off.
std::string_view forwarded_pair(std::string_view element, std::string_view name) {
    std::string_view value = forwarded_value(element, name);
    if (value.size() > 1 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

ForwardedOrigin forwarded_origin(std::string_view x_forwarded_proto, std::string_view x_forwarded_host,
                                 std::string_view forwarded) {
    std::string_view element = last_element(forwarded);
    std::string_view proto = trimmed(x_forwarded_proto).empty() ? forwarded_pair(element, "proto") : last_element(x_forwarded_proto);
    std::string_view host = trimmed(x_forwarded_host).empty() ? forwarded_pair(element, "host") : last_element(x_forwarded_host);
    ForwardedOrigin origin;
    origin.secure = secure_scheme(proto);
    if (plain_host(host)) origin.host = std::string(host);
    return origin;
}

bool parse_public_url(std::string_view url, PublicAddress& address, std::string& error) {
    error = "--public-url " + std::string(url) + ": give it as https://HOST[:PORT] or http://HOST[:PORT]";
    std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return false;
    auto secure = secure_scheme(url.substr(0, scheme_end));
    std::string_view host = url.substr(scheme_end + 3);
    if (host.ends_with('/')) host.remove_suffix(1);
    if (!secure || !plain_host(host)) return false;
    address = {*secure, std::string(host)};
    error.clear();
    return true;
}

std::string page_url(const PublicAddress& address, const std::string& code, bool has_page) {
    return (address.secure ? "https://" : "http://") + (has_page ? address.host + "/" + code : "");
}

std::string join_argument(const PublicAddress& address, const std::string& code) {
    return (address.secure ? "wss://" : "") + address.host + "/" + code;
}

std::string link_line(const PublicAddress& address, const std::string& code, bool has_page) {
    return "link " + page_url(address, code, has_page) + " " + join_argument(address, code) + "\n";
}

}  // namespace server

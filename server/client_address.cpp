#include "client_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace server {

namespace {

// An address alone, an IPv6 one perhaps in brackets, either perhaps with a port.
std::string address_of(std::string_view text) {
    if (text.size() > 1 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    if (text.starts_with('[')) {
        std::size_t close = text.find(']');
        if (close == std::string_view::npos) return {};
        text = text.substr(1, close - 1);
    } else if (std::count(text.begin(), text.end(), ':') == 1) {
        text = text.substr(0, text.find(':'));
    }
    std::string address(text);
    unsigned char bytes[16];
    if (inet_pton(AF_INET, address.c_str(), bytes) != 1 && inet_pton(AF_INET6, address.c_str(), bytes) != 1) return {};
    return plain_address(address);
}

}  // namespace

std::string plain_address(std::string_view address) {
    std::string out(address);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (out.starts_with("::ffff:") && out.find('.') != std::string::npos) out.erase(0, 7);
    return out;
}

std::string forwarded_client(std::string_view x_forwarded_for, std::string_view forwarded) {
    if (!trimmed(x_forwarded_for).empty()) return address_of(last_element(x_forwarded_for));
    std::string_view value = forwarded_value(last_element(forwarded), "for");
    return value.empty() ? std::string() : address_of(value);
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string_view last_element(std::string_view list) {
    std::size_t comma = list.rfind(',');
    return trimmed(comma == std::string_view::npos ? list : list.substr(comma + 1));
}

std::string_view forwarded_value(std::string_view element, std::string_view name) {
    while (!element.empty()) {
        std::size_t semicolon = element.find(';');
        std::string_view pair = trimmed(element.substr(0, semicolon));
        if (pair.size() > name.size() && pair[name.size()] == '=' &&
            std::equal(name.begin(), name.end(), pair.begin(),
                       [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
            return pair.substr(name.size() + 1);
        if (semicolon == std::string_view::npos) break;
        element.remove_prefix(semicolon + 1);
    }
    return {};
}

}  // namespace server

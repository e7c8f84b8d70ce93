// Whose connection it is, for the limits kept per address: the peer's own address, or,
// when the peer is a proxy the server was told to trust, the client the proxy names.
#pragma once

#include <string>
#include <string_view>

namespace server {

// An address as the limits count it: IPv4 mapped into IPv6 written as IPv4.
std::string plain_address(std::string_view address);

// The client a trusted proxy names: the last entry of X-Forwarded-For (the one the proxy
// itself added; those before it are the client's own word), else the `for=` of Forwarded's
// last element. Empty when neither names an address.
std::string forwarded_client(std::string_view x_forwarded_for, std::string_view forwarded);

// What proxies' headers are read with. A value with the spaces and tabs around it taken off.
std::string_view trimmed(std::string_view text);
// The last element of a comma-separated list (the one
// the proxy nearest the server added), spaces around it trimmed.
std::string_view last_element(std::string_view list);
// The value of `name=` (lower case) in one element of Forwarded, its quotes left on; empty
// without one.
std::string_view forwarded_value(std::string_view element, std::string_view name);

}  // namespace server

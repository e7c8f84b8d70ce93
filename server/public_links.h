// The links a room's clients are sent (the `link` line): how a friend reaches the room. Behind
// a proxy the server's own address is not it: the proxy's scheme and name are, as the proxy
// says them (from --trust-proxy only) or as --public-url gives them outright.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace server {

struct PublicAddress {
    bool secure = false;  // https and wss
    std::string host;     // HOST[:PORT], as plain as a Host header must be
};

// What a trusted proxy says of the address its client dialled: X-Forwarded-Proto and
// X-Forwarded-Host, else the proto= and host= of Forwarded's last element (the proxy's own).
// A host that is not a plain HOST[:PORT] (checked as Host is) and a scheme other than http or
// https are not taken; the parts not taken stay empty.
struct ForwardedOrigin {
    std::optional<bool> secure;
    std::string host;
};
ForwardedOrigin forwarded_origin(std::string_view x_forwarded_proto, std::string_view x_forwarded_host,
                                 std::string_view forwarded);

// --public-url: http:// or https://, a plain HOST[:PORT], nothing after it but a '/'. False,
// with `error` saying why, for anything else.
bool parse_public_url(std::string_view url, PublicAddress& address, std::string& error);

// The page's address of room `code`. Without a page it would open nothing: the scheme alone
// then, which still says whether the join wants TLS.
std::string page_url(const PublicAddress& address, const std::string& code, bool has_page);
// --join's argument for room `code`: wss://HOST/CODE when secure (the scheme's own port).
std::string join_argument(const PublicAddress& address, const std::string& code);
// "link URL JOIN\n" for room `code`, the two above.
std::string link_line(const PublicAddress& address, const std::string& code, bool has_page);

}  // namespace server

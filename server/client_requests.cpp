// What clients send and ask: their messages, their Origin, and the page's files over HTTP.
#include "server_state.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "client_address.h"

namespace server {

// An empty result can mean a missing header, one longer than 512 bytes or a failed copy; a caller
// that must tell these apart asks for the length again. The extra byte holds the terminator the
// library writes and is cut off afterwards.
std::string header(lws* wsi, lws_token_indexes token) {
    int length = lws_hdr_total_length(wsi, token);
    if (length <= 0 || length > 512) return {};
    std::string value(static_cast<std::size_t>(length) + 1, '\0');
    if (lws_hdr_copy(wsi, value.data(), length + 1, token) < 0) return {};
    value.resize(static_cast<std::size_t>(length));
    return value;
}

std::string Server::State::client_address(lws* wsi) const {
    char peer[64] = "";
    lws_get_peer_simple(wsi, peer, sizeof peer);
    std::string address = plain_address(peer);
    if (options.trusted_proxy.empty() || address != plain_address(options.trusted_proxy)) return address;
    std::string forwarded;
    static const char kForwarded[] = "forwarded:";
    int length = lws_hdr_custom_length(wsi, kForwarded, sizeof kForwarded - 1);
    if (length > 0 && length <= 512) {
        forwarded.resize(static_cast<std::size_t>(length) + 1);
        if (lws_hdr_custom_copy(wsi, forwarded.data(), length + 1, kForwarded, sizeof kForwarded - 1) < 0) length = 0;
        forwarded.resize(static_cast<std::size_t>(std::max(length, 0)));
    }
    std::string client = forwarded_client(header(wsi, WSI_TOKEN_X_FORWARDED_FOR), forwarded);
    return client.empty() ? address : client;
}

bool Server::State::origin_allowed(lws* wsi) {
    std::string origin = header(wsi, WSI_TOKEN_ORIGIN);
    if (origin.empty()) return lws_hdr_total_length(wsi, WSI_TOKEN_ORIGIN) <= 0;  // native clients send none
    for (const std::string& allowed : options.origins)
        if (origin == allowed) return true;
    // Not against Host: a page whose name an attacker points here sends its own name in both.
    return own_names.origin_is_ours(origin, options.certificate.has_value(), port);
}

namespace {

// A header lws has no token for, by its name with the colon ("x-forwarded-proto:").
std::string custom_header(lws* wsi, const char* name) {
    int name_length = static_cast<int>(std::strlen(name));
    int length = lws_hdr_custom_length(wsi, name, name_length);
    if (length <= 0 || length > 512) return {};
    std::string value(static_cast<std::size_t>(length) + 1, '\0');
    if (lws_hdr_custom_copy(wsi, value.data(), length + 1, name, name_length) < 0) return {};
    value.resize(static_cast<std::size_t>(length));
    return value;
}

}  // namespace

ForwardedOrigin Server::State::forwarded_origin(lws* wsi) const {
    char peer[64] = "";
    lws_get_peer_simple(wsi, peer, sizeof peer);
    if (options.trusted_proxy.empty() || plain_address(peer) != plain_address(options.trusted_proxy)) return {};
    return server::forwarded_origin(custom_header(wsi, "x-forwarded-proto:"), custom_header(wsi, "x-forwarded-host:"),
                                    custom_header(wsi, "forwarded:"));
}

PublicAddress Server::State::public_address_for(const Connection& connection) const {
    if (public_address) return *public_address;
    PublicAddress address{connection.forwarded.secure.value_or(options.certificate.has_value()), join_address(connection)};
    if (!connection.forwarded.host.empty()) address.host = connection.forwarded.host;
    return address;
}

std::string Server::State::own_address() const { return own_names.link_host() + ":" + std::to_string(port); }

std::string Server::State::page_link(const std::string& address, const std::string& code) const {
    std::string scheme = options.certificate ? "https://" : "http://";
    // Without a page its address would open nothing: the scheme alone says so, and still
    // says whether the --join argument wants wss://.
    return options.page_folder.empty() ? scheme : scheme + address + "/" + code;
}

std::string Server::State::join_address(const Connection& connection) const {
    // The client's own word for the server is what its friend can open too, when it is one.
    return own_names.link_address(connection.host_header, port);
}

void Server::State::receive(Connection& connection, lws* wsi, const void* in, std::size_t length) {
    if (connection.closing) return;
    if (lws_frame_is_binary(wsi)) {
        close(connection, net::CloseCode::malformed, "malformed: binary message");
        return;
    }
    if (connection.incoming.size() + length > net::kMaxClientMessage) {
        close(connection, net::CloseCode::too_big, "message too big");
        return;
    }
    connection.incoming.append(static_cast<const char*>(in), length);
    if (!lws_is_final_fragment(wsi)) return;
    std::string text;
    text.swap(connection.incoming);
    net::ClientMessage message = net::parse_client_message(text);
    if (!message.error.empty()) {
        close(connection, message.error == "version 1 only" ? net::CloseCode::version : net::CloseCode::malformed,
              message.error);
        return;
    }
    if (message.hello) {
        if (connection.greeted) {
            close(connection, net::CloseCode::malformed, "malformed: a second hello");
            return;
        }
        greet(connection, *message.hello);
        return;
    }
    if (!connection.greeted) {
        close(connection, net::CloseCode::malformed, "malformed: keys before hello");
        return;
    }
    for (pc::Key k : message.keys) {
        // Ctrl+C leaves the room on the client's side; it never reaches the room's PC.
        if (k == pc::kCtrlC) continue;
        if (!key(connection, k)) return;
    }
    if ((message.again || message.claim) && connection.room) {
        std::shared_ptr<RoomEntry> entry = connection.room;
        Locked lock(*this, entry->mutex);
        if (entry->removed) return;
        if (message.claim && !claim(connection, *entry)) return;
        if (message.again) ask_again(connection, entry);
    }
}

namespace {

// A small answer made here, whole: headers and body in one go.
int answer_text(lws* wsi, const std::string& body) {
    std::vector<unsigned char> buffer(LWS_PRE + 1024 + body.size());
    unsigned char *start = buffer.data() + LWS_PRE, *p = start, *end = buffer.data() + buffer.size();
    auto header = [&](lws_token_indexes token, std::string_view value) {
        return lws_add_http_header_by_token(wsi, token, reinterpret_cast<const unsigned char*>(value.data()),
                                            static_cast<int>(value.size()), &p, end);
    };
    if (lws_add_http_common_headers(wsi, HTTP_STATUS_OK, "text/plain; charset=utf-8", body.size(), &p, end) ||
        header(WSI_TOKEN_HTTP_CACHE_CONTROL, "no-store") || header(WSI_TOKEN_CONNECTION, "close") ||
        lws_finalize_http_header(wsi, &p, end))
        return -1;
    std::memcpy(p, body.data(), body.size());
    p += body.size();
    lws_write(wsi, start, static_cast<std::size_t>(p - start), LWS_WRITE_HTTP_FINAL);
    return -1;  // one answer a connection, as for the page's files
}

int answer_status(lws* wsi, unsigned status) {
    lws_return_http_status(wsi, status, nullptr);
    return -1;
}

// What /CODE.keys or /CODE/N.keys names: the code, and the game (0: the latest); none for a
// path that names no game.
std::optional<std::pair<std::string_view, int>> game_named(std::string_view asked) {
    auto slash = asked.find('/');
    std::string_view code = asked.substr(0, slash);
    if (!net::valid_code(code)) return std::nullopt;
    if (slash == std::string_view::npos) return std::pair{code, 0};
    std::string_view number = asked.substr(slash + 1);
    int game = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), game);
    if (number.empty() || number[0] == '0' || error != std::errc() || end != number.data() + number.size() || game < 1)
        return std::nullopt;
    return std::pair{code, game};
}

}  // namespace

int Server::State::keys_answer(lws* wsi, std::string_view asked) {
    const std::string peer = client_address(wsi);
    {
        Locked lock(*this);
        if (!may_look_up(peer)) return answer_status(wsi, 429);  // too many attempts
    }
    std::optional<std::string> keys;
    if (auto named = game_named(asked)) keys = keys_of(std::string(named->first), named->second);
    if (!keys) {
        Locked lock(*this);
        failed_look_up(peer);
        return answer_status(wsi, HTTP_STATUS_NOT_FOUND);
    }
    return answer_text(wsi, *keys);
}

// One answer a connection: the library loses answers to requests sent before the first was
// answered (pipelining), so each answer says the connection closes after it, and it does.
int Server::State::http(lws* wsi, const char* path) {
    // /CODE.keys and /CODE/N.keys: the latest game's key script, running or finished, and game N's.
    if (std::string_view asked = path; asked.starts_with("/") && asked.ends_with(".keys"))
        return keys_answer(wsi, asked.substr(1, asked.size() - 6));
    auto file = page.file(path);
    if (!file) {
        lws_return_http_status(wsi, HTTP_STATUS_NOT_FOUND, nullptr);
        return -1;
    }
    static const char kClose[] = "connection: close\x0d\x0a";
    int served = lws_serve_http_file(wsi, file->path.c_str(), file->mime_type.c_str(), kClose, sizeof kClose - 1);
    return served == 0 ? 0 : -1;  // 0: under way, closed once the file is out (HTTP_FILE_COMPLETION)
}

}  // namespace server

// What clients send and ask: their messages, their Origin, and the page's files over HTTP.
#include "server_state.h"

#include <cstring>
#include <vector>

#include "page_files.h"

namespace server {

std::string header(lws* wsi, lws_token_indexes token) {
    int length = lws_hdr_total_length(wsi, token);
    if (length <= 0 || length > 512) return {};
    std::string value(static_cast<std::size_t>(length) + 1, '\0');
    if (lws_hdr_copy(wsi, value.data(), length + 1, token) < 0) return {};
    value.resize(static_cast<std::size_t>(length));
    return value;
}

bool Server::State::origin_allowed(lws* wsi) {
    std::string origin = header(wsi, WSI_TOKEN_ORIGIN);
    if (origin.empty()) return lws_hdr_total_length(wsi, WSI_TOKEN_ORIGIN) <= 0;  // native clients send none
    for (const std::string& allowed : options.origins)
        if (origin == allowed) return true;
    if (origin == "null") return false;
    std::string host = header(wsi, WSI_TOKEN_HOST);
    if (host.empty()) return false;
    std::string scheme = options.certificate ? "https://" : "http://";
    return origin == scheme + host;
}

std::string Server::State::join_address(const Connection& connection) const {
    if (!connection.host_header.empty()) return connection.host_header;
    return options.address + ":" + std::to_string(port);
}

void Server::State::receive(Connection& connection, lws* wsi, const void* in, std::size_t length) {
    if (connection.close) return;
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
}

namespace {

// A small answer made here, whole: headers and body in one go.
int answer_text(lws* wsi, const std::string& body) {
    std::vector<unsigned char> buffer(LWS_PRE + 1024 + body.size());
    unsigned char *start = buffer.data() + LWS_PRE, *p = start, *end = buffer.data() + buffer.size();
    if (lws_add_http_common_headers(wsi, HTTP_STATUS_OK, "text/plain; charset=utf-8", body.size(), &p, end) ||
        lws_add_http_header_by_token(wsi, WSI_TOKEN_HTTP_CACHE_CONTROL, reinterpret_cast<const unsigned char*>("no-store"),
                                     8, &p, end) ||
        lws_finalize_http_header(wsi, &p, end))
        return -1;
    std::memcpy(p, body.data(), body.size());
    p += body.size();
    if (lws_write(wsi, start, static_cast<std::size_t>(p - start), LWS_WRITE_HTTP_FINAL) < 0) return -1;
    return lws_http_transaction_completed(wsi) ? -1 : 0;
}

int answer_status(lws* wsi, unsigned status) {
    if (lws_return_http_status(wsi, status, nullptr)) return -1;
    return lws_http_transaction_completed(wsi) ? -1 : 0;
}

}  // namespace

int Server::State::keys_answer(lws* wsi, std::string_view code) {
    char peer[64] = "";
    lws_get_peer_simple(wsi, peer, sizeof peer);
    {
        Locked lock(*this);
        if (!may_look_up(peer)) return answer_status(wsi, 429);  // too many attempts
    }
    std::optional<std::string> keys;
    if (net::valid_code(code)) keys = keys_of(std::string(code));
    if (!keys) {
        Locked lock(*this);
        failed_look_up(peer);
        return answer_status(wsi, HTTP_STATUS_NOT_FOUND);
    }
    return answer_text(wsi, *keys);
}

int Server::State::http(lws* wsi, const char* path) {
    // /CODE.keys: the game's key script, running or finished.
    if (std::string_view asked = path; asked.starts_with("/") && asked.ends_with(".keys"))
        return keys_answer(wsi, asked.substr(1, asked.size() - 6));
    auto file = page_file(options.page_folder, path);
    if (!file) {
        if (lws_return_http_status(wsi, HTTP_STATUS_NOT_FOUND, nullptr)) return -1;
        return lws_http_transaction_completed(wsi) ? -1 : 0;
    }
    int served = lws_serve_http_file(wsi, file->path.c_str(), file->mime_type.c_str(), nullptr, 0);
    if (served < 0 || (served > 0 && lws_http_transaction_completed(wsi))) return -1;
    return 0;
}

}  // namespace server

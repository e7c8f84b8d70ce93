// What goes out to a connection, from whichever thread: straight into its socket on its own
// thread, else through that thread's inbox, written there in one go after each wake-up.
#include "server_state.h"

#include <cstring>

namespace server {

bool Server::State::holds_for(const Service& owner) {
    return Service::current && Service::current != &owner && Service::current->holding;
}

void Server::State::release_held(Service& service) {
    // Each thread's in one go, in the order they were sent.
    std::vector<std::pair<Service*, Service::Delivery>> held;
    held.swap(service.held);
    for (std::size_t first = 0; first < held.size(); ++first) {
        Service* owner = held[first].first;
        if (!owner) continue;
        bool was_idle;
        {
            std::lock_guard lock(owner->inbox_mutex);
            was_idle = owner->idle();
            for (std::size_t n = first; n < held.size(); ++n) {
                if (held[n].first != owner) continue;
                owner->inbox.push_back(std::move(held[n].second));
                held[n].first = nullptr;
            }
        }
        if (was_idle) wake_soon(*owner);
    }
}

void Server::State::send(Connection& connection, Message message) {
    Service& owner = *connection.service;
    if (holds_for(owner)) {
        Service::current->held.push_back({&owner, {connection.id, std::move(message), {}, {}}});
        return;
    }
    bool was_idle;
    {
        std::lock_guard lock(owner.inbox_mutex);
        if (Service::current == &owner && owner.inbox.empty()) {
            was_idle = false;
        } else {
            was_idle = owner.idle();
            owner.inbox.push_back({connection.id, std::move(message), {}, {}});
            message = nullptr;
        }
    }
    if (message) return send_here(connection, std::move(message));
    if (was_idle) wake_soon(owner);
}

void Server::State::send(Connection& connection, std::string text) {
    send(connection, std::make_shared<const std::string>(std::move(text)));
}

void Server::State::close(Connection& connection, net::CloseCode code, std::string reason) {
    Service& owner = *connection.service;
    if (holds_for(owner)) {
        // After the frames held before it.
        Service::current->held.push_back({&owner, {connection.id, nullptr, code, std::move(reason)}});
        return;
    }
    bool here = false, was_idle = false;
    if (Service::current == &owner) connection.closing = true;
    {
        std::lock_guard lock(owner.inbox_mutex);
        if (Service::current == &owner && owner.inbox.empty()) {
            here = true;
        } else {
            was_idle = owner.idle();
            owner.inbox.push_back({connection.id, nullptr, code, std::move(reason)});
        }
    }
    if (here) return close_here(connection, code, std::move(reason));
    if (was_idle) wake_soon(owner);
}

void Server::State::ping(Connection& connection) {
    Service& owner = *connection.service;
    bool here = false, was_idle = false;
    {
        std::lock_guard lock(owner.inbox_mutex);
        if (Service::current == &owner) {
            here = true;
        } else {
            was_idle = owner.idle();
            owner.inbox.push_back({connection.id, nullptr, {}, {}, true});
        }
    }
    if (here) {
        connection.ping_wanted = true;
        lws_callback_on_writable(connection.wsi);
    } else if (was_idle) {
        wake_soon(owner);
    }
}

void Server::State::send_here(Connection& connection, Message message) {
    if (connection.close) return;
    connection.backlog += message->size();
    connection.outgoing.push_back(std::move(message));
    if (connection.backlog > options.max_backlog_bytes) {
        // What it has not read will never be read. Its socket takes nothing more, so no
        // turn to write comes: the reason goes with the close, which happens now.
        connection.outgoing.clear();
        connection.backlog = 0;
        connection.close.emplace(net::CloseCode::slow_reader, "slow reader");
        connection.closing = true;
        static const char kReason[] = "slow reader";
        lws_close_reason(connection.wsi, static_cast<lws_close_status>(net::CloseCode::slow_reader),
                         reinterpret_cast<unsigned char*>(const_cast<char*>(kReason)), sizeof kReason - 1);
        lws_set_timeout(connection.wsi, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_ASYNC);
        return;
    }
    Service& service = *connection.service;
    if (service.batching) {
        if (!connection.dirty) service.dirty.push_back(&connection);
        connection.dirty = true;
    } else {
        lws_callback_on_writable(connection.wsi);
    }
}

void Server::State::close_here(Connection& connection, net::CloseCode code, std::string reason) {
    if (connection.close) return;
    connection.closing = true;
    connection.close.emplace(code, std::move(reason));
    lws_callback_on_writable(connection.wsi);
}

void Server::State::flush_dirty(Service& service) {
    for (Connection* connection : service.dirty) {
        connection->dirty = false;
        // A closing connection has already arranged its own end, so it is passed over here.
        if (connection->close || connection->outgoing.empty()) continue;
        if (lws_send_pipe_choked(connection->wsi)) {
            lws_callback_on_writable(connection->wsi);
            continue;
        }
        if (write_queued(service, *connection, connection->wsi) < 0) {
            // The library could not take it: the connection is gone; it closes itself.
            close_here(*connection, net::CloseCode::going_away, "write failed");
        }
    }
    service.dirty.clear();
}

void Server::State::drain(Service& service) {
    std::vector<Service::Delivery> inbox;
    std::vector<Service::EndedGame> ended;
    {
        std::lock_guard lock(service.inbox_mutex);
        inbox.swap(service.inbox);
        ended.swap(service.rooms_ended);
        service.runnable_here.insert(service.runnable_here.end(), service.runnable.begin(), service.runnable.end());
        service.runnable.clear();
    }
    service.batching = true;
    for (Service::Delivery& delivery : inbox) {
        auto found = service.connections.find(delivery.connection);
        if (found == service.connections.end()) continue;  // closed meanwhile
        Connection& connection = *found->second;
        if (delivery.message) {
            send_here(connection, std::move(delivery.message));
        } else if (delivery.ping) {
            connection.ping_wanted = true;
            lws_callback_on_writable(connection.wsi);
        } else {
            close_here(connection, delivery.code, std::move(delivery.reason));
        }
    }
    service.batching = false;
    flush_dirty(service);
    run_rooms(service);
    for (const Service::EndedGame& game : ended) end_room(game.code, game.entry);
}

// Callers make sure something is queued. A negative result means the connection can no longer be
// used.
int Server::State::write_queued(Service& service, Connection& connection, lws* wsi) {
        std::vector<unsigned char>& scratch = service.scratch;
        // Whatever waits goes out as one message: on loopback and under load a write
        // costs more than the bytes in it.
        scratch.resize(LWS_PRE);
        std::size_t length = 0;
        // The first message always goes, however big, or it would block the queue forever. With a
        // limit of 100, texts of 60 and 30 go together and a following 20 waits for the next turn.
        while (!connection.outgoing.empty() && (length == 0 || length + connection.outgoing.front()->size() <= kMaxWrite)) {
            const std::string& text = *connection.outgoing.front();
            scratch.insert(scratch.end(), text.begin(), text.end());
            length += text.size();
            connection.backlog -= text.size();
            connection.outgoing.pop_front();
        }
        int written = lws_write(wsi, scratch.data() + LWS_PRE, length, LWS_WRITE_TEXT);
        if (written < static_cast<int>(length)) return -1;
        // One write per turn: what is left, or a pending close, asks for another.
        if (!connection.outgoing.empty() || connection.close) lws_callback_on_writable(wsi);
        return 0;
}

int Server::State::writeable(Connection& connection, lws* wsi) {
    if (connection.ping_wanted && !connection.close) {
        connection.ping_wanted = false;
        // With a payload: the library passes an empty pong on to nobody.
        std::vector<unsigned char>& scratch = connection.service->scratch;
        scratch.resize(LWS_PRE);
        scratch.push_back('?');
        if (lws_write(wsi, scratch.data() + LWS_PRE, 1, LWS_WRITE_PING) < 0) return -1;
        if (!connection.outgoing.empty()) lws_callback_on_writable(wsi);
        return 0;
    }
    if (!connection.outgoing.empty()) return write_queued(*connection.service, connection, wsi);
    if (connection.close) {
        const std::string& reason = connection.close->second;
        lws_close_reason(wsi, static_cast<lws_close_status>(connection.close->first),
                         reinterpret_cast<unsigned char*>(const_cast<char*>(reason.data())), reason.size());
        return -1;
    }
    return 0;
}

}  // namespace server

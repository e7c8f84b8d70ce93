#include "server.h"

#include <ev.h>
#include <libwebsockets.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <mutex>
#include <iostream>
#include <thread>

#include "futex_table.h"
#include "library_log.h"
#include "server_state.h"
#include "shared_port.h"

namespace server {

namespace {

int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t length);

const lws_protocols kProtocols[] = {
    {"http", callback, 0, 0, 0, nullptr, 0},
    {net::kSubprotocol, callback, sizeof(Connection*), net::kMaxClientMessage, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

// No pings or hang-ups by the library: it keeps each connection's validity timer on a sorted
// list, moved on every message it receives, a walk of the thread's connections each time.
// The server pings a quiet connection itself, on its deadline heap (Timer::Kind::quiet).
const lws_retry_bo_t kNoValidityTimers = {nullptr, 0, 0, 0, 0, 0};

// Clients that name no subprotocol get the room protocol rather than the HTTP one.
const lws_protocol_vhost_options kDefaultProtocol = {nullptr, nullptr, "default", ""};
const lws_protocol_vhost_options kProtocolOptions = {nullptr, &kDefaultProtocol, net::kSubprotocol, ""};

// Takes what waits on the service's listening socket, a bounded number at a time so the
// loop's other work goes on under a flood of connections.
void accept_waiting(struct ev_loop*, ev_io* watcher, int) {
    auto& service = *static_cast<Service*>(watcher->data);
    for (int n = 0; n < 64; ++n) {
        int fd = accept4(service.listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The socket stays readable while connections wait: asking again at once
                // would spin. They wait in the kernel's queue until a descriptor is free.
                ev_io_stop(service.loop, &service.listening);
                ev_timer_set(&service.listen_again, 0.1, 0.);
                ev_timer_start(service.loop, &service.listen_again);
            }
            return;
        }
        service.state->place_socket(service, fd);
    }
}

void stop_listening(Service& service) {
    ev_io_stop(service.loop, &service.listening);
    ev_timer_stop(service.loop, &service.listen_again);
    ::close(service.listen_fd);
    service.listen_fd = -1;
}

void listen_again(struct ev_loop* loop, ev_timer* timer, int) {
    auto& service = *static_cast<Service*>(timer->data);
    ev_io_start(loop, &service.listening);
}

}  // namespace

void Server::State::place_socket(Service& accepting, int fd) {
    std::string code = requested_room(fd);
    Service* home = code.empty() ? nullptr : home_of(code);
    if (!home || home == &accepting) {
        if (!lws_adopt_socket_vhost(accepting.vhost, fd)) ::close(fd);
        return;
    }
    bool was_idle;
    {
        std::lock_guard lock(home->inbox_mutex);
        was_idle = home->idle();
        home->sockets.push_back(fd);
    }
    if (was_idle) wake(*home);
}

void RoomEntry::room_output(Room&) { state->room_output(*this); }
void RoomEntry::room_ended(Room&) { state->room_ended(*this); }

namespace {

int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t length) {
    auto* service = static_cast<Service*>(lws_context_user(lws_get_context(wsi)));
    Server::State* state = service->state;
    auto** slot = static_cast<Connection**>(user);
    switch (reason) {
        case LWS_CALLBACK_HTTP:
            return state->http(wsi, static_cast<const char*>(in));
        case LWS_CALLBACK_HTTP_FILE_COMPLETION:
            return -1;  // one answer a connection (State::http)
        case LWS_CALLBACK_PROTOCOL_INIT:
            if (lws_get_protocol(wsi) && std::string_view(lws_get_protocol(wsi)->name) == net::kSubprotocol) {
                service->protocols_ready = true;
                if (service->listen_fd >= 0 && !ev_is_active(&service->listening) && !ev_is_active(&service->listen_again))
                    ev_io_start(service->loop, &service->listening);
            }
            break;
        case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
            state->drain(*service);
            if (state->stopping && service->loop) ev_break(service->loop, EVBREAK_ALL);
            return 0;
        case LWS_CALLBACK_ESTABLISHED: {
            if (!slot) return -1;  // no room for the connection's pointer: nothing to serve it with
            auto* connection = new Connection;
            connection->id = state->next_connection++;
            connection->service = service;
            connection->wsi = wsi;
            connection->opened_ms = now_ms();
            connection->tokens_at_ms = connection->opened_ms;
            connection->peer = state->client_address(wsi);
            connection->host_header = header(wsi, WSI_TOKEN_HOST);
            connection->forwarded = state->forwarded_origin(wsi);
            if (std::string uri = header(wsi, WSI_TOKEN_GET_URI); uri.starts_with(net::kSocketPath + std::string("/")))
                connection->url_code = uri.substr(std::strlen(net::kSocketPath) + 1);
            *slot = connection;
            service->connections.emplace(connection->id, connection);
            state->schedule(*service, Timer{Timer::Kind::hello, connection->id, {}},
                            connection->opened_ms + state->options.hello_timeout_s * 1000ull);
            connection->heard_ms = connection->opened_ms;
            state->schedule(*service, Timer{Timer::Kind::quiet, connection->id, {}},
                            connection->heard_ms + 2000ull * state->options.ping_timeout_s);
            // What the kernel holds for a client that does not read stays small, so such a
            // client is found out (and memory per connection stays bounded) soon.
            int send_buffer = 16 * 1024, no_delay = 1;
            setsockopt(lws_get_socket_fd(wsi), SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer);
            // A frame goes out when it is made, not when the last one is acknowledged.
            setsockopt(lws_get_socket_fd(wsi), IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof no_delay);
            if (!state->origin_allowed(wsi)) {
                state->close(*connection, net::CloseCode::origin, "origin not allowed");
            } else if (state->stopping) {
                auto [code, why] = state->stop_close();
                state->close(*connection, code, why);
            }
            return 0;
        }
        case LWS_CALLBACK_RECEIVE:
            if (slot && *slot) {
                (*slot)->heard_ms = now_ms();
                state->receive(**slot, wsi, in, length);
            }
            return 0;
        case LWS_CALLBACK_RECEIVE_PONG:
            if (slot && *slot) {
                (*slot)->heard_ms = now_ms();
                state->answered(**slot);
            }
            return 0;
        case LWS_CALLBACK_SERVER_WRITEABLE:
            if (slot && *slot) return state->writeable(**slot, wsi);
            return 0;
        case LWS_CALLBACK_CLOSED:
            if (slot && *slot) {
                Connection* connection = *slot;
                state->leave(*connection);
                state->cancel(*service, Timer{Timer::Kind::hello, connection->id, {}});
                state->cancel(*service, Timer{Timer::Kind::quiet, connection->id, {}});
                service->connections.erase(connection->id);
                delete connection;
                *slot = nullptr;
            }
            return 0;
        default:
            break;
    }
    return lws_callback_http_dummy(wsi, reason, user, in, length);
}

unsigned service_count(unsigned asked) {
    if (asked) return asked;
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// Makes `service`'s context listening on `port` (0: any), on libev's loop where its plugin
// is there. False when the address cannot be had.
bool open_service(Service& service, const ServerOptions& options, int port, bool shared) {
    lws_context_creation_info info{};
    info.port = shared ? CONTEXT_PORT_NO_LISTEN_SERVER : port;
    info.iface = options.address.c_str();
    info.protocols = kProtocols;
    info.pvo = &kProtocolOptions;
    info.user = &service;
    info.options = LWS_SERVER_OPTION_VALIDATE_UTF8;
    if (options.certificate) {
        info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;  // without it a context serves no TLS
        info.ssl_cert_filepath = options.certificate->c_str();
        info.ssl_private_key_filepath = options.private_key->c_str();
    }
    info.timeout_secs = 10;
    info.retry_and_idle_policy = &kNoValidityTimers;
    service.loop = ev_loop_new(EVFLAG_AUTO);
    if (service.loop) {
        lws_context_creation_info with_loop = info;
        with_loop.options |= LWS_SERVER_OPTION_LIBEV;
        with_loop.foreign_loops = reinterpret_cast<void**>(&service.loop);
        service.context = lws_create_context(&with_loop);
    }
    if (shared) {
        // Shared listening needs the loop to watch the socket on.
        if (!service.context) return false;
        service.vhost = lws_get_vhost_by_name(service.context, "default");
        service.listen_fd = shared_listener(options.address, port);
        if (!service.vhost || service.listen_fd < 0) return false;
        ev_io_init(&service.listening, accept_waiting, service.listen_fd, EV_READ);
        service.listening.data = &service;
        ev_timer_init(&service.listen_again, listen_again, 0.1, 0.);
        service.listen_again.data = &service;
        if (service.protocols_ready) ev_io_start(service.loop, &service.listening);
        return true;
    }
    if (!service.context && service.loop) {
        // No plugin: lws's own poll() loop serves, only slower with many connections.
        ev_loop_destroy(service.loop);
        service.loop = nullptr;
        service.context = lws_create_context(&info);
    }
    return service.context != nullptr;
}

// Runs the service's loop until the server stops.
void run_loop(Service& service, const std::atomic<bool>& stopping) {
    if (service.loop) {
        if (!stopping) ev_run(service.loop, 0);
    } else {
        while (!stopping) lws_service(service.context, 0);
    }
}

// After every room is closed: tells the service's connections, and lets the closing words
// go out, for at most a second.
void finish(Service& service) {
    Server::State& state = *service.state;
    state.drain(service);
    auto [code, why] = state.stop_close();
    for (auto& [id, connection] : service.connections) state.close_here(*connection, code, why);
    auto until = Clock::now() + std::chrono::seconds(1);
    while (!service.connections.empty() && Clock::now() < until) {
        state.drain(service);
        if (service.loop)
            ev_run(service.loop, EVRUN_ONCE | EVRUN_NOWAIT), std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else
            lws_service(service.context, 0);
    }
}

}  // namespace

Server::Server(ServerOptions options) : state_(std::make_unique<State>(std::move(options))) {}

Server::~Server() {
    if (!state_->services.empty() && state_->services.front()->context) state_->stop_all_rooms();
    state_->reaper.wait_until_done();  // no room's thread may outlive the contexts it wakes
    // Destroying a context closes what it still holds, and each close comes back through
    // the callback (LWS_CALLBACK_CLOSED and the rest), which may send or close through
    // State::send and close: those write on the spot only on the connection's own thread,
    // which they tell by Service::current. So for the length of each destruction this
    // thread stands in as that service's own, its loop no longer running anywhere else.
    for (auto& service : state_->services) {
        Service::current = service.get();
        if (service->listen_fd >= 0) stop_listening(*service);
        for (int fd : service->sockets) ::close(fd);  // handed over after its loop's last turn
        if (service->context) lws_context_destroy(service->context);
        if (service->loop) ev_loop_destroy(service->loop);
    }
    Service::current = nullptr;
}

bool Server::open(std::string& error) {
    route_library_log();
    // Each context that fails tells why in lines of its own (twice and more, with the
    // attempt without a loop): gathered, and the cause said once in the error.
    LibraryLines library_lines;
    use_system_wide_futex_table();
    const ServerOptions& options = state_->options;
    if (!options.public_url.empty()) {
        PublicAddress address;
        if (!parse_public_url(options.public_url, address, error)) return false;
        state_->public_address = address;
    }
    unsigned count = service_count(options.service_threads);
    std::string cannot = "cannot listen on " + options.address + ":" + std::to_string(options.port);
    auto fail = [&](std::string why) {
        for (auto& service : state_->services) {
            if (service->listen_fd >= 0) stop_listening(*service);
            if (service->context) lws_context_destroy(service->context);
            if (service->loop) ev_loop_destroy(service->loop);
        }
        state_->services.clear();
        error = std::move(why);
        return false;
    };
    // Shared listening sockets would join another server's quietly: ask first.
    if (count > 1 && options.port != 0 && !port_free(options.address, options.port))
        return fail(cannot + " (taken)");
    int port = options.port;
    for (unsigned n = 0; n < count; ++n) {
        auto service = std::make_unique<Service>();
        service->state = state_.get();
        service->index = static_cast<int>(n);
        service->tick.service = service.get();
        bool opened = open_service(*service, options, port, count > 1);
        Service& made = *service;
        state_->services.push_back(std::move(service));
        if (!opened && n == 0 && count > 1 && !made.context) {
            // No libev plugin (lws's own loop cannot watch a socket of ours): one service
            // listens by itself. A real failure comes again there and is said.
            fail("");
            count = 1;
            n = static_cast<unsigned>(-1);
            continue;
        }
        if (!opened) {
            std::string why = library_lines.first();
            if (options.certificate && why.find("cert") != std::string::npos)
                return fail(cannot + ": the certificate cannot be used (" + why + ")");
            if (options.private_key && why.find("key") != std::string::npos)
                return fail(cannot + ": the private key cannot be used (" + why + ")");
            return fail(cannot + " (taken, not an address of this machine, or a certificate that cannot be read)");
        }
        if (n == 0) {
            if (made.listen_fd >= 0) {
                port = bound_port(made.listen_fd);
            } else {
                lws_vhost* vhost = lws_get_vhost_by_name(made.context, "default");
                port = vhost ? lws_get_vhost_listen_port(vhost) : options.port;
            }
            if (port <= 0) return fail(cannot);
        }
    }
    state_->port = port;
    state_->own_names = OwnNames(options.address);
    if (options.rooms_as == RoomsAs::coroutines) {
        bool loops = std::all_of(state_->services.begin(), state_->services.end(),
                                 [](const auto& service) { return service->loop != nullptr; });
        if (loops) {
            for (auto& service : state_->services) state_->serve_room_coroutines(*service);
        } else {
            // lws's own loop runs no watcher of ours.
            std::cerr << "tapatan: rooms run as threads: coroutines need libev's loop" << std::endl;
            state_->options.rooms_as = RoomsAs::threads;
        }
    }
    for (auto& service : state_->services)
        lws_sul_schedule(service->context, 0, &service->tick.sul, &State::tick_callback, LWS_US_PER_SEC / 4);
    return true;
}

int Server::port() const { return state_->port; }

void Server::keep_rooms_in(std::shared_ptr<JournalStore> journal) {
    state_->journal = std::move(journal);
    state_->journal->when_taken([state = state_.get()](const std::string& code) { state->give_up_room(code); });
    if (auto next = state_->journal->turn())
        state_->schedule(*state_->services.front(), Timer{Timer::Kind::store, 0, {}}, now_ms() + *next);
    state_->resume_rooms();
}

std::uint64_t Server::dropped_events() const { return state_->events ? state_->events->dropped() : 0; }

bool Server::event_reader_gone() const { return state_->events && state_->events->reader_gone(); }

std::optional<HostedRoom> Server::host_room(int computer_seat) { return state_->host_room(computer_seat); }

void Server::run() {
    State& state = *state_;
    for (std::size_t n = 1; n < state.services.size(); ++n) {
        Service& service = *state.services[n];
        service.thread = std::thread([&state, &service] {
            Service::current = &service;
            run_loop(service, state.stopping);
            auto rooms_stopped = [&state] {
                std::lock_guard lock(state.rooms_stopped_mutex);
                return state.rooms_stopped;
            };
            if (state.options.rooms_as == RoomsAs::coroutines) {
                // The rooms homed here end here: their stops come after the loop.
                state.run_rooms_until({&service}, rooms_stopped);
            } else {
                std::unique_lock lock(state.rooms_stopped_mutex);
                state.rooms_stopped_changed.wait(lock, [&] { return state.rooms_stopped; });
            }
            finish(service);
        });
    }
    Service& first = *state.services.front();
    Service::current = &first;
    run_loop(first, state.stopping);
    state.stop_all_rooms();
    {
        std::lock_guard lock(state.rooms_stopped_mutex);
        state.rooms_stopped = true;
    }
    state.rooms_stopped_changed.notify_all();
    finish(first);
    for (auto& service : state.services)
        if (service->thread.joinable()) service->thread.join();
    Service::current = nullptr;
}

void Server::stop(StopReason reason) {
    if (reason == StopReason::host_left) state_->host_left = true;
    state_->stop_serving();
}

std::optional<std::string> Server::keys_of(const std::string& code, int game) {
    return state_->keys_of(code, game);
}

}  // namespace server

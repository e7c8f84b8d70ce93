#include "network.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>

#include "far_machine.h"
#include "fd_output.h"
#include "journal_folder.h"
#include "journal_redis.h"
#include "page_files.h"
#include "quoted.h"
#include "room_codes.h"
#include "room_client.h"
#include "room_keys.h"
#include "server.h"
#include "speakers.h"
#include "strategy.h"
#include "terminal_host.h"
#include "window_launch.h"

namespace app {

namespace {

server::Server* g_serving = nullptr;

void stop_serving(int) {
    if (g_serving) g_serving->stop();
}

// A server holds a descriptor per connection: take all the system allows.
void raise_open_file_limit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

server::ServerOptions server_options(const Options& options, const std::string& address, int port, const char* argv0) {
    const NetworkOptions& n = options.network;
    server::ServerOptions s;
    s.address = address;
    s.port = port;
    s.origins = n.origins;
    s.page_folder = n.page ? *n.page : server::default_page_folder("/proc/self/exe");
    (void)argv0;
    s.certificate = n.certificate;
    s.private_key = n.private_key;
    if (n.room_timeout_s) s.room_timeout_s = *n.room_timeout_s;
    if (n.max_backlog_kb) s.max_backlog_bytes = std::size_t{*n.max_backlog_kb} * 1024;
    if (n.service_threads) s.service_threads = *n.service_threads;
    if (n.node) s.code_prefix = server::code_prefix_of(*n.node);
    if (options.level) s.computer_level = *players::level_named(*options.level);
    s.computer_seed = options.seed;
    return s;
}

void write_event(std::string_view line) {
    std::string text(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

bool g_title_saved = false;

void write_to_terminal(const std::string& bytes) {
    ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    (void)written;
}

// Sets the terminal's title: where a terminal has no spare row, the room's words go there.
// The title it had is saved first (xterm's title stack) and given back at the end.
void set_terminal_title(const std::string& text) {
    if (!g_title_saved) write_to_terminal("\033[22;0t");
    g_title_saved = true;
    write_to_terminal("\033]0;tapatan: " + text + "\007");
}

void restore_terminal_title() {
    if (g_title_saved) write_to_terminal("\033[23;0t");
    g_title_saved = false;
}

// The room's keys from the server's copy, for --record.
using RoomKeys = std::function<std::optional<std::string>(const std::string& code, std::string& error)>;

// --record in a room: the game as the room played it, both seats' keys. False, said, when
// it cannot be written.
bool write_room_keys(const std::string& path, const std::string& code, const RoomKeys& keys) {
    std::string error;
    auto script = keys(code, error);
    if (!script) {
        std::cerr << "tapatan: --record: " << error << "\n";
        return false;
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int failure = fd < 0 ? errno : output::write_all(fd, *script);
    if (fd >= 0 && ::close(fd) != 0 && !failure) failure = errno;
    if (failure) {
        std::cerr << "tapatan: cannot write recording " << text::file_name(path) << ": " << std::strerror(failure) << "\n";
        return false;
    }
    return true;
}

int play_in_room(const Options& options, const client::RoomAddress& address, const net::Hello& hello,
                 bool print_code, const RoomKeys& keys) {
    auto connection = std::make_unique<client::RoomClient>();
    std::string error;
    if (!connection->connect(address, hello, 5000, error)) {
        std::cerr << "tapatan: " << error << "\n";
        return 1;
    }
    net::ClientView view;
    // The welcome comes first; what else came with it the front end shows once it starts.
    std::vector<std::string> early = connection->take_messages();
    for (const std::string& message : early) net::apply_server_message(message, view);
    if (print_code && view.seat) {
        std::cout << "room " << view.code << ": a friend joins at " << view.link_url << " or with tapatan --join "
                  << view.link_join << "\n";
    }
    if (view.seat)
        std::cerr << "tapatan: you play " << view.seat << "; if the connection drops, rejoin with --join "
                  << view.link_join << " --rejoin " << view.seat << ":" << view.secret << "\n";
    std::cout.flush();

    std::optional<client::FarMachine> far;
    bool in_window = options.window;
    auto seating = [&](pc::Host& front_end) -> pc::Host& {
        return far.emplace(front_end, std::move(connection), address, view,
                           in_window ? std::function<void(const std::string&)>{} : set_terminal_title);
    };
    int status;
    if (in_window) {
        window::WindowOptions window_options{.scale = options.window_scale, .smooth = options.smooth};
        auto speaker = open_speaker(FrontEnd::window, options.mute);
        std::string no_window;
        status = window::run_in_window(&client::FarMachine::program, window_options, *speaker, {}, seating, no_window);
        if (status == window::kNoWindow) {
            std::cerr << "tapatan: " << no_window << "\n";
            return 2;
        }
    } else {
        auto colours = options.colours == "terminal" ? terminal::ColourOption::terminal : terminal::ColourOption::pc;
        auto speaker = open_speaker(FrontEnd::terminal, options.mute);
        status = terminal::run_in_terminal(&client::FarMachine::program, *speaker, !options.mute, {}, seating, colours);
        restore_terminal_title();
    }
    // However the front end ended (Ctrl+C is the terminal's interrupt), the room hears it.
    if (far)
        far->leave();
    else if (connection)
        connection->leave();
    // The recording is the room's, however this client's part in it ended.
    if (options.record && !view.code.empty() && !write_room_keys(*options.record, view.code, keys) && status == 0)
        status = 1;
    if (far && far->failed()) {
        std::cerr << "tapatan: " << far->ending() << "\n";
        if (view.seat)
            std::cerr << "tapatan: rejoin with --join " << view.link_join << " --rejoin " << view.seat << ":"
                      << view.secret << "\n";
        return 1;
    }
    return status;
}

std::optional<net::Hello> hello_for(const Options& options, const client::RoomAddress& address, std::string& error) {
    net::Hello hello;
    hello.hints = options.hints;
    if (address.room.empty()) {
        if (options.network.rejoin) {
            error = "--rejoin needs the room: --join HOST:PORT/ROOM";
            return std::nullopt;
        }
        hello.kind = net::Hello::Kind::create;
        if (options.computer) hello.computer_seat = *options.computer;
        return hello;
    }
    if (options.computer) {
        error = "--computer opens a room of its own: --join HOST:PORT without a room";
        return std::nullopt;
    }
    hello.code = address.room;
    if (!options.network.rejoin) {
        hello.kind = net::Hello::Kind::join;
        return hello;
    }
    const std::string& rejoin = *options.network.rejoin;
    if (rejoin.size() < 3 || (rejoin[0] != '1' && rejoin[0] != '2') || rejoin[1] != ':' ||
        !net::valid_secret(rejoin.substr(2))) {
        error = "--rejoin takes SEAT:SECRET as the server gave them (1:0123...)";
        return std::nullopt;
    }
    hello.kind = net::Hello::Kind::rejoin;
    hello.seat = rejoin[0] - '0';
    hello.secret = rejoin.substr(2);
    return hello;
}

// The journal's folder, if rooms are kept (--state; --serve's default, a folder per port).
// False, with the reason said, when it cannot be had.
bool open_journal(const Options& options, const server::Server& server, bool by_default,
                  std::unique_ptr<server::JournalStore>& journal) {
    const NetworkOptions& n = options.network;
    if (n.store) {
        std::string node = n.node.value_or(""), error;
        if (node.empty()) {
            char name[256] = {};
            ::gethostname(name, sizeof name - 1);
            node = std::string(name) + "-" + std::to_string(server.port());
        }
        journal = server::open_journal_redis(*n.store, node, n.keep_games_days.value_or(30), error);
        if (!journal) std::cerr << "tapatan: " << error << "\n";
        return journal != nullptr;
    }
    if (n.state == "none" || (!n.state && !by_default)) return true;
    std::string folder = n.state ? *n.state : server::default_state_folder(server.port()), error;
    // A full disk says so where the write is: the signal would end the server instead.
    std::signal(SIGXFSZ, SIG_IGN);
    journal = server::open_journal_folder(folder, n.keep_games_days.value_or(30), error);
    if (!journal) std::cerr << "tapatan: " << error << "\n";
    return journal != nullptr;
}

int serve(const Options& options, const char* argv0) {
    std::string address, error;
    int port = 0;
    split_listen_address(*options.network.serve, address, port, error);
    raise_open_file_limit();
    server::ServerOptions settings = server_options(options, address, port, argv0);
    settings.event_line = write_event;
    server::Server server(settings);
    if (!server.open(error)) {
        std::cerr << "tapatan: " << error << "\n";
        return 1;
    }
    std::unique_ptr<server::JournalStore> journal;
    if (!open_journal(options, server, true, journal)) return 2;
    g_serving = &server;
    std::signal(SIGINT, stop_serving);
    std::signal(SIGTERM, stop_serving);
    std::signal(SIGHUP, stop_serving);
    std::signal(SIGPIPE, SIG_IGN);
    std::cerr << "tapatan: serving on " << address << ":" << server.port() << ", "
              << (settings.page_folder.empty() ? "without the page (no folder found; --page DIR names one)"
                                               : "the page from " + settings.page_folder)
              << std::endl;
    // Damaged journals are said after the line above, which stays the first.
    if (journal) server.keep_rooms_in(std::move(journal));
    server.run();
    g_serving = nullptr;
    return 0;
}

int host(const Options& options, const char* argv0) {
    std::string address, error;
    int port = 0;
    split_listen_address(*options.network.host, address, port, error);
    server::ServerOptions settings = server_options(options, address, port, argv0);
    settings.one_room = true;
    server::Server server(settings);
    if (!server.open(error)) {
        std::cerr << "tapatan: " << error << "\n";
        return 1;
    }
    std::unique_ptr<server::JournalStore> journal;
    if (!open_journal(options, server, false, journal)) return 2;
    if (journal) server.keep_rooms_in(std::move(journal));
    std::signal(SIGPIPE, SIG_IGN);
    std::thread serving([&] { server.run(); });
    client::RoomAddress here{address == "0.0.0.0" || address == "::" ? "127.0.0.1" : address, server.port(), "", false};
    net::Hello hello;
    hello.hints = options.hints;
    if (options.computer) hello.computer_seat = *options.computer;
    int status = play_in_room(options, here, hello, true, [&server](const std::string& code, std::string& error) {
        auto script = server.keys_of(code);
        if (!script) error = "the room's keys are gone";
        return script;
    });
    server.stop();
    serving.join();
    return status;
}

}  // namespace

int run_network(const Options& options, const char* argv0) {
    if (options.network.serve) return serve(options, argv0);
    if (options.network.host) return host(options, argv0);
    std::string error;
    auto address = client::parse_room_address(*options.network.join, error);
    std::optional<net::Hello> hello;
    if (address) hello = hello_for(options, *address, error);
    if (!hello) {
        std::cerr << "tapatan: --join: " << error << "\nTry 'tapatan --help'.\n";
        return 2;
    }
    return play_in_room(options, *address, *hello, address->room.empty(),
                        [&](const std::string& code, std::string& error) { return client::fetch_room_keys(*address, code, error); });
}

}  // namespace app

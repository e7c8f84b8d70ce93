#include "network.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>

#include "far_machine.h"
#include "fd_output.h"
#include "hang_up_watch.h"
#include "journal_folder.h"
#include "network_module_loader.h"
#include "page_files.h"
#include "quoted.h"
#include "room_recording.h"
#include "room_keys.h"
#include "room_links.h"
#include "speakers.h"
#include "stop_on_signal.h"
#include "strategy.h"
#include "terminal_check.h"
#include "terminal_host.h"
#include "text_host.h"
#include "window_device.h"
#include "window_launch.h"

namespace app {

namespace {

// A server holds a descriptor per connection: take all the system allows.
void raise_open_file_limit() {
    rlimit limit{};
    // Raises the soft limit to the hard one, which needs no privilege. If that fails, the server
    // runs with the limit it had.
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
    if (n.away_limit_s) s.away_limit_s = *n.away_limit_s;
    s.keeps_games = n.keep_games_days.value_or(30) > 0;
    if (n.max_backlog_kb) s.max_backlog_bytes = std::size_t{*n.max_backlog_kb} * 1024;
    if (n.service_threads) s.service_threads = *n.service_threads;
    if (n.rooms_as) {
        s.rooms_as = *n.rooms_as == "threads" ? server::RoomsAs::threads : server::RoomsAs::coroutines;
    } else if (n.store) {
        // Each key a room journals in Redis waits for its round trip: a room's thread may, a
        // socket thread (a coroutine's home) would hold up every connection it serves.
        s.rooms_as = server::RoomsAs::threads;
    }
    if (n.node) s.code_prefix = *n.node;  // one to three of the codes' letters, as the option takes
    if (n.ping_timeout_s) s.ping_timeout_s = *n.ping_timeout_s;
    if (n.trusted_proxy) s.trusted_proxy = *n.trusted_proxy;
    if (n.public_url) s.public_url = *n.public_url;
    if (options.level) s.computer_level = *players::level_named(*options.level);
    s.computer_seed = options.seed;
    return s;
}

bool write_event(std::string_view line) {
    std::string text(line);
    text += '\n';
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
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
    write_to_terminal("\033]0;tapatan: " + net::escaped(text) + "\007");
}

void restore_terminal_title() {
    if (g_title_saved) write_to_terminal("\033[23;0t");
    g_title_saved = false;
}

// Game `game` of a room (0: its latest) from the server's copy, for --record.
using RoomKeys = std::function<std::optional<std::string>(const std::string& code, int game, std::string& error)>;

// Where --record FILE puts an earlier game N of the room: FILE with .N before its extension
// (match.keys: match.1.keys), or after a name without one.
std::string earlier_game_file(const std::string& path, int game) {
    auto name_at = path.rfind('/');
    name_at = name_at == std::string::npos ? 0 : name_at + 1;
    auto dot = path.rfind('.');
    if (dot == std::string::npos || dot <= name_at) return path + "." + std::to_string(game);
    return path.substr(0, dot) + "." + std::to_string(game) + path.substr(dot);
}

// --record in a room: each game this client was in, as the room played it, both seats' keys:
// the last in the file opened at the start, each earlier one beside it (earlier_game_file),
// every one a key script of its own that --script, --replay and --analyse take. False, said,
// when one cannot be written.
bool write_room_keys(RoomRecording& recording, const net::ClientView& view, const RoomKeys& keys) {
    // A client shown no game yet records the room's latest.
    const int first = view.first_game ? view.first_game : 0, last = view.first_game ? view.game : 0;
    bool all_written = true;
    std::string written;
    for (int game = first; game <= last; ++game) {
        const std::string file = game == last ? recording.path() : earlier_game_file(recording.path(), game);
        std::string error;
        auto script = keys(view.code, game, error);
        if (!script) {
            std::cerr << "tapatan: --record: " << error << "\n";
            all_written = false;
            continue;
        }
        std::unique_ptr<RoomRecording> earlier = game == last ? nullptr : RoomRecording::open(file, error);
        RoomRecording* into = game == last ? &recording : earlier.get();
        if (!into || !into->write(*script, error)) {
            std::cerr << "tapatan: " << error << "\n";
            all_written = false;
            continue;
        }
        written += (written.empty() ? "" : ", ") + ("game " + std::to_string(game) + " in " + text::file_name(file));
    }
    if (last > first && !written.empty()) std::cerr << "tapatan: --record: " << written << "\n";
    return all_written;
}

// Where each game the server said it keeps can be found again: its key script there.
void say_where_the_games_are(const net::ClientView& view, bool tls) {
    if (view.link_join.empty()) return;
    for (int game : view.kept)
        std::cerr << "tapatan: room " << view.code << ": game " << game << " can be found again at "
                  << net::game_keys_url(view, game, tls) << "\n";
}

// Takes in the room's messages until its seats line has come, for a moment at most.
void await_seats(client::RoomConnection& connection, net::ClientView& view) {
    for (int tries = 0; tries < 20; ++tries) {
        for (const std::string& message : connection.take_messages())
            if (net::apply_server_message(message, view).seats) return;
        connection.wait_for_message(100);
    }
}

// Who plays which side: this client's seat, and the computer's from the seats line.
players::Sides room_sides(const net::ClientView& view) {
    players::Sides sides;
    if (view.seat) sides.me = static_cast<players::Player>(view.seat);
    for (int seat = 1; seat <= 2; ++seat)
        if (view.seats[seat - 1] == net::SeatState::computer) sides.computer = static_cast<players::Player>(seat);
    sides.watching = view.welcomed && view.seat == 0;
    return sides;
}

// What the words know of the room: the sides as `view` has them now, which the seats swap
// with each game. `view` outlives the run.
textmode::TextWords text_words(const Options& options, const net::ClientView& view) {
    // A watcher's keys go nowhere: cell numbers would only say moves nobody makes.
    return {.sides = room_sides(view),
            .sides_now = [&view] { return room_sides(view); },
            .cell_moves = options.cell_moves && view.seat != 0,
            .hint_keys = true};
}

// How a run ends whose input ended or whose terminal hung up: a hang-up's status, as each
// front end's own end of input is.
constexpr int kInputEndedStatus = 128 + SIGHUP;

// Below 26 rows a terminal has no strip under the game for the friend's link, and the game's
// screen would cover the lines that say it at once: they stay until the room's opener (--host,
// or --join without a code) presses a key, which the game never sees. `left` when the key was
// Ctrl+C or Ctrl+D: the opener leaves; `input_ended` when the terminal went away meanwhile
// (a hang-up, or its input at its end), which leaves as the front end's own end of input
// does. The wait ends by itself when the connection does: the front end then says why.
enum class LinkRead { key, left, input_ended };
LinkRead key_after_reading_the_link(const std::string& code, const client::RoomConnection& connection) {
    constexpr int kRowsWithAStrip = 26;  // the game's 25 and the strip's first
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_row >= kRowsWithAStrip)
        return LinkRead::key;
    std::cout << "room " << code << ": press a key to start (at " << kRowsWithAStrip
              << " rows or more the link stays below the game)" << std::endl;
    termios cooked{};
    if (tcgetattr(STDIN_FILENO, &cooked) != 0) return LinkRead::key;
    HangUpWatch hang_up;  // the wait may be long: a terminal closed meanwhile is the person gone
    termios raw = cooked;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = 0;
    while (!connection.ended() && !hang_up.hung_up()) {
        ready = ::poll(&input, 1, 100);
        if (ready > 0 || (ready < 0 && errno != EINTR)) break;
        ready = 0;
    }
    char key = 0;
    ssize_t got = ready > 0 ? read(STDIN_FILENO, &key, 1) : -1;
    // A read of nothing, or an error (EIO once the terminal is gone), is input at its end.
    bool input_ended = hang_up.hung_up() || (ready > 0 && (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)));
    // The rest of a key that sends several bytes (an arrow's escape sequence) goes with it.
    tcflush(STDIN_FILENO, TCIFLUSH);
    tcsetattr(STDIN_FILENO, TCSANOW, &cooked);
    if (input_ended) return LinkRead::input_ended;
    if (ready <= 0) return LinkRead::key;  // the connection ended, or poll failed: on to the front end
    return got == 1 && key != 0x03 && key != 0x04 ? LinkRead::key : LinkRead::left;
}

// A room's window keeps a row for its strip from the start: the strip always has words (its
// notice), and the picture keeps its whole scale.
window::WindowOptions room_window_options(const Options& options) {
    return {.scale = options.window_scale, .smooth = options.smooth, .strip = true};
}

// `recording`: the file --record opened for the room's keys, or none. `window`: the window
// the game shows in, opened already (front_end_can_run), or none.
// `hosting`: this process serves the room (--host), which ends when its person leaves.
int play_in_room(const Options& options, const client::RoomAddress& address, const net::Hello& hello,
                 bool print_code, const RoomKeys& keys, RoomRecording* recording, std::unique_ptr<window::WindowDevice> window,
                 bool hosting = false) {
    std::string error;
    auto connection = network::make_connection(error);
    if (!connection || !connection->connect(address, hello, 5000, error)) {
        std::cerr << "tapatan: " << error << "\n";
        return 1;
    }
    net::ClientView view;
    // The welcome comes first; what else came with it the front end shows once it starts.
    bool seats_known = false;
    for (const std::string& message : connection->take_messages()) {
        net::ServerUpdate update = net::apply_server_message(message, view);
        if (!update.error.empty()) {
            connection->leave();
            std::cerr << "tapatan: " << client::cannot_read(update.error) << "\n";
            return 1;
        }
        seats_known |= update.seats;
    }
    // The link's fields are plain text (the protocol refuses any other); the rejoin line
    // names this client's own way to the room, which works for it whatever the server says.
    if (print_code && view.seat) {
        // With the computer in the other seat, a friend can only watch.
        if (options.computer)
            std::cout << "room " << view.code << ": the computer plays " << *options.computer
                      << "; a friend can watch " << net::ways_in(view, address.tls) << "\n";
        else
            std::cout << "room " << view.code << ": a friend joins " << net::ways_in(view, address.tls) << "\n";
        if (net::only_this_machine(view.link_join)) std::cout << "room " << view.code << ": " << net::kOnlyThisMachine << "\n";
    }
    client::RoomAddress rejoin_address = address;
    rejoin_address.room = view.code;
    // Read when said: after a game played again the person holds the other seat.
    auto rejoin_line = [&] {
        return "--join " + client::join_argument(rejoin_address) + " --rejoin " + std::to_string(view.seat) + ":" + view.secret;
    };
    // A host's room lives in this process: no other process can take its seat back.
    if (view.seat && hosting) std::cerr << "tapatan: you play " << view.seat << "\n";
    else if (view.seat) std::cerr << "tapatan: you play " << view.seat << "; if the connection drops, rejoin with " << rejoin_line() << "\n";
    std::cout.flush();
    // How a person who left says it, on standard error: the terminal may be gone, not the
    // file it goes to.
    auto say_left = [&](bool input_ended) {
        std::cerr << "tapatan: room " << view.code << ": " << (input_ended ? "your input has ended: " : "")
                  << (hosting ? "you left, which ends the room you host" : "you left") << "\n";
    };
    // Whoever opened the room (--host, or --join without a code) has a link to pass on.
    if (print_code && !options.computer && !options.text && !window) {
        LinkRead read = key_after_reading_the_link(view.code, *connection);
        if (read != LinkRead::key) {
            connection->leave();
            say_left(read == LinkRead::input_ended);
            if (!hosting && view.seat) std::cerr << "tapatan: rejoin with " << rejoin_line() << "\n";
            // A terminal gone ends as a hang-up does, in the game too; Ctrl+C as an interrupt.
            return read == LinkRead::input_ended ? kInputEndedStatus : 130;
        }
    }
    // The words name the computer's moves as the computer's: the seats line after the
    // welcome says whether it plays here.
    if (options.text && !seats_known) await_seats(*connection, view);

    std::optional<client::FarMachine> far;
    bool in_window = window != nullptr;
    // Lines of words take no terminal title: it would write control sequences among them.
    bool titled = !in_window && !options.text;
    auto seating = [&](pc::Host& front_end) -> pc::Host& {
        client::FarMachine& machine = far.emplace(front_end, std::move(connection), address, hello, view,
                                                  titled ? set_terminal_title : std::function<void(const std::string&)>{});
        if (options.text) machine.tell_in_words();
        return machine;
    };
    int status;
    if (options.text) {
        auto speaker = open_speaker(FrontEnd::text, options.mute);
        status = textmode::run_in_text(&client::FarMachine::program, *speaker, !options.mute, {}, seating,
                                       text_words(options, view));
    } else if (in_window) {
        auto speaker = open_speaker(FrontEnd::window, options.mute);
        status = window::run_in_window(std::move(window), &client::FarMachine::program, *speaker, {}, seating);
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
    if (recording && !view.code.empty() && !write_room_keys(*recording, view, keys) && status == 0)
        status = 1;
    // Why it ended, said last, under whatever the front end left on the screen. The seat
    // can be taken back only while the room goes on: after this person left, or lost it,
    // and never of a room hosted here, which ends with this process.
    // The words (--text) tell the room's end themselves: only what went wrong is added.
    // The ending's words are escaped already: what the server wrote cannot drive the terminal.
    bool left = !far || far->ending().empty();
    if (!options.text || (far && far->failed())) {
        bool room_goes_on = !hosting && (left || far->may_rejoin());
        if (left)
            say_left(!in_window && status == kInputEndedStatus);  // the terminal's input ended, or it hung up
        else
            std::cerr << "tapatan: room " << view.code << ": " << far->ending() << "\n";
        if (view.seat && room_goes_on) std::cerr << "tapatan: rejoin with " << rejoin_line() << "\n";
        say_where_the_games_are(view, address.tls);
    } else {
        // Ctrl+C ends the words' front end before the room could say anything: the words say
        // the person left, and the seat they now hold (another game may have swapped it since
        // the first rejoin line) is taken back with this line.
        if (left && status == 130) {
            std::cout << (hosting ? "You left the room you host, which ends it." : "You left the room.") << std::endl;
            if (view.seat && !hosting) std::cerr << "tapatan: rejoin with " << rejoin_line() << "\n";
        }
        say_where_the_games_are(view, address.tls);
    }
    return far && far->failed() ? 1 : status;
}

std::optional<net::Hello> hello_for(const Options& options, const client::RoomAddress& address, std::string& error) {
    net::Hello hello;
    hello.hints = options.hints;
    // Every front end offers another game: the terminal and the window on their own end
    // screen, the words (--text) in sentences.
    hello.again = true;
    if (address.room.empty()) {
        if (options.network.rejoin) {
            error = "--rejoin needs the room: --join HOST[:PORT]/ROOM";
            return std::nullopt;
        }
        hello.kind = net::Hello::Kind::create;
        if (options.computer) hello.computer_seat = *options.computer;
        return hello;
    }
    if (options.computer) {
        error = "--computer opens a room of its own: --join HOST[:PORT] without a room";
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
bool open_journal(const Options& options, const server::Serving& server, bool by_default,
                  std::unique_ptr<server::JournalStore>& journal) {
    const NetworkOptions& n = options.network;
    if (n.store) {
        std::string node = n.node.value_or(""), error;
        if (node.empty()) {
            char name[256] = {};
            ::gethostname(name, sizeof name - 1);
            node = std::string(name) + "-" + std::to_string(server.port());
        }
        journal = network::open_redis_store(*n.store, node, n.keep_games_days.value_or(30), error);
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

// A terminal that cannot show the game, or a window that cannot open, is refused (and said
// so) before a room opens or a code is printed: a friend would be sent to a room nobody is
// going to play in. The window is opened here, for the game to show in.
bool front_end_can_run(const Options& options, std::unique_ptr<window::WindowDevice>& window) {
    std::string why_not;
    if (options.window) window = window::open_window(room_window_options(options), why_not);
    if (options.window ? window != nullptr : options.text || terminal::can_show_game(why_not, "--text")) return true;
    std::cerr << "tapatan: " << why_not << "\n";
    return false;
}

// A page folder that would serve no page is refused before anything is served: the server
// would say it serves the page and answer every look-up with "not found".
bool page_folder_serves(const Options& options) {
    const std::optional<std::string>& page = options.network.page;
    if (!page) return true;
    std::error_code error;
    if (std::filesystem::is_regular_file(std::filesystem::path(*page) / "index.html", error)) return true;
    std::cerr << "tapatan: --page " << text::file_name(*page) << ": "
              << (std::filesystem::is_directory(*page, error) ? "the folder has no index.html (./scripts/web builds the page)"
                                                              : "no such folder")
              << "\n";
    return false;
}

int serve(const Options& options, const char* argv0) {
    std::string address, error;
    int port = 0;
    split_listen_address(*options.network.serve, address, port, error);
    raise_open_file_limit();
    server::ServerOptions settings = server_options(options, address, port, argv0);
    settings.event_line = write_event;
    auto made = network::make_server(settings, error);
    if (!made) {
        std::cerr << "tapatan: " << error << "\n";
        return 1;
    }
    server::Serving& server = *made;
    if (!server.open(error)) {
        std::cerr << "tapatan: " << error << "\n";
        return 1;
    }
    std::unique_ptr<server::JournalStore> journal;
    if (!open_journal(options, server, true, journal)) return 2;
    StopOnSignal stop_on_signal([&server] { server.stop(); });
    std::signal(SIGPIPE, SIG_IGN);
    std::cerr << "tapatan: serving on " << address << ":" << server.port() << ", "
              << (settings.page_folder.empty() ? "without the page (no folder found; --page DIR names one)"
                                               : "the page from " + settings.page_folder)
              << std::endl;
    // Damaged journals are said after the line above, which stays the first.
    if (journal) server.keep_rooms_in(std::move(journal));
    server.run();
    if (std::uint64_t dropped = server.dropped_events())
        std::cerr << "tapatan: " << dropped << " room events were not written: standard output was "
                  << (server.event_reader_gone() ? "closed" : "not read fast enough") << std::endl;
    return 0;
}

int host(const Options& options, const char* argv0, RoomRecording* recording, std::unique_ptr<window::WindowDevice> window) {
    std::string address, error;
    int port = 0;
    split_listen_address(*options.network.host, address, port, error);
    server::ServerOptions settings = server_options(options, address, port, argv0);
    settings.one_room = true;
    auto made = network::make_server(settings, error);
    if (!made) {
        std::cerr << "tapatan: " << error << "\n";
        return 1;
    }
    server::Serving& server = *made;
    if (!server.open(error)) {
        std::cerr << "tapatan: " << error << "\n";
        return 1;
    }
    std::unique_ptr<server::JournalStore> journal;
    if (!open_journal(options, server, false, journal)) return 2;
    if (journal) server.keep_rooms_in(std::move(journal));
    // The room is open before anyone can connect, and this client takes its seat with the
    // secret: a stranger on the port can neither open a room here nor win a race for the seat.
    auto room = server.host_room(options.computer ? *options.computer : 0);
    if (!room) {
        std::cerr << "tapatan: cannot start the room\n";
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::thread serving([&] { server.run(); });
    // The wildcard is no address to connect to: this machine's loopback is.
    std::string loopback = address == "0.0.0.0" ? "127.0.0.1" : address == "::" ? "::1" : address;
    client::RoomAddress here{loopback, server.port(), room->code, false};
    net::Hello hello;
    hello.hints = options.hints;
    hello.again = true;  // as hello_for says
    hello.kind = net::Hello::Kind::rejoin;
    hello.code = room->code;
    hello.seat = room->seat;
    hello.secret = room->secret;
    int status = play_in_room(
        options, here, hello, true,
        [&server](const std::string& code, int game, std::string& error) {
            auto script = server.keys_of(code, game);
            if (!script) error = "the room's keys are gone";
            return script;
        },
        recording, std::move(window), true);
    // The others in the room hear that its player left, not merely that a server stopped.
    server.stop(server::Server::StopReason::host_left);
    serving.join();
    return status;
}

}  // namespace

int run_network(const Options& options, const char* argv0) {
    std::string error;
    // Before anything starts: without the module there is nothing to serve or join with.
    if (!network::load_module(error)) {
        std::cerr << "tapatan: cannot play over the network: " << error << "\n";
        return 2;
    }
    if (!page_folder_serves(options)) return 2;
    if (options.network.serve) return serve(options, argv0);
    // A recording that cannot be written is refused before the room opens, as alone.
    std::unique_ptr<RoomRecording> recording;
    if (options.record && !(recording = RoomRecording::open(*options.record, error))) {
        std::cerr << "tapatan: " << error << "\n";
        return 2;
    }
    std::unique_ptr<window::WindowDevice> window;
    if (options.network.host)
        return front_end_can_run(options, window) ? host(options, argv0, recording.get(), std::move(window)) : 2;
    auto address = network::parse_room_address(*options.network.join, error);
    std::optional<net::Hello> hello;
    if (address) hello = hello_for(options, *address, error);
    if (!hello) {
        std::cerr << "tapatan: --join: " << error << "\nTry 'tapatan --help'.\n";
        return 2;
    }
    if (!front_end_can_run(options, window)) return 2;
    return play_in_room(
        options, *address, *hello, address->room.empty(),
        [&](const std::string& code, int game, std::string& error) {
            return client::fetch_room_keys(*address, code, game, error);
        },
        recording.get(), std::move(window));
}

}  // namespace app

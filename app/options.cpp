#include "options.h"

#include <algorithm>
#include <charconv>
#include <span>
#include <string_view>
#include <vector>

#include "quoted.h"
#include "strategy.h"
#include "speakers.h"

#ifndef TAPATAN_VERSION
#error "TAPATAN_VERSION comes from the CMake project version"
#endif

namespace app {

namespace {

// One option of the command line. `value` is the option's argument (empty for a flag);
// `takes` names what the argument is, for the messages, or is empty for a flag; `accepts`,
// where given, tells a usable argument from a mistake before `apply` sees it.
struct OptionRule {
    // Compared with the whole argument, so --out=FILE or a shortened name is an unknown option.
    std::string_view name;
    std::string_view takes;
    // A plain function pointer, so a lambda in the table must capture nothing. Where the rule has
    // an `accepts`, `apply` may count on it having passed.
    void (*apply)(Options& options, std::string_view value);
    // Null means that a non-empty value will do: parse_command_line refuses an empty one before it
    // asks.
    bool (*accepts)(std::string_view value) = nullptr;
    // An option that gathers a list (--origin) may be given again; every other value is one.
    bool repeatable = false;
};

std::optional<std::uint64_t> whole_number(std::string_view text) {
    std::uint64_t value = 0;
    // from_chars skips no blanks and takes no sign for an unsigned number, so " 7", "+7" and "-7"
    // fail. It stops at the first character that is no digit: for "12x" `end` points at the x, not
    // at the end of the text, and the value is refused. 18446744073709551616, one past the largest
    // 64-bit value, comes back as an out-of-range error.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

constexpr OptionRule kOptions[] = {
    {"--script", "a file", [](Options& o, std::string_view v) { o.script = std::string(v); }},
    {"--out", "a file", [](Options& o, std::string_view v) { o.out = std::string(v); }},
    {"--printer", "a file", [](Options& o, std::string_view v) { o.printer = std::string(v); }},
    {"--mute", "", [](Options& o, std::string_view) { o.mute = true; }},
    {"--png", "a directory", [](Options& o, std::string_view v) { o.pictures.png_directory = std::string(v); }},
    {"--gif", "a file", [](Options& o, std::string_view v) { o.pictures.gif_path = std::string(v); }},
    // Anything but 1..4 is left at 0 for check_combinations to refuse.
    {"--scale", "a number", [](Options& o, std::string_view v) {
         const bool digit = v.size() == 1 && v[0] >= '1' && v[0] - '0' <= pictures::PictureOptions::kLargestScale;
         o.pictures.scale = digit ? v[0] - '0' : 0;
         o.window_scale = o.pictures.scale;
     }},
    {"--computer", "1 or 2", [](Options& o, std::string_view v) { o.computer = v == "1" ? 1 : 2; },
     [](std::string_view v) { return v == "1" || v == "2"; }},
    {"--level", "perfect, good or easy", [](Options& o, std::string_view v) { o.level = std::string(v); },
     [](std::string_view v) { return players::level_named(v).has_value(); }},
    {"--seed", "a whole number", [](Options& o, std::string_view v) { o.seed = whole_number(v); },
     [](std::string_view v) { return whole_number(v).has_value(); }},
    {"--record", "a file", [](Options& o, std::string_view v) { o.record = std::string(v); }},
    {"--replay", "a file", [](Options& o, std::string_view v) { o.replay = std::string(v); }},
    {"--colours", "pc or terminal", [](Options& o, std::string_view v) { o.colours = std::string(v); },
     [](std::string_view v) { return v == "pc" || v == "terminal"; }},
    {"--window", "", [](Options& o, std::string_view) { o.window = true; }},
    {"--analyse", "a file", [](Options& o, std::string_view v) { o.analyse = std::string(v); }},
    {"--chart", "a file", [](Options& o, std::string_view v) { o.chart = std::string(v); }},
    {"--hints", "", [](Options& o, std::string_view) { o.hints = true; }},
    {"--text", "", [](Options& o, std::string_view) { o.text = true; }},
    {"--cell-moves", "", [](Options& o, std::string_view) { o.cell_moves = true; }},
    {"--smooth", "", [](Options& o, std::string_view) { o.smooth = true; }},
    {"--serve", "[ADDR:]PORT", [](Options& o, std::string_view v) { o.network.serve = std::string(v); }},
    {"--host", "[ADDR:]PORT", [](Options& o, std::string_view v) { o.network.host = std::string(v); }},
    {"--join", "HOST[:PORT] or HOST[:PORT]/ROOM", [](Options& o, std::string_view v) { o.network.join = std::string(v); }},
    {"--rejoin", "SEAT:SECRET", [](Options& o, std::string_view v) { o.network.rejoin = std::string(v); }},
    {"--origin", "an origin", [](Options& o, std::string_view v) { o.network.origins.emplace_back(v); }, nullptr, true},
    {"--page", "a directory", [](Options& o, std::string_view v) { o.network.page = std::string(v); }},
    {"--cert", "a file", [](Options& o, std::string_view v) { o.network.certificate = std::string(v); }},
    {"--key", "a file", [](Options& o, std::string_view v) { o.network.private_key = std::string(v); }},
    {"--room-timeout", "a number of seconds from 1 to 86400",
     [](Options& o, std::string_view v) { o.network.room_timeout_s = static_cast<unsigned>(*whole_number(v)); },
     [](std::string_view v) { auto n = whole_number(v); return n && *n >= 1 && *n <= 86400; }},
    {"--away-limit", "a number of seconds from 1 to 86400",
     [](Options& o, std::string_view v) { o.network.away_limit_s = static_cast<unsigned>(*whole_number(v)); },
     [](std::string_view v) { auto n = whole_number(v); return n && *n >= 1 && *n <= 86400; }},
    {"--max-backlog", "a number of kilobytes from 16 to 1048576",
     [](Options& o, std::string_view v) { o.network.max_backlog_kb = static_cast<unsigned>(*whole_number(v)); },
     [](std::string_view v) { auto n = whole_number(v); return n && *n >= 16 && *n <= 1048576; }},
    {"--state", "a directory or none", [](Options& o, std::string_view v) { o.network.state = std::string(v); }},
    {"--store", "redis://HOST[:PORT][/DB]", [](Options& o, std::string_view v) { o.network.store = std::string(v); }},
    {"--node", "one to three of the room codes' letters (a-z but i l o, 2-9)",
     [](Options& o, std::string_view v) { o.network.node = std::string(v); },
     [](std::string_view v) {
         constexpr std::string_view letters = "abcdefghjkmnpqrstuvwxyz23456789";
         return v.size() <= 3 && v.find_first_not_of(letters) == std::string_view::npos;
     }},
    {"--keep-games", "a number of days",
     [](Options& o, std::string_view v) { o.network.keep_games_days = static_cast<unsigned>(*whole_number(v)); },
     [](std::string_view v) { auto n = whole_number(v); return n && *n <= 36500; }},
    {"--threads", "a number from 1 to 64",
     [](Options& o, std::string_view v) { o.network.service_threads = static_cast<unsigned>(*whole_number(v)); },
     [](std::string_view v) { auto n = whole_number(v); return n && *n >= 1 && *n <= 64; }},
    {"--rooms-as", "threads or coroutines", [](Options& o, std::string_view v) { o.network.rooms_as = std::string(v); },
     [](std::string_view v) { return v == "threads" || v == "coroutines"; }},
    {"--ping-timeout", "a number of seconds from 1 to 3600",
     [](Options& o, std::string_view v) { o.network.ping_timeout_s = static_cast<unsigned>(*whole_number(v)); },
     [](std::string_view v) { auto n = whole_number(v); return n && *n >= 1 && *n <= 3600; }},
    {"--trust-proxy", "an address", [](Options& o, std::string_view v) { o.network.trusted_proxy = std::string(v); }},
    {"--public-url", "https://HOST[:PORT] or http://HOST[:PORT]", [](Options& o, std::string_view v) { o.network.public_url = std::string(v); }},
};

// Status 2 stands for a mistake on the command line. The refusals of the parser and of both checks
// are built here, so they share the program's name in front and the hint at the end.
Finished mistake(std::string_view message) {
    return {2, "tapatan: " + std::string(message) + "\nTry 'tapatan --help'.\n"};
}

// The first of `names` on the command line, if any was given.
std::optional<std::string_view> first_given(const Options& options, std::span<const std::string_view> names) {
    for (std::string_view name : names)
        if (std::find(options.given.begin(), options.given.end(), name) != options.given.end()) return name;
    return std::nullopt;
}
std::optional<std::string_view> first_given(const Options& options, std::initializer_list<std::string_view> names) {
    return first_given(options, std::span(names.begin(), names.size()));
}

// Two options given that cannot work together: the message names both, and why.
Finished not_together(std::string_view option, std::string_view other, std::string_view why) {
    return mistake(std::string(option) + " and " + std::string(other) + " cannot go together: " + std::string(why));
}

// The options of the server alone.
constexpr std::string_view kServersOwn[] = {"--origin",      "--page",    "--cert",         "--key",        "--room-timeout",
                                            "--away-limit",  "--max-backlog", "--threads", "--rooms-as", "--ping-timeout",
                                            "--trust-proxy", "--public-url"};
// The options of a server among others that share one store: --host serves alone.
constexpr std::string_view kStoresOwn[] = {"--store", "--node"};

std::optional<Finished> check_network(const Options& options) {
    const NetworkOptions& n = options.network;
    auto way = first_given(options, {"--serve", "--host", "--join"});
    if (!way) {
        if (first_given(options, {"--rejoin"})) return mistake("--rejoin goes with --join HOST[:PORT]/ROOM");
        if (auto lone = first_given(options, kServersOwn))
            return mistake(std::string(*lone) + " goes with --serve or --host");
        if (auto kept = first_given(options, {"--state", "--keep-games"}))
            return mistake(std::string(*kept) + " goes with --serve or --host");
        if (auto shared = first_given(options, kStoresOwn)) return mistake(std::string(*shared) + " goes with --serve");
        return std::nullopt;
    }
    for (std::string_view other : {"--serve", "--host", "--join"})
        if (other != *way && first_given(options, {other}))
            return not_together(*way, other, "one of --serve, --host and --join at a time");
    // --text in a room is a front end of its own (and --out, --png, --gif stand or fall with
    // --script, whose checks come first).
    if (auto here = first_given(options, {"--script", "--replay", "--printer", "--analyse", "--chart"}))
        return not_together(*here, *way, std::string(*here) + " is for a game on this machine, not in a room");
    // --record in a room writes the room's keys, which a --serve of many rooms keeps anyway.
    if (n.serve && options.record)
        return not_together("--record", "--serve", "--record goes with --host or --join: the server keeps every room's keys");
    if (n.join)
        if (auto kept = first_given(options, {"--state", "--keep-games"}))
            return not_together(*kept, "--join", "--state and --keep-games are the server's: they go with --serve or --host");
    if (!n.serve)
        if (auto shared = first_given(options, kStoresOwn))
            return not_together(*shared, *way, "--store and --node go with --serve");
    if (n.store && n.state)
        return not_together("--store", "--state", "the rooms are kept in one of them");
    if (n.node && !n.store) return mistake("--node names this server among the others of a --store");
    if (n.keep_games_days && (n.state == "none" || (n.host && !n.state)))
        return mistake("--keep-games needs a --state folder to keep them in");
    if (n.serve)
        if (auto shown = first_given(options, {"--window", "--text", "--computer", "--mute", "--colours", "--hints"}))
            return not_together(*shown, "--serve", "--serve shows nothing; " + std::string(*shown) + " goes with --host or --join");
    if (n.join)
        if (auto servers = first_given(options, kServersOwn))
            return not_together(*servers, "--join",
                                "--origin, --page, --cert, --key, --room-timeout, --away-limit, --max-backlog, "
                                "--threads, --rooms-as, --ping-timeout, --trust-proxy and --public-url are the server's: they go with --serve or --host");
    if (n.rejoin && !n.join) return not_together("--rejoin", *way, "--rejoin goes with --join HOST[:PORT]/ROOM");
    if (n.certificate.has_value() != n.private_key.has_value()) return mistake("--cert and --key go together");
    std::string address, error;
    int port = 0;
    if (n.serve && !split_listen_address(*n.serve, address, port, error)) return mistake("--serve: " + error);
    if (n.host && !split_listen_address(*n.host, address, port, error)) return mistake("--host: " + error);
    return std::nullopt;
}

// Options that only make sense together, or not at all together.
std::optional<Finished> check_combinations(const Options& options) {
    if (options.out && !options.script) return mistake("--out goes with --script");
    if (options.mute && options.script) return mistake("--mute goes with the terminal, not with --script (a script run makes no sound)");
    if (options.script && options.record) return mistake("--record is for playing in the terminal, not --script");
    if (options.script && options.replay) return mistake("--replay is for watching in the terminal, not --script");
    if (options.pictures.scale == 0) return mistake("--scale takes 1, 2, 3 or 4");
    if (options.window && options.script) return mistake("--window and --script cannot go together");
    if (options.text && (options.script || options.window))
        return mistake("--text is a front end of its own: not with --script or --window");
    if (options.cell_moves && !options.text) return mistake("--cell-moves goes with --text");
    if (options.pictures.wanted() && !options.script) return mistake("--png and --gif go with --script");
    if (options.pictures.scale != 1 && (options.text || (!options.script && !options.window)))
        return mistake("--scale goes with --script or --window");
    if ((options.level || options.seed) && !options.computer)
        return mistake("--level and --seed go with --computer");
    if (options.colours && (options.script || options.window)) return mistake("--colours is for the terminal only");
    if (options.chart && !options.analyse) return mistake("--chart goes with --analyse");
    if (options.analyse)
        if (auto other = first_given(options, {"--script", "--window", "--text", "--record", "--replay", "--out", "--mute",
                                               "--colours", "--hints", "--printer", "--png", "--gif", "--scale"}))
            return not_together("--analyse", *other, "--analyse takes only --chart and --computer, --level, --seed");
    if (options.colours && (options.script || options.window || options.text))
        return mistake("--colours is for the terminal only");
    if (options.smooth && !options.window) return mistake("--smooth goes with --window");
    return check_network(options);
}

}  // namespace

std::string usage() {
    return "Usage: tapatan [--mute] [--colours pc|terminal] [--printer FILE] [--hints]\n"
           "               [--computer 1|2 [--level L] [--seed N]] [--record FILE] [--replay FILE]\n"
           "       tapatan --window [--scale N] [--smooth] [--mute] [--printer FILE] [--hints] [--computer 1|2 ...]\n"
           "               [--record FILE] [--replay FILE]\n"
           "       tapatan --text [--cell-moves] [--mute] [--printer FILE] [--hints] [--computer 1|2 ...]\n"
           "               [--record FILE] [--replay FILE]\n"
           "       tapatan --script FILE [--out OUT] [--printer FILE] [--png DIR] [--gif FILE] [--scale N]\n"
           "                             [--hints] [--computer 1|2 ...]\n"
           "       tapatan --analyse FILE [--chart FILE] [--computer 1|2 ...]\n"
           "       tapatan --serve [ADDR:]PORT [--origin ORIGIN] [--page DIR] [--cert FILE --key FILE]\n"
           "               [--room-timeout S] [--away-limit S] [--max-backlog KB] [--threads N]\n"
           "               [--rooms-as threads|coroutines]\n"
           "               [--ping-timeout S] [--trust-proxy ADDR] [--public-url URL]\n"
           "               [--state DIR|none | --store redis://HOST[:PORT][/DB] [--node NAME]] [--keep-games DAYS]\n"
           "       tapatan --host [ADDR:]PORT [--window | --text [--cell-moves]] [--hints] [--computer 1|2 ...]\n"
           "               [--origin ORIGIN] [--page DIR]\n"
           "       tapatan --join [wss://]HOST[:PORT][/ROOM] [--rejoin SEAT:SECRET]\n"
           "                             [--window | --text [--cell-moves]] [--hints] [--computer 1|2 ...]\n"
           "\n"
           "A two-player board game for the PC colour text screen: place three symbols each on a\n"
           "3 x 3 grid, then slide them one cell at a time; three in a line wins.\n"
           "\n"
           "With no option the game runs in this terminal (80 x 25 or larger), or in a window\n"
           "where the terminal cannot show it and a display is there.\n"
           "  --window        run in a window of its own (Alt+Enter: full screen)\n"
           "  --text          tell the screen in lines of words, for a screen reader or a\n"
           "                  braille display: no drawing, no colour, any terminal or none\n"
           "                  (TERM=dumb, a pipe, a file); also with --host and --join. Keys\n"
           "                  that ask and never reach the game: Ctrl+L the whole screen,\n"
           "                  F2 the board, F3 whose symbols stand where, F4 where the selected\n"
           "                  symbol can slide, F7 the last move, F8 the moves so far, F9 the\n"
           "                  last sentence again. With --hints each hint follows the move it\n"
           "                  is for and names the keys that make the best move\n"
           "  --cell-moves    with --text: slide a symbol by typing its cell, then the cell\n"
           "                  it goes to (3 then 2); the Tabs and the arrow are typed for you\n"
           "  --smooth        let the window's picture fill it, filtered, not by whole pixels only\n"
           "  --mute          no sound at all\n"
           "  --colours pc    the PC's own colours, the same under every terminal theme: exact\n"
           "                  where the terminal takes direct colour, the nearest fixed ones of\n"
           "                  the 256-colour table where it has 256 (the default)\n"
           "  --colours terminal\n"
           "                  the terminal theme's own sixteen colours instead\n"
           "                  (terminals of 8 or 16 colours always show the theme's)\n"
           "  --script FILE   run headless with the keys of FILE ('-' for standard input) on a\n"
           "                  virtual clock, and write a transcript of screens and tones; in\n"
           "                  FILE, exit:N ends the run with status N where it falls (a\n"
           "                  recording stopped by Ctrl+C, a signal or a closed window ends so)\n"
           "  --out OUT       write the transcript to OUT instead of standard output\n"
           "  --png DIR       also write each snapshot as DIR/0001.png, DIR/0002.png, ...\n"
           "  --gif FILE      also write the whole run as an animated GIF (at most " +
           std::to_string(pictures::PictureOptions::kLargestGif >> 20) + " MB: it\n"
           "                  ends there, and the run goes on to end with status 1)\n"
           "  --scale N       enlarge those pictures, or the window, N times (1 to 4; pictures\n"
           "                  default to 1, the window to the largest that fits the display)\n"
           "  --printer FILE  the printer: what the program prints is appended to FILE\n"
           "                  (without it the printer is not ready and prints nowhere)\n"
           "  --computer N    the computer plays player N (1 or 2) and you the other; it types\n"
           "                  its moves itself (with --script: a line 'computer t=MS keys=...'\n"
           "                  in the transcript for each of its turns)\n"
           "  --level L       how well it plays: perfect (never worse than the position\n"
           "                  allows), good (the default: perfect three moves in four) or\n"
           "                  easy (random moves, but it takes a win it sees)\n"
           "  --seed N        make its random choices repeat; without it they vary from game\n"
           "                  to game, except with --script, which uses 0\n"
           "  --record FILE   write every key the game receives to FILE as a key script, with\n"
           "                  the time between keys; --script FILE plays it back headless.\n"
           "                  In a room, each game you were in, both seats' keys: the last\n"
           "                  in FILE, an earlier game N in FILE with .N before its extension\n"
           "  --replay FILE   play the key script FILE back at its own pace while you watch;\n"
           "                  your keys are ignored meanwhile, except Ctrl+C or Esc twice,\n"
           "                  which stop it; then, or when its keys run out, you play on\n"
           "  --hints         show the value of the position for the player to move and a best\n"
           "                  move beside the picture: below it in the window, on row 26 of a\n"
           "                  terminal of 26 rows or more, not at all in a smaller one (with\n"
           "                  --script: a line 'strip t=MS TEXT' in the transcript at each change);\n"
           "                  in a room (--host, --join) only while every seat asked for them\n"
           "  --analyse FILE  run the key script FILE headless as --script does, read each move\n"
           "                  off the screens and print its value before and after, for the\n"
           "                  player who made it, marking each mistake with the best move\n"
           "  --chart FILE    with --analyse, also draw the value through the game as an SVG\n"
           "  --serve [ADDR:]PORT\n"
           "                  serve rooms to play in over the network, and the web page, on ADDR\n"
           "                  (default 127.0.0.1) and PORT; a line on standard output per room event\n"
           "  --host [ADDR:]PORT\n"
           "                  serve one room and play in it here as player 1\n"
           "  --join [wss://]HOST[:PORT][/ROOM]\n"
           "                  join a room (its first two players play, later ones watch);\n"
           "                  without ROOM, open a new one and print how a friend joins;\n"
           "                  wss:// for TLS (port 443 unless given), else port 80 unless\n"
           "                  given; an IPv6 address in brackets ([::1]:8080)\n"
           "  --rejoin SEAT:SECRET\n"
           "                  take a seat back after a dropped connection (printed on joining)\n"
           "  --origin ORIGIN a web page elsewhere that may join the server's rooms ('null':\n"
           "                  a page opened from a file); the server's own page always may\n"
           "  --page DIR      the web page's folder (default: PREFIX/share/tapatan/web, or\n"
           "                  build-web beside the build)\n"
           "  --cert FILE --key FILE\n"
           "                  serve https and wss with this certificate and key\n"
           "  --room-timeout S  end a room nobody plays in after S seconds (1 to 86400;\n"
           "                  default 300)\n"
           "  --away-limit S  a player away S seconds may lose by walkover (1 to 86400;\n"
           "                  default 60)\n"
           "  --max-backlog KB  drop a client that leaves more unread (16 to 1048576;\n"
           "                  default 1024)\n"
           "  --threads N     serve the sockets from N threads (default: one a core, at most 8)\n"
           "  --rooms-as threads|coroutines\n"
           "                  run each room's game on a thread of its own, or as a coroutine\n"
           "                  on the socket thread that opened the room (the default, but\n"
           "                  with --store: threads)\n"
           "  --state DIR     keep every room's journal there, so a restart resumes the games\n"
           "                  (--serve's default: $XDG_STATE_HOME/tapatan/PORT; 'none': keep nothing;\n"
           "                  --host keeps none unless given one)\n"
           "  --store redis://HOST[:PORT][/DB]\n"
           "                  keep the rooms in Redis, shared with the other servers of the same store\n"
           "  --node NAME     this server's name among them, 1 to 3 of the codes' letters: its rooms'\n"
           "                  codes begin with it, for the proxy in front to route on\n"
           "  --keep-games D  keep finished games' keys D days (default 30; 0: none)\n"
           "  --ping-timeout S  ping a connection quiet for 2 x S seconds, drop it when it has\n"
           "                  not answered S seconds later (default 10)\n"
           "  --trust-proxy ADDR\n"
           "                  connections from ADDR are a proxy's: the client's address is the\n"
           "                  last of its X-Forwarded-For (or Forwarded) header, and the links it\n"
           "                  sends name the X-Forwarded-Proto and X-Forwarded-Host it says\n"
           "  --public-url URL  the links it sends name URL (https://example.org), whatever\n"
           "                  the client dialled\n"
           "  --help          show this text\n"
           "  --version       show the version\n"
           "Each option is given once (--origin as often as there are origins), with a value that\n"
           "is not empty, and no two of them name the same file; options that cannot work\n"
           "together are refused, naming both. Values are shown escaped in every message.\n"
           "\n"
           "Keys: on the title F1 shows the help page, any other key starts. Placing: 1-9 (top\n"
           "row or keypad) put your symbol on that cell, 1 2 3 / 4 5 6 / 7 8 9 from the top left.\n"
           "Moving: Tab selects your next symbol, the arrows (or keypad 4 6 8 2) slide it one\n"
           "cell. Esc asks whether to quit; Ctrl+C quits at once.\n"
           "\n"
           "Exit status: 0 when the game ended (in a room, too, when the window is closed); 1\n"
           "when a room ended otherwise (the other player left, the server stopped, the room was\n"
           "abandoned: the client says which) or could not be joined or served, or the\n"
           "connection was lost; 2 for a mistake in the options; 129 when the terminal or the\n"
           "input went away; 130 after Ctrl+C.\n"
           "\nSound here: " + describe_sound() + ".\n";
}

ParsedCommandLine parse_command_line(int argc, const char* const* argv) {
    Options options;
    std::vector<std::string_view> given;  // the options with a value met so far
    std::span<const char* const> args(argv + 1, argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") return Finished{0, usage()};
        if (arg == "--version") return Finished{0, "tapatan " TAPATAN_VERSION "\n"};
        const OptionRule* rule = nullptr;
        for (const OptionRule& candidate : kOptions)
            if (candidate.name == arg) rule = &candidate;
        if (!rule) return mistake("unknown option " + text::quoted(arg));
        options.given.push_back(rule->name);
        std::string_view value;
        if (!rule->takes.empty()) {
            if (i + 1 >= args.size()) return mistake(std::string(arg) + " needs " + std::string(rule->takes));
            value = args[++i];
            // A second value would leave one of the two unused without a word.
            if (!rule->repeatable && std::find(given.begin(), given.end(), rule->name) != given.end())
                return mistake(std::string(arg) + " is given twice: it takes one value");
            given.push_back(rule->name);
            // An empty name is no file: --out '' would quietly write to standard output.
            if (value.empty()) return mistake(std::string(arg) + " needs " + std::string(rule->takes) + ", not an empty value");
            if (rule->accepts && !rule->accepts(value))
                return mistake(std::string(arg) + " takes " + std::string(rule->takes) + ", not " + text::quoted(value));
        }
        rule->apply(options, value);
    }
    if (auto error = check_combinations(options)) return *error;
    return options;
}

}  // namespace app

#include "page_room_client.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <variant>

#include "browser.h"
#include "browser_keys.h"
#include "canvas_display.h"
#include "cell_moves.h"
#include "page_words.h"
#include "picture_changes.h"
#include "reconnect.h"
#include "room_links.h"
#include "room_socket.h"
#include "room_words.h"
#include "strip_lines.h"

namespace web {
namespace {

// clang-format off
// The page's location: which part, by number (0 protocol, 1 host, 2 path, 3 ?join=). The
// length in bytes, -1 when missing; `out` gets what fits.
EM_JS(int, js_location_part, (int part, char* out, int out_bytes), {
    const value = [location.protocol, location.host, location.pathname,
                   new URLSearchParams(location.search).get("join")][part];
    if (value === null || value === undefined) return -1;
    stringToUTF8(value, out, out_bytes);
    return lengthBytesUTF8(value);
});

// A seat held in this tab survives a reload (a dropped page comes back to its seat), and
// is gone with the tab. Storage a browser refuses (a file page in some settings) just
// means no rejoin after a reload.
EM_JS(void, js_remember_seat, (const char* room, const char* seat), {
    try { sessionStorage.setItem("tapatan-seat-" + UTF8ToString(room), UTF8ToString(seat)); } catch (e) {}
});

EM_JS(int, js_remembered_seat, (const char* room, char* out, int out_bytes), {
    let value = null;
    try { value = sessionStorage.getItem("tapatan-seat-" + UTF8ToString(room)); } catch (e) {}
    if (value === null) return -1;
    stringToUTF8(value, out, out_bytes);
    return lengthBytesUTF8(value);
});

// A page that opened a new room names it in its address from then on, so a reload comes
// back to the room (and, through the tab's secret, to the seat) rather than opening another.
// Once the page has left its room, the address opens a new one on the same server: what
// "play again" then does. `always`: also for a page the server handed out at /ROOM.
EM_JS(void, js_name_room_in_address, (const char* join, bool always), {
    const query = new URLSearchParams(location.search);
    if (!query.has("join") && !always) return;
    query.set("join", UTF8ToString(join));
    query.delete("computer");
    history.replaceState(null, "", "?" + query.toString().replace(/%3A/gi, ":").replace(/%2F/gi, "/"));
});

// Play again: the buttons in the bar below the picture that ask for another game, or claim one the
// other player walked away from (the same as the keys A and F10, which they type).
EM_JS(void, js_offer_buttons, (bool rematch, bool claim), {
    document.getElementById("rematch").hidden = !rematch;
    document.getElementById("claim").hidden = !claim;
    // Hidden with both, so the picture has all the room it had.
    document.getElementById("room-buttons").hidden = !rematch && !claim;
});

// The strip keeps the room `text` would take below the picture, whatever it says now.
EM_JS(void, js_reserve_strip, (const char* text), {
    tapatanPage.reserveStrip(UTF8ToString(text));
});

// A room whose server stopped has nobody to open a new room: the page's end says so rather
// than offering one.
EM_JS(void, js_no_new_room, (const char* words), {
    const ended = document.getElementById("ended");
    ended.textContent = UTF8ToString(words);
});

// The key script the server keeps for a room, fetched from `url` into `out`: its length in
// bytes, -1 where the server answers none (not found, refused, unreachable, another origin
// that allows no reading, no whole answer within `timeout_ms`), -2 where it is longer than
// `out_bytes`: a server that sends more than any game is not read to its end.
EM_ASYNC_JS(int, js_fetch_kept_keys, (const char* url, char* out, int out_bytes, int timeout_ms), {
    try {
        const answer = await fetch(UTF8ToString(url),
                                   { cache: "no-store", credentials: "omit", signal: AbortSignal.timeout(timeout_ms) });
        if (!answer.ok || !answer.body) return -1;
        const reader = answer.body.getReader();
        let length = 0;
        for (;;) {
            const { done, value } = await reader.read();
            if (done) return length;
            if (length + value.length > out_bytes) {
                reader.cancel();
                return -2;
            }
            HEAPU8.set(value, out + length);
            length += value.length;
        }
    } catch (e) {
        return -1;
    }
});

// For the tests: which room the page is in, as what, and how many frames it has drawn.
EM_JS(void, js_report_room, (const char* room, int seat, bool watching, int frames), {
    tapatanPage.room = { code: UTF8ToString(room), seat, watching: !!watching, frames };
});
// clang-format on

constexpr int kLocationBytes = 256;

std::optional<std::string> location_part(int part) {
    std::array<char, kLocationBytes> value{};
    int length = js_location_part(part, value.data(), kLocationBytes);
    if (length < 0 || length >= kLocationBytes) return std::nullopt;
    return std::string(value.data());
}

// What the room's server may close a socket with, where a rejoin can help: the network
// went away under it, or the old connection of a reloaded page is still being noticed.
constexpr unsigned kAbnormalClosure = 1006, kSeatTaken = 4409;
// The server restarts and keeps the room: come back for longer (net/reconnect.h).
constexpr unsigned kServiceRestart = 1012;
constexpr int kRejoinAttempts = 6;
constexpr std::uint64_t kFirstRejoinDelayMs = 250;
constexpr unsigned kNoSuchRoom = 4404;
// A kept game's key script is at most this long: a whole game is a few kilobytes, a
// thousand moves under a hundred.
constexpr int kLargestKeptGame = 256 * 1024;
// A server that has not answered the whole script by then has none to give.
constexpr int kKeptGameTimeoutMs = 10000;
constexpr const char* kStripSource = "room";
// Where the game just over is found again: a line of its own, which only the strip says.
constexpr const char* kFoundSource = "found";
constexpr const char* kHintSource = "hints";
constexpr const char* kScoreSource = "score";
constexpr std::uint8_t kClaimScan = 0x44;  // F10, as the terminal and the window have it

// The strip's words at a game's end in the room `view` shows. After the game, while the
// room waits for another: how it ended and who asked for another (with what to press,
// to a player who has not).
std::string rematch_line(const net::ClientView& view) {
    std::string words = net::result_words(view) + ". " + net::again_words(view) + ".";
    if (view.seat != 0 && !view.asked_again[view.seat - 1]) words += " Press A or Play again for another game (the seats swap).";
    return words;
}

// Once the room has closed (view.ended): why, or how its last game went.
std::string closed_line(const net::ClientView& view) {
    net::RoomEnding ending = net::room_ending(*view.ended, view.seat);
    std::string words = ending.words;
    if (view.result && ending.by_course) words = net::result_words(view);
    return "Room " + view.code + " has closed: " + words + ".";
}

std::string score_line(const net::ClientView& view) { return "Score: " + net::score_words(view) + "."; }

// Where the game last shown is found again once it is over: its key script on the
// server, said at its end (and at the room's). Empty unless the server said it keeps it.
std::string found_again(const net::ClientView& view, bool secure) {
    const auto& kept = view.kept;
    if (view.link_join.empty() || std::find(kept.begin(), kept.end(), view.game) == kept.end()) return {};
    return " Game " + std::to_string(view.game) + " can be found again at " + net::game_keys_url(view, view.game, secure) + ".";
}

// The most the strip says at a game's end in the room `view` shows: the longest of every
// way a game ends and every answer to another, with the score and where the game is kept,
// at two-digit numbers. The strip keeps that room from the welcome on, so the picture is
// fitted once and keeps its size when a game ends and the strip says all that.
std::string longest_game_end(const net::ClientView& view, bool secure) {
    net::ClientView end = view;
    end.game = 99;
    end.score[0] = end.score[1] = 99;
    end.kept = {end.game};
    std::string longest;
    for (int winner = 0; winner <= 2; ++winner) {
        for (const char* how : {"line", "walkover"}) {
            end.result = net::ClientView::Result{winner, how};
            for (int asked = 0; asked < 4; ++asked) {
                end.asked_again[0] = (asked & 1) != 0;
                end.asked_again[1] = (asked & 2) != 0;
                end.ended.reset();
                std::string words = rematch_line(end);
                end.ended = "game-over";
                for (std::string each : {std::move(words), closed_line(end)})
                    if (each.size() > longest.size()) longest = std::move(each);
            }
        }
    }
    host::StripLines lines;
    lines.set(kStripSource, longest);
    lines.set(kScoreSource, score_line(end));
    lines.set(kFoundSource, found_again(end, secure));
    return lines.text();
}

class RoomClient {
public:
    RoomClient(RoomAddress address, std::optional<int> computer_seat, bool hints, bool cell_moves)
        : address_(std::move(address)),
          computer_seat_(computer_seat),
          hints_(hints),
          cell_moves_(cell_moves),
          start_ms_(clock_ms()) {
        blink_from(start_ms_);
        if (cell_moves_) words_.narrator().use_cell_moves(cells_);
        if (!address_.room.empty()) {
            std::array<char, 64> remembered{};
            int length = js_remembered_seat(address_.room.c_str(), remembered.data(), remembered.size());
            std::string_view text(remembered.data());
            if (length > 2 && length < 64 && (text[0] == '1' || text[0] == '2') && text[1] == ' ')
                rejoin_ = Rejoin{text[0] - '0', std::string(text.substr(2))};
        }
    }

    std::optional<KeptGame> run() {
        connect();
        while (!finished_) {
            take_socket_events();
            take_page_events();
            if (finished_) break;
            sleep();
        }
        report();
        if (kept_) return std::move(kept_);
        // A code the server has no room for: the address names it still, and no new room is
        // offered (a --host server opens none).
        if (!no_room_) offer_new_room(address_);
        program_ended(0, !no_room_);  // which also silences the speaker
        return std::nullopt;
    }

private:
    struct Rejoin {
        int seat;
        std::string secret;
    };

    std::uint64_t now_ms() const { return static_cast<std::uint64_t>(std::floor(clock_ms() - start_ms_)); }

    // The socket is wss://: asked for in ?join=, or the page came over https.
    bool secure() const { return address_.tls || location_part(0) == "https:"; }

    void connect() {
        view_ = net::ClientView();
        // Frames shown already: this connection takes the room back (a restart, a lost one).
        words_.connected(frames_ > 0, now_ms());
        frames_ = 0;
        reconnect_at_.reset();
        socket_ = std::make_unique<RoomSocket>(socket_url(address_, secure()), net::kSubprotocol);
    }

    // The first message: back to our seat when we hold one, else into the room, else a
    // new room.
    std::string hello() const {
        net::Hello hello;
        hello.hints = hints_;
        hello.again = true;  // the page offers another game, by a button and a key
        if (rejoin_) {
            hello.kind = net::Hello::Kind::rejoin;
            hello.code = address_.room;
            hello.seat = rejoin_->seat;
            hello.secret = rejoin_->secret;
        } else if (!address_.room.empty()) {
            hello.kind = net::Hello::Kind::join;
            hello.code = address_.room;
        } else {
            hello.kind = net::Hello::Kind::create;
            hello.computer_seat = computer_seat_.value_or(0);
        }
        return net::hello_message(hello);
    }

    bool watching() const { return view_.welcomed && view_.seat == 0; }

    void take_socket_events() {
        while (socket_ && !finished_) {
            auto event = socket_->take();
            if (!event) break;
            if (std::holds_alternative<SocketOpened>(*event)) {
                socket_->send_text(hello());
            } else if (auto* message = std::get_if<SocketMessage>(&*event)) {
                take_message(*message);
            } else if (auto* closed = std::get_if<SocketClosed>(&*event)) {
                socket_closed(*closed);
            }
        }
    }

    void take_message(const SocketMessage& message) {
        if (!message.text) return leave(4400, "malformed: a binary message", "The server sent what this page cannot read.");
        // The browser has gathered the message already; past the bound the native clients
        // keep, the page leaves as they do (with 4400: a page may not close with 1009).
        if (message.data.size() > net::kMaxServerMessage)
            return leave(4400, "malformed: message too big", "The server sent a message larger than any room sends.");
        // What a bad message did to the view before its bad line is never shown: the page
        // leaves, since it can no longer trust what it shows.
        net::ClientView before = view_;
        net::ServerUpdate update = net::apply_server_message(message.data, view_);
        if (!update.error.empty())
            return leave(4400, "malformed", "The server sent what this page cannot read (" + update.error + ").");
        show_words(page_of(view_), words_.after_message(message.data, before, now_ms()), words_.narrator());
        if (update.welcome) {
            welcomed_ = true;
            attempts_ = 0;
            restart_since_.reset();
            if (address_.room.empty()) {
                RoomAddress named = address_;
                named.room = view_.code;
                js_name_room_in_address(join_text(named).c_str(), false);
            }
            address_.room = view_.code;
            watched_ = watching();
            if (!watching()) {
                rejoin_ = Rejoin{view_.seat, view_.secret};
                js_remember_seat(view_.code.c_str(), (std::to_string(view_.seat) + " " + view_.secret).c_str());
            }
        }
        if (update.screen && view_.have_screen) ++frames_;
        if (update.screen) slide_sent_ = false;
        for (const net::Tone& tone : update.tones) speaker(tone.hz, tone.room_ms);
        if (update.game) {
            // The seats swapped: a reload or a dropped connection takes back the seat now played.
            rematch_open_ = false;
            if (!watching()) {
                rejoin_ = Rejoin{view_.seat, view_.secret};
                js_remember_seat(view_.code.c_str(), (std::to_string(view_.seat) + " " + view_.secret).c_str());
            }
        }
        if (update.again && view_.result) rematch_open_ = true;
        // The score stands beside the picture once there is a next game to play.
        if ((update.score || update.game || update.again) && (rematch_open_ || view_.game > 1))
            set_strip(kScoreSource, score_line(view_), kSaidByTheWords);
        if (update.end) {
            ended_ = true;
            rematch_open_ = false;
            set_strip(kStripSource, closed_line(view_), kSaidByTheWords);
            set_strip(kFoundSource, found_again(view_, secure()));
            if (*view_.ended == "server-stopping" || *view_.ended == "player-left")
                js_no_new_room("The game has ended, and its server with it: there is no room to play again in.");
        } else if (rematch_open_) {
            set_strip(kStripSource, rematch_line(view_), kSaidByTheWords);
            set_strip(kFoundSource, found_again(view_, secure()));
        } else if (update.welcome || update.link || update.seats || update.claimable || update.game) {
            set_strip(notice(view_, secure()));
            set_strip(kFoundSource, "");
        }
        bool may_claim = !watching() && view_.claimable == view_.seat && !ended_;
        js_offer_buttons(rematch_open_ && !watching() && !view_.asked_again[view_.seat - 1], may_claim);
        // The room's hint beside its notice; a room that ended or a new connection has none.
        if (update.hint || update.end || update.welcome) set_strip(kHintSource, update.end ? "" : view_.hint);
        if (update.welcome || update.link || update.seats) reserve_strip(longest_game_end(view_, secure()));
        report();
    }

    void socket_closed(const SocketClosed& closed) {
        socket_.reset();
        if (ended_ || left_) {
            finished_ = true;
            return;
        }
        // A server that restarts keeps the room: players and watchers come back to it, while
        // it starts again, for as long as net/reconnect.h says.
        std::uint64_t now = now_ms();
        if (closed.code == kServiceRestart && !restart_since_) {
            restart_since_ = now;
            attempts_ = 0;
        }
        // Until the server, back, says the room is not there: no try after that finds it.
        if (restart_since_ && closed.code != kNoSuchRoom && (rejoin_ || watched_) &&
            now - *restart_since_ < net::kRestartRetryMs) {
            reconnect_at_ = now + net::restart_retry_wait_ms(static_cast<unsigned>(attempts_++));
            // Plain sentences: the strip is spoken, and a screen reader reads "..." out.
            set_strip(std::string(net::kRestartingNotice) + "; joining room " + address_.room + " again.");
            return;
        }
        // A player takes their seat back with its secret; a watcher simply comes back to watch.
        bool may_rejoin = (rejoin_ && (closed.code == kAbnormalClosure || closed.code == kSeatTaken)) ||
                          (watched_ && closed.code == kAbnormalClosure);
        if (may_rejoin && attempts_ < kRejoinAttempts) {
            reconnect_at_ = now_ms() + (kFirstRejoinDelayMs << attempts_);
            ++attempts_;
            set_strip(kHintSource, "");
            set_strip("The connection to room " + address_.room + " was lost; joining it again.");
            return;
        }
        // A room that is gone may have left its game behind.
        if (closed.code == kNoSuchRoom && !address_.room.empty() && fetch_kept_game()) {
            finished_ = true;
            return;
        }
        // The reason is the server's words: shown escaped, as every front end shows them.
        std::string why = closed.reason.empty() ? "the server cannot be reached" : net::escaped(closed.reason);
        if (restart_since_ && closed.code == kNoSuchRoom) why = "the room ended while the server restarted";
        set_strip(kHintSource, "");
        // A code this page never got into: there was no room to leave.
        no_room_ = closed.code == kNoSuchRoom && !welcomed_ && !restart_since_;
        if (no_room_) set_strip("No room " + address_.room + " here.");
        else set_strip("Left the room: " + why + " (" + std::to_string(closed.code) + ").");
        finished_ = true;
    }

    // The room's key script, if its server keeps one: true when it was read whole. Too long
    // a script is no game a room played: the room is then left as any room that is gone.
    bool fetch_kept_game() {
        std::string keys(kLargestKeptGame, '\0');
        std::string url = keys_url(address_, secure());
        int length = js_fetch_kept_keys(url.c_str(), keys.data(), kLargestKeptGame, kKeptGameTimeoutMs);
        if (length < 0) return false;
        keys.resize(static_cast<std::size_t>(length));
        kept_ = KeptGame{address_, std::move(keys)};
        return true;
    }

    // Leaves the room, closing the socket with `code` and `reason`, and says why on the strip.
    void leave(unsigned short code, const char* reason, const std::string& words) {
        left_ = true;
        // The hint was the room's: a page that left it has none.
        set_strip(kHintSource, "");
        set_strip(words);
        if (socket_) socket_->close(code, reason);
        else finished_ = true;
    }

    void take_page_events() {
        while (auto event = take_event()) {
            const auto* key = std::get_if<KeyEvent>(&*event);
            if (!key) continue;  // key releases, focus and the mouse mean nothing to a room
            keyboard::Effect effect = pc_effect_of(*key);
            if (effect.kind == keyboard::Effect::Kind::break_key) {
                leave(1000, "", "You left the room.");
            } else if (effect.kind == keyboard::Effect::Kind::key && socket_ && view_.welcomed && !watching() &&
                       (rematch_open_ || effect.key.scan == kClaimScan)) {
                // The page's own keys: another game while the room waits for one, and the claim.
                bool again = rematch_open_ && (effect.key.character == 'a' || effect.key.character == 'A');
                if (again && !view_.asked_again[view_.seat - 1]) socket_->send_text("again\n");
                if (effect.key.scan == kClaimScan && view_.claimable == view_.seat) socket_->send_text("claim\n");
            } else if (effect.kind == keyboard::Effect::Kind::key) {
                // A key that asks is answered here, from the page's copy of the screen, and
                // never reaches the room.
                if (auto asked = page_question(effect.key)) {
                    pc::VideoBuffer page = page_of(view_);
                    show_words(page, answer(words_.narrator(), *asked, page), words_.narrator());
                } else if (socket_ && view_.welcomed && !watching()) {
                    type(effect.key);
                }
            }
        }
    }

    // Sends the person's key to the room, or with moves by cell numbers, the keys the cell
    // makes (none, or the Tabs and the arrow of a slide). One key per press: a held key's
    // repeats would pile up in the room's queue while the other player moves.
    void type(pc::Key key) {
        std::vector<pc::Key> keys{key};
        if (cell_moves_) {
            // Until the room shows a slide just sent, its screen no longer holds the move.
            std::optional<players::MoveRequest> request;
            if (!slide_sent_) request = players::read_move_request(page_of(view_));
            players::TypedKey typed = cells_.typed(key, request, words_.narrator().sides());
            if (!typed.said.empty()) {
                say_words(typed.said, typed.urgent);
                words_.narrator().said(typed.said);
            }
            slide_sent_ = slide_sent_ || typed.slide;
            keys = typed.keys;
        }
        for (const pc::Key& each : keys) {
            words_.narrator().note_own_key(each);
            socket_->send_text(net::key_line(each));
        }
    }

    void sleep() {
        std::uint64_t now = now_ms();
        if (view_.have_screen) display_.present(screen_of(view_));
        if (socket_ && socket_->has_events()) return;
        if (reconnect_at_ && now >= *reconnect_at_) return connect();
        std::optional<std::uint64_t> wake = reconnect_at_;
        // The page blinks by itself; the loop still looks in at each blink change, the pace
        // its handling of the socket and of reconnection was written and tested against.
        if (view_.have_screen)
            if (auto blink = host::next_picture_change(screen_of(view_), now); blink && (!wake || *blink < *wake)) wake = blink;
        std::optional<double> timeout;
        if (wake) timeout = *wake > now ? static_cast<double>(*wake - now) : 0.0;
        sleep_until_event(timeout, false);
    }

    void set_strip(const std::string& text) { set_strip(kStripSource, text); }
    // `said_by_the_words`: the words' live region says this line already (the result, the
    // score, the offer, the room's end): the strip shows it quietly.
    static constexpr bool kSaidByTheWords = true;
    void set_strip(std::string_view source, const std::string& text, bool said_by_the_words = false) {
        if (strip_.set(source, text)) show_strip(strip_.text(), said_by_the_words);
    }

    // The room the strip keeps below the picture, for `text` (only its size matters).
    void reserve_strip(const std::string& text) {
        if (text == reserved_) return;
        reserved_ = text;
        js_reserve_strip(text.c_str());
    }

    void report() const { js_report_room(view_.code.c_str(), view_.seat, watching(), frames_); }

    RoomAddress address_;
    std::optional<int> computer_seat_;
    bool hints_;
    bool cell_moves_;  // slides typed as two cell numbers
    double start_ms_;
    players::CellMoves cells_;
    bool slide_sent_ = false;  // a slide's keys went out and the room has not yet shown a frame
    std::optional<Rejoin> rejoin_;
    std::optional<std::uint64_t> restart_since_;  // the server said it restarts, at this time
    std::unique_ptr<RoomSocket> socket_;
    net::ClientView view_;
    RoomWords words_;
    CanvasDisplay display_;
    host::StripLines strip_;
    std::string reserved_;  // what the strip keeps room for
    std::optional<std::uint64_t> reconnect_at_;
    int attempts_ = 0, frames_ = 0;
    bool watched_ = false;  // the page was welcomed as a watcher
    bool welcomed_ = false;  // once in the room, on any connection
    bool no_room_ = false;   // the server has no room of the code, and this page was never in it
    bool ended_ = false, left_ = false, finished_ = false;
    bool rematch_open_ = false;  // the game ended and the room waits for both to play again
    std::optional<KeptGame> kept_;  // the room is gone, and this is its game
};

}  // namespace


PageRoom room_of_page() {
    if (auto join = location_part(3)) {
        if (auto address = join_address(*join)) return *address;
        return BadJoin{"?join= names no server: it takes HOST[:PORT] to open a room, HOST[:PORT]/ROOM to join one."};
    }
    auto protocol = location_part(0);
    if (protocol != "http:" && protocol != "https:") return NoRoom{};
    if (auto address = served_room_address(location_part(1).value_or(""), location_part(2).value_or("")))
        return *address;
    return NoRoom{};
}

std::optional<KeptGame> run_room_client(RoomAddress address, std::optional<int> computer_seat, bool hints,
                                        bool cell_moves) {
    RoomClient client(std::move(address), computer_seat, hints, cell_moves);
    return client.run();
}

void offer_new_room(const RoomAddress& address) {
    RoomAddress server_only = address;
    server_only.room.clear();
    js_name_room_in_address(join_text(server_only).c_str(), true);
}

}  // namespace web

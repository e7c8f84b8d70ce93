#include "far_machine.h"

#include <algorithm>
#include <csignal>

#include "pc.h"
#include "reconnect.h"
#include "room_words.h"
#include "room_links.h"
#include "room_news.h"

namespace client {

namespace {

// How often the local machine looks for the room's frames: well under a frame of a
// person's reaction, and idle otherwise.
constexpr unsigned kStepMs = 4;
// How long the room has to answer the last keys of an input that has ended.
constexpr std::uint64_t kHearTheLastKeysMs = 1000;

// The keys this client keeps for itself, named on its screens: they never reach the room.
constexpr pc::Key kClaimKey{0x44, 0};  // F10: the game is yours, the other seat away too long
constexpr std::uint8_t kEscScan = 0x01;
bool is_again_key(pc::Key key) { return key.character == 'a' || key.character == 'A'; }

// A line of text on the local page, centred, in the PC's colours.
void put_centred(pc::Machine& machine, int row, const std::string& text, std::uint8_t attribute) {
    std::string shown = text.substr(0, pc::kScreenColumns);
    int column = (pc::kScreenColumns - static_cast<int>(shown.size())) / 2;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        int offset = row * pc::kRowBytes + (column + static_cast<int>(i)) * 2;
        machine.video.write(offset, static_cast<std::uint8_t>(shown[i]));
        machine.video.write(offset + 1, attribute);
    }
}

}  // namespace

std::string cannot_read(const std::string& error) { return "the server sent what this client cannot read (" + error + ")"; }

FarMachine::FarMachine(pc::Host& inner, std::unique_ptr<RoomConnection> client, const RoomAddress& address,
                       const net::Hello& hello, net::ClientView& view, std::function<void(const std::string&)> title)
    : pc::HostLayer(inner), client_(std::move(client)), address_(address), hello_(hello), view_(view),
      title_(std::move(title)) {}

void FarMachine::program() {
    // It looks for keys between its steps, as a game does, so a front end that hands
    // over the keys typed one at a time when the program looks (the words) sends them too.
    for (;;) {
        pc::delay(kStepMs);
        pc::kbhit();
    }
}

void FarMachine::look_for_keys(pc::Machine& machine) {
    apply(machine);
    send_typed(machine);
    inner().look_for_keys(machine);
    send_typed(machine);
    leave_if_input_ended();
}
void FarMachine::wait_for_key(pc::Machine& machine) { pass_time(machine, kStepMs); }

void FarMachine::pass_time(pc::Machine& machine, unsigned ms) {
    apply(machine);
    send_typed(machine);
    inner().pass_time(machine, ms);
    send_typed(machine);
    leave_if_input_ended();
}

void FarMachine::leave_if_input_ended() {
    // This program never waits for a key, so the front end never finds that none will come:
    // input at its end (a pipe run dry) is the person gone, who leaves as Esc at the wait
    // does, the seat kept for a rejoin while the room lasts; the status is a hang-up's, as alone.
    // It leaves a moment later, so the room's answer to the last keys piped in is heard.
    if (!inner().input_ended()) return;
    std::uint64_t now = now_ms();
    if (!input_ended_at_) input_ended_at_ = now;
    if (now - *input_ended_at_ < kHearTheLastKeysMs) return;
    client_->leave();
    if (words_) tell(kInputEndedInRoom, false);
    throw pc::Halt{pc::Halt::Cause::signal, 128 + SIGHUP};
}

void FarMachine::send_typed(pc::Machine& machine) {
    while (!machine.keyboard.empty()) {
        pc::Key key = machine.keyboard.take();
        if (key == pc::kCtrlC) {
            // Leaving: the room's PC never sees it. The status is the interrupt's, as where
            // the terminal's own Ctrl+C ends the front end.
            client_->leave();
            throw pc::Halt{pc::Halt::Cause::break_key, 130};
        }
        if (at_end_screen_) {
            // This client's own screen: its keys are its own.
            if (key.scan == kEscScan) {
                client_->leave();
                ending_ = "you left after the game";
                if (words_) tell("You left the room.", false);
                throw pc::Halt{pc::Halt::Cause::exit, 0};
            }
            if (view_.seat && is_again_key(key) && !view_.asked_again[view_.seat - 1]) client_->send_line("again");
            continue;
        }
        if (key == kClaimKey) {
            if (view_.seat && view_.claimable == view_.seat) client_->send_line("claim");
            continue;
        }
        if (view_.seat) client_->send_key(key);
    }
}

void FarMachine::show_end_screen(pc::Machine& machine) {
    at_end_screen_ = true;
    for (int offset = 0; offset < pc::kVideoBytes; offset += 2) {
        machine.video.write(offset, ' ');
        machine.video.write(offset + 1, 0x07);
    }
    machine.cursor.shape = pc::Cursor::hidden;
    if (words_) return;
    put_centred(machine, 7, net::result_words(view_) + ".", 0x0f);
    put_centred(machine, 9, "Score: " + net::score_words(view_) + ".", 0x07);
    // The room closed at the wait: the screen that stays says so, and offers no keys that
    // would go nowhere.
    if (view_.ended) {
        put_centred(machine, 12, net::room_closed_news(view_), 0x0e);
        return;
    }
    put_centred(machine, 12, net::again_words(view_) + ".", 0x0e);
    if (view_.seat) {
        bool asked = view_.asked_again[view_.seat - 1];
        if (!asked)
            put_centred(machine, 15, "A: play again, the seats swapped (you would play " + std::to_string(3 - view_.seat) + ")",
                        0x07);
        put_centred(machine, 16, "Esc: leave the room", 0x07);
    } else {
        put_centred(machine, 16, "Ctrl+C: stop watching", 0x07);
    }
}

void FarMachine::apply(pc::Machine& machine) {
    bool seats_changed = !shown_once_, score_changed = false, end_screen_changed = false;
    bool hint_changed = !shown_once_ && !view_.hint.empty();
    if (!shown_once_ && view_.have_screen) {
        for (int offset = 0; offset < pc::kVideoBytes; ++offset) machine.video.write(offset, view_.screen.page[offset]);
        machine.cursor = view_.screen.cursor;
    }
    shown_once_ = true;
    for (const std::string& message : client_->take_messages()) {
        unsigned tone_before = view_.screen.tone_hz;
        const net::ClientView before = view_;
        net::ServerUpdate update = net::apply_server_message(message, view_);
        if (words_ && update.error.empty()) tell_play_again(before);
        seats_changed |= update.seats || update.welcome || update.link || update.claimable;
        score_changed |= update.score || update.game || update.welcome;
        if (update.game) at_end_screen_ = rematch_open_ = false;  // the next game's whole screen follows
        if (update.again && view_.result) rematch_open_ = score_changed = true;
        end_screen_changed |= update.again || update.result;
        hint_changed |= update.hint;
        if (update.screen && view_.have_screen && !at_end_screen_) {
            for (int offset = 0; offset < pc::kVideoBytes; ++offset) machine.video.write(offset, view_.screen.page[offset]);
            machine.cursor = view_.screen.cursor;
        }
        if (view_.screen.tone_hz != tone_before) {
            machine.speaker_hz = view_.screen.tone_hz;
            inner().speaker(machine, view_.screen.tone_hz);
        }
        if (!update.error.empty()) {
            ending_ = cannot_read(update.error);
            failed_ = true;
            client_->leave();
            throw pc::Halt{pc::Halt::Cause::exit, 1};
        }
    }
    // The notice waits for the room's screen, so the words tell the screen first.
    notice_due_ |= seats_changed;
    // Back, in words, as soon as the room's screen is: at the wait for another game too, where
    // the notice waits for the next game.
    if (words_ && back_at_ && !back_told_ && view_.have_screen) {
        tell(net::kGameBackNews, false);
        back_told_ = true;
    }
    // While the room waits for another game the words say what matters (a player who goes
    // ends the room); the notice catches up when the next game begins.
    if (notice_due_ && view_.have_screen && !(words_ && view_.again_wait) && !awaiting_the_others()) {
        notice_due_ = false;
        back_at_.reset();
        show_notice();
        tell_news();
    }
    // The score stands beside the picture once there is a next game to play: a room that
    // ends with its first game has none to keep.
    // The words said it with the game's result.
    if (!words_ && score_changed && (rematch_open_ || view_.game > 1)) set_strip_line("score", "Score: " + net::score_words(view_));
    // The room waits for both players to play again: this client's own end screen.
    if (end_screen_changed && view_.result && !view_.ended) show_end_screen(machine);
    // The room's hints go on this front end's own strip, beside its notice.
    if (hint_changed) set_strip_line("hints", view_.hint);
    if (view_.ended) {
        if (at_end_screen_) show_end_screen(machine);
        net::RoomEnding ending = net::room_ending(*view_.ended, view_.seat);
        ending_ = ending.words;
        // After a game, a room that ends says how that game went and who did not play on.
        if (view_.result && ending.by_course) {
            ending_ = net::result_words(view_) + "; score " + net::score_words(view_);
            if (view_.seat && !view_.asked_again[2 - view_.seat] && view_.asked_again[view_.seat - 1])
                ending_ += "; your friend did not play again";
            else if (view_.again_wait)
                ending_ += "; " + net::no_other_game_words(view_);
        }
        tell(net::room_closed_news(view_), false);
        failed_ = !ending.by_course;
        throw pc::Halt{pc::Halt::Cause::exit, failed_ ? 1 : 0};
    }
    if (auto ended = client_->ended()) {
        if (rejoin(machine)) return;
        // Closed without an end line: the server's reason for the close, or the connection
        // lost for good (the seat may still be taken back while the room lasts).
        bool closed = client_->closed_by_server();
        net::RoomEnding ending = net::room_ending(*ended, view_.seat);
        ending_ = !closed ? *ended : ending.known ? ending.words : "the server closed the connection: " + *ended;
        may_rejoin_ = !closed;
        failed_ = true;
        throw pc::Halt{pc::Halt::Cause::exit, 1};
    }
    lost_at_.reset();
}

bool FarMachine::rejoin(pc::Machine& machine) {
    bool restarting = restarting_ || client_->restarting();
    bool player = view_.seat && !view_.secret.empty();
    if (!restarting && (!player || (!lost_at_ && !client_->lost()))) return false;
    std::uint64_t now = now_ms();
    if (!lost_at_) {
        lost_at_ = now;
        next_try_at_ = now + (restarting ? net::restart_retry_wait_ms(0) : 0);
        attempts_ = restarting ? 1 : 0;
        restarting_ = restarting;
        notice_.clear();
        // The hint was for the room's screen as it was; the welcome back brings it again.
        view_.hint.clear();
        set_strip_line("hints", "");
        if (restarting) {
            // Plain sentences: the words say the strip, and a screen reader reads "..." out.
            set_strip_line("room", std::string(net::kRestartingNotice) + "; joining room " + view_.code + " again.");
            if (title_) title_(net::kRestartingNotice);
        } else {
            set_strip_line("room", "The connection dropped; taking seat " + std::to_string(view_.seat) + " back.");
            if (title_) title_("The connection dropped: rejoining");
        }
    }
    if (now - *lost_at_ > (restarting_ ? net::kRestartRetryMs : 60'000)) return false;
    if (now < *next_try_at_) return true;
    next_try_at_ = now + (restarting_ ? net::restart_retry_wait_ms(attempts_++) : 1000);
    // A watcher comes back to watch; a player asks what it asked at first (hints, play
    // again), or the room would take the seat back without them.
    net::Hello hello = hello_;
    hello.kind = player ? net::Hello::Kind::rejoin : net::Hello::Kind::join;
    hello.code = view_.code;
    hello.seat = view_.seat;
    hello.secret = view_.secret;
    hello.computer_seat = 0;
    auto again = client_->fresh();
    std::string error;
    // The screen stays as it was meanwhile; the welcome brings the whole of it again.
    if (!again->connect(address_, hello, 1000, error)) {
        // The server answers, and the room is gone: it ended under us (a restart that kept
        // no room, or a server killed), and no try after this one would find it.
        if (again->no_such_room()) {
            ending_ = std::string("the room ended while ") +
                      (restarting_ ? "the server restarted" : "the connection was down");
            tell("The room has closed: " + ending_.substr(std::string_view("the room ").size()) + ".", false);
            failed_ = true;
            throw pc::Halt{pc::Halt::Cause::exit, 1};
        }
        return true;
    }
    client_ = std::move(again);
    back_at_ = now;
    back_told_ = false;
    lost_at_.reset();
    restarting_ = false;
    view_.have_screen = false;
    view_.welcomed = false;  // the new connection begins with a welcome of its own
    shown_once_ = false;
    (void)machine;
    return true;
}

bool FarMachine::awaiting_the_others() const {
    // The others lost the server as this client did, and come back on waits of their own: a
    // seat away just after this client came back is their news only once it stays away.
    if (!words_ || !back_at_ || now_ms() - *back_at_ >= net::kOthersBackMs) return false;
    for (int seat = 1; seat <= 2; ++seat)
        if (seat != view_.seat && view_.seats[seat - 1] == net::SeatState::away) return true;
    return false;
}

void FarMachine::tell_news() {
    // What the room held when this front end started is its notice's, not news.
    if (!news_from_) news_from_.emplace(std::to_array(view_.seats));
    net::SeatState before[2] = {(*news_from_)[0], (*news_from_)[1]};
    std::string news = net::room_news(view_.seat, before, view_.seats, view_.again_wait);
    *news_from_ = std::to_array(view_.seats);
    if (!news.empty()) tell(news, false);
}

void FarMachine::tell_play_again(const net::ClientView& before) {
    std::uint64_t now = now_ms();
    if (view_.again_wait && !before.again_wait) again_since_ms_ = now;
    std::uint64_t waited_s = (now - again_since_ms_) / 1000;
    unsigned left = net::kAgainWaitSeconds - static_cast<unsigned>(std::min<std::uint64_t>(waited_s, net::kAgainWaitSeconds));
    // The notice names the claim's key when a walkover is there to claim, and the words say it.
    std::string news = net::play_again_news(before, view_, {.again = "A", .leave = "Esc", .claim = {}}, left);
    if (!news.empty()) tell(news, false);
}

void FarMachine::show_notice() {
    std::string notice;
    if (view_.seat == 0) {
        notice = "Watching room " + view_.code + ": " + net::seats_words(view_);
        if (view_.watchers > 1) notice += " (" + std::to_string(view_.watchers) + " watching)";
    } else {
        int other = 3 - view_.seat;
        net::SeatState friend_state = view_.seats[other - 1];
        if (friend_state == net::SeatState::empty) {
            notice = "Player " + std::to_string(other) + " joins " + net::ways_in(view_, address_.tls);
            if (net::only_this_machine(view_.link_join)) notice += std::string(" ") + net::kOnlyThisMachineShort;
        }
        else if (friend_state == net::SeatState::away && view_.claimable == view_.seat)
            notice = "Player " + std::to_string(other) + " is away too long: F10 claims the game";
        else if (friend_state == net::SeatState::away)
            notice = "Player " + std::to_string(other) + " dropped out; waiting for them to rejoin";
        else if (friend_state == net::SeatState::computer)
            notice = "Room " + view_.code + ": you play " + std::to_string(view_.seat) + ", the computer plays " +
                     std::to_string(other) + "; a friend can watch " + net::ways_in(view_, address_.tls);
        else
            notice = "Room " + view_.code + ": you play " + std::to_string(view_.seat);
        if (view_.watchers) notice += " (" + std::to_string(view_.watchers) + " watching)";
    }
    if (notice == notice_) return;
    notice_ = notice;
    set_strip_line("room", notice);
    if (title_) title_(notice);
}

}  // namespace client

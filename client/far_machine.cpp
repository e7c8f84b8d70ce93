#include "far_machine.h"

#include "pc.h"
#include "reconnect.h"
#include "room_news.h"

namespace client {

namespace {

// How often the local machine looks for the room's frames: well under a frame of a
// person's reaction, and idle otherwise.
constexpr unsigned kStepMs = 4;

}  // namespace

FarMachine::FarMachine(pc::Host& inner, std::unique_ptr<RoomConnection> client, const RoomAddress& address,
                       net::ClientView& view, std::function<void(const std::string&)> title)
    : pc::HostLayer(inner), client_(std::move(client)), address_(address), view_(view), title_(std::move(title)) {}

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
}
void FarMachine::wait_for_key(pc::Machine& machine) { pass_time(machine, kStepMs); }

void FarMachine::pass_time(pc::Machine& machine, unsigned ms) {
    apply(machine);
    send_typed(machine);
    inner().pass_time(machine, ms);
    send_typed(machine);
}

void FarMachine::send_typed(pc::Machine& machine) {
    while (!machine.keyboard.empty()) {
        pc::Key key = machine.keyboard.take();
        if (key == pc::kCtrlC) {
            // Leaving: the room's PC never sees it.
            client_->leave();
            ending_ = "left";
            throw pc::Halt{pc::Halt::Cause::break_key, 0};
        }
        if (view_.seat) client_->send_key(key);
    }
}

void FarMachine::apply(pc::Machine& machine) {
    bool seats_changed = !shown_once_;
    bool hint_changed = !shown_once_ && !view_.hint.empty();
    if (!shown_once_ && view_.have_screen) {
        for (int offset = 0; offset < pc::kVideoBytes; ++offset) machine.video.write(offset, view_.screen.page[offset]);
        machine.cursor = view_.screen.cursor;
    }
    shown_once_ = true;
    for (const std::string& message : client_->take_messages()) {
        unsigned tone_before = view_.screen.tone_hz;
        net::ServerUpdate update = net::apply_server_message(message, view_);
        seats_changed |= update.seats || update.welcome || update.link;
        hint_changed |= update.hint;
        if (update.screen && view_.have_screen) {
            for (int offset = 0; offset < pc::kVideoBytes; ++offset) machine.video.write(offset, view_.screen.page[offset]);
            machine.cursor = view_.screen.cursor;
        }
        if (view_.screen.tone_hz != tone_before) {
            machine.speaker_hz = view_.screen.tone_hz;
            inner().speaker(machine, view_.screen.tone_hz);
        }
        if (!update.error.empty()) {
            ending_ = "the server sent what this client cannot read (" + update.error + ")";
            failed_ = true;
            client_->leave();
            throw pc::Halt{pc::Halt::Cause::exit, 1};
        }
    }
    // The notice waits for the room's screen, so the words tell the screen first.
    notice_due_ |= seats_changed;
    if (notice_due_ && view_.have_screen) {
        notice_due_ = false;
        show_notice();
        tell_news();
    }
    // The room's hints go on this front end's own strip, beside its notice.
    if (hint_changed) set_strip_line("hints", view_.hint);
    if (view_.ended) {
        ending_ = *view_.ended;
        tell(net::room_end_news(ending_), false);
        throw pc::Halt{pc::Halt::Cause::exit, 0};
    }
    if (auto ended = client_->ended()) {
        if (rejoin(machine)) return;
        ending_ = *ended;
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
        if (restarting) {
            set_strip_line("room", std::string(net::kRestartingNotice) + ": joining room " + view_.code + " again...");
            if (title_) title_(net::kRestartingNotice);
        } else {
            set_strip_line("room", "The connection dropped: taking seat " + std::to_string(view_.seat) + " back...");
            if (title_) title_("The connection dropped: rejoining");
        }
    }
    if (now - *lost_at_ > (restarting_ ? net::kRestartRetryMs : 60'000)) return false;
    if (now < *next_try_at_) return true;
    next_try_at_ = now + (restarting_ ? net::restart_retry_wait_ms(attempts_++) : 1000);
    // A watcher comes back to watch.
    net::Hello hello{player ? net::Hello::Kind::rejoin : net::Hello::Kind::join, view_.code, view_.seat, view_.secret, 0};
    auto again = client_->fresh();
    std::string error;
    // The screen stays as it was meanwhile; the welcome brings the whole of it again.
    if (!again->connect(address_, hello, 1000, error)) return true;
    client_ = std::move(again);
    lost_at_.reset();
    restarting_ = false;
    view_.have_screen = false;
    view_.welcomed = false;  // the new connection begins with a welcome of its own
    shown_once_ = false;
    (void)machine;
    return true;
}

void FarMachine::tell_news() {
    // What the room held when this front end started is its notice's, not news.
    if (!news_from_) news_from_.emplace(std::to_array(view_.seats));
    net::SeatState before[2] = {(*news_from_)[0], (*news_from_)[1]};
    std::string news = net::room_news(view_.seat, before, view_.seats);
    *news_from_ = std::to_array(view_.seats);
    if (!news.empty()) tell(news, false);
}

void FarMachine::show_notice() {
    std::string notice;
    if (view_.seat == 0) {
        notice = "Watching room " + view_.code + ": both seats are taken";
    } else {
        int other = 3 - view_.seat;
        net::SeatState friend_state = view_.seats[other - 1];
        if (friend_state == net::SeatState::empty)
            notice = "Player " + std::to_string(other) + " joins at " + view_.link_url + " or with tapatan --join " +
                     view_.link_join;
        else if (friend_state == net::SeatState::away)
            notice = "Player " + std::to_string(other) + " dropped out; waiting for them to rejoin";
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

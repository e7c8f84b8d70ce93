#include "room.h"

#include <chrono>

#include "computer_player.h"
#include "coroutine.h"
#include "game.h"
#include "hint_layer.h"
#include "key_turn.h"
#include "machine.h"
#include "recorder.h"
#include "room_host.h"
#include "room_log.h"
#include "room_resume.h"
#include "screen_reader.h"
#include "solver.h"

namespace server {

namespace {

std::uint64_t steady_ns() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

constexpr std::uint8_t kEscScan = 0x01;

}  // namespace

Room::Room(std::string code, ComputerSeat computer, RoomEvents& events, bool hints, std::shared_ptr<RoomLog> log,
           std::optional<RoomHistory> resume)
    : code_(std::move(code)),
      computer_(computer),
      events_(events),
      start_ns_(steady_ns()),
      hints_wanted_(hints),
      log_(std::move(log)),
      resume_(std::move(resume)),
      typists_(computer.seat) {}

Room::~Room() {
    stop();
    if (thread_started_) pthread_join(thread_, nullptr);
    if (coroutine_) {
        // Its home resumes it once more after the stop, and it ends there.
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return coroutine_over_; });
    }
}

bool Room::start(std::size_t stack_bytes, RoomsAs as) {
    if (as == RoomsAs::coroutines) {
        as_coroutine_ = true;
        try {
            coroutine_ = std::make_unique<Coroutine>(stack_bytes, [this] { run_game(); });
        } catch (const std::bad_alloc&) {
            return false;
        }
        {
            std::lock_guard lock(mutex_);
            parked_ = handed_over_ = true;
        }
        events_.room_runnable(*this);
        return true;
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stack_bytes);
    thread_started_ = pthread_create(&thread_, &attributes, &Room::thread_main, this) == 0;
    pthread_attr_destroy(&attributes);
    return thread_started_;
}

void Room::resume() {
    {
        std::lock_guard lock(mutex_);
        parked_ = handed_over_ = false;
    }
    globals_.swap_with_thread();
    coroutine_->resume();
    globals_.swap_with_thread();
    if (!coroutine_->ended()) return;
    // Whoever destroys the room waits for this; nothing of the room is touched after it.
    std::lock_guard lock(mutex_);
    coroutine_over_ = true;
    wake_.notify_all();
}

void Room::time_is_up() {
    bool hand_over;
    {
        std::lock_guard lock(mutex_);
        hand_over = hand_over_locked();
    }
    wake(hand_over);
}

bool Room::hand_over_locked() {
    if (!as_coroutine_ || !parked_ || handed_over_) return false;
    handed_over_ = true;
    return true;
}

void Room::wake(bool hand_over) {
    if (!as_coroutine_) {
        wake_.notify_one();
    } else if (hand_over) {
        events_.room_runnable(*this);
    }
}

void* Room::thread_main(void* self) {
    static_cast<Room*>(self)->run_game();
    return nullptr;
}

void Room::run_game() {
    {
        RoomHost host(*this);
        // The hints read the room's screen like any player's and write to the room's strip,
        // under the seats, so they see every screen the program asks at.
        players::HintLayer hints(host, players::solved_game());
        hint_layer_ = &hints;
        hints.set_shown(false);
        follow_hints_wanted();
        SeatLayer first(hints, *this, 1);
        SeatLayer second(first, *this, 2);
        pc::Host* outermost = &second;
        // The computer draws from a counted source: a resumed one goes on where it was. Each
        // holds a random source of a few kilobytes: only a room with a computer has them, and
        // on the heap, so the game's deepest call stays on as few pages of its stack as may be.
        std::unique_ptr<players::ComputerPlayer> computer;
        if (computer_.seat) {
            CountedChoices choices(players::chooser_for(computer_.level, players::solved_game()), computer_.seed,
                                   resume_ ? resume_->computer_draws : 0, log_.get());
            computer = std::make_unique<players::ComputerPlayer>(second, static_cast<players::Player>(computer_.seat),
                                                                 choices.chooser(), computer_.seed);
            outermost = computer.get();
        }
        // A resumed room plays its journal again with nobody else at the keyboard; the
        // recorder outside it writes each key down on the PC's game clock, as --record does.
        std::optional<ResumeLayer> resuming;
        if (resume_)
            outermost = &resuming.emplace(*outermost, resume_->keys, [this](const pc::Machine& m) { note_winner(m.video); });
        std::optional<JournalSink> sink;
        std::optional<replay::Recorder> recorder;
        if (log_) {
            sink.emplace(*log_, typists_, resuming ? resuming->replayed() : 0);
            outermost = &recorder.emplace(*outermost, *sink);
        }
        pc::Machine machine(*outermost);
        // Each room's thread starts with the program's globals at their first values.
        machine.run([] { pc::main(); });
        // The last screen (the credits' end) goes out before the room says it ended.
        publish(net::ScreenRef{machine.video.bytes(), machine.cursor, 0});
        hint_layer_ = nullptr;
    }
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    events_.room_ended(*this);
}

bool Room::offer_key(int seat, pc::Key key) {
    bool hand_over;
    {
        std::lock_guard lock(mutex_);
        auto& queue = keys_[seat - 1];
        if (queue.size() >= kMaxWaitingKeys) return false;
        queue.push_back({key_order_++, key});
        ++generation_;
        hand_over = hand_over_locked();
    }
    wake(hand_over);
    return true;
}

void Room::show_hints(bool shown) {
    bool hand_over;
    {
        std::lock_guard lock(mutex_);
        if (hints_wanted_ == shown) return;
        hints_wanted_ = shown;
        ++generation_;  // wakes the room's thread to take it up
        hand_over = hand_over_locked();
    }
    wake(hand_over);
}

void Room::follow_hints_wanted() {
    bool wanted;
    {
        std::lock_guard lock(mutex_);
        wanted = hints_wanted_;
    }
    if (!hint_layer_ || wanted == hints_followed_) return;
    hints_followed_ = wanted;
    hint_layer_->set_shown(wanted);
    // Hints taken away go at once, not with the next frame, which may be a while off.
    bool queued;
    {
        std::lock_guard lock(mutex_);
        queued = queue_hint_locked();
    }
    if (queued) events_.room_output(*this);
}

void Room::set_hint(std::string_view text) {
    std::lock_guard lock(mutex_);
    hint_ = text.substr(0, net::kMaxHintText);
}

bool Room::queue_hint_locked() {
    if (hint_ == published_hint_) return false;
    published_hint_ = hint_;
    outbox_.push_back(std::make_shared<const std::string>(net::hint_line(hint_)));
    return true;
}

void Room::stop() {
    bool hand_over;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        hand_over = hand_over_locked();
    }
    wake(hand_over);
}

bool Room::ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

std::optional<pc::Key> Room::take_key(int seat, const pc::VideoBuffer& page) {
    {
        // Reading the screen costs more than the rest of a wait: only for a key to place.
        std::lock_guard lock(mutex_);
        if (keys_[seat - 1].empty()) return std::nullopt;
    }
    players::KeyTurn turn = players::key_turn(page);
    std::lock_guard lock(mutex_);
    Asking asking{turn, turn == players::KeyTurn::exit_question ? escape_seat_ : 0};
    drop_held_keys(asking);
    auto& mine = keys_[seat - 1];  // only this thread takes from it
    if (mine.empty()) return std::nullopt;
    auto& other = keys_[2 - seat];
    bool first_come = other.empty() || mine.front().order < other.front().order;
    bool may = false;
    switch (turn) {
        case players::KeyTurn::first: may = seat == 1; break;
        case players::KeyTurn::second: may = seat == 2; break;
        case players::KeyTurn::exit_question: may = escape_seat_ ? seat == escape_seat_ : first_come; break;
        case players::KeyTurn::either: may = first_come; break;
    }
    // Asked of one seat: what the other typed waits for its own move, held. (At a wait
    // either may answer, the other seat was only not first.) The seat asked may be looked
    // at first, and its key go in before the other's are ever looked at.
    auto hold = [&](std::vector<Waiting>& queue) {
        if (turn == players::KeyTurn::either) return;
        for (Waiting& waiting : queue)
            if (!waiting.held) waiting.held = true, waiting.held_at = asking;
    };
    if (!may) {
        hold(mine);
        return std::nullopt;
    }
    hold(other);
    pc::Key key = mine.front().key;
    mine.erase(mine.begin());
    if (key.scan == kEscScan) escape_seat_ = seat;
    return key;
}

void Room::drop_held_keys(const Asking& now) {
    for (int seat = 1; seat <= 2; ++seat) {
        bool lets_go = now.turn == players::KeyTurn::either ||
                       (now.turn == players::KeyTurn::exit_question && now.escape_seat && now.escape_seat != seat);
        if (!lets_go) continue;
        auto& queue = keys_[seat - 1];
        std::erase_if(queue, [&](const Waiting& waiting) { return waiting.held && !(waiting.held_at == now); });
    }
}

void Room::wait(std::optional<std::uint64_t> until_ms) {
    std::unique_lock lock(mutex_);
    auto woken = [this] { return stopping_ || generation_ != seen_generation_; };
    if (as_coroutine_) {
        // Back to the home's loop until a key, a stop or the time comes (each resumes it).
        while (!woken() && !(until_ms && now_ms() >= *until_ms)) {
            parked_ = true;
            lock.unlock();
            if (until_ms) events_.room_resume_at(*this, (start_ns_ + *until_ms * 1'000'000 + 999'999) / 1'000'000);
            coroutine_->yield();
            lock.lock();
        }
    } else if (until_ms) {
        std::uint64_t now = now_ms();
        if (*until_ms > now) wake_.wait_for(lock, std::chrono::milliseconds(*until_ms - now), woken);
    } else {
        wake_.wait(lock, woken);
    }
    seen_generation_ = generation_;
    if (stopping_) throw pc::Halt{pc::Halt::Cause::signal, 0};
    lock.unlock();
    follow_hints_wanted();
}

void Room::note_winner(const pc::VideoBuffer& page) {
    // The room's thread alone writes it: no lock to read it here.
    if (winner_ || !players::box_shown(page)) return;  // the whole screen read only for a box
    players::ScreenView view = players::read_screen(page);
    if (view.winning_line.empty()) return;
    // The win box covers a corner of the board: any cell of the line in view tells whose.
    for (int cell : view.winning_line) {
        auto holder = view.cells[static_cast<std::size_t>(cell)];
        if (!holder || *holder == players::Player::none) continue;
        std::lock_guard lock(mutex_);
        winner_ = static_cast<int>(*holder);
        return;
    }
}

int Room::winner() const {
    std::lock_guard lock(mutex_);
    return winner_;
}

std::uint64_t Room::now_ms() const { return (steady_ns() - start_ns_) / 1'000'000; }

void Room::publish(const net::ScreenRef& now) {
    std::string message = net::frame_message(now_ms(), published_any_ ? &published_ : nullptr, now);
    {
        std::lock_guard lock(mutex_);
        bool queued = queue_hint_locked();
        if (message.empty() && !queued) return;
        if (!message.empty()) {
            published_.page = now.page;
            published_.cursor = now.cursor;
            published_.tone_hz = now.tone_hz;
            published_any_ = true;
            // The frame goes before the hint that came with it.
            outbox_.insert(queued ? outbox_.end() - 1 : outbox_.end(),
                           std::make_shared<const std::string>(std::move(message)));
        }
    }
    events_.room_output(*this);
}

void Room::take_output(std::vector<std::shared_ptr<const std::string>>& out) {
    std::lock_guard lock(mutex_);
    for (auto& message : outbox_) out.push_back(std::move(message));
    outbox_.clear();
}

std::string Room::full_frame() {
    std::lock_guard lock(mutex_);
    if (!published_any_) return {};  // the room's first frame, whole, is on its way
    std::string full = net::frame_message(now_ms(), nullptr, published_);
    if (!published_hint_.empty()) full += net::hint_line(published_hint_);
    return full;
}

}  // namespace server

// One game on the server: the emulated PC on a thread of its own (its own call stack and
// its own copy of the program's globals), the seats' keys waiting to go in, and the frames
// it sends. The socket side (one service thread) and the room's thread meet only here,
// under one lock.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "journal.h"
#include "key_turn.h"
#include "keyboard.h"
#include "protocol.h"
#include "strategy.h"
#include "typists.h"

namespace players {
class HintLayer;
}

namespace server {

class Room;
class RoomLog;

// What a room tells the socket side, from the room's own thread.
class RoomEvents {
public:
    virtual ~RoomEvents() = default;
    // New frames wait in the room's outbox.
    virtual void room_output(Room& room) = 0;
    // The game ended (the room's thread is about to finish).
    virtual void room_ended(Room& room) = 0;
};

class Room {
public:
    // Most keys one seat may have waiting; more are dropped.
    static constexpr std::size_t kMaxWaitingKeys = 64;

    // `hints`: whether the room starts with its hints shown (see show_hints). `log`, if
    // given, is told every key that goes into the PC; `resume`, if given, is a journal
    // the room plays again first, on a virtual clock, to where it stopped.
    Room(std::string code, ComputerSeat computer, RoomEvents& events, bool hints = false,
         std::shared_ptr<RoomLog> log = nullptr, std::optional<RoomHistory> resume = std::nullopt);
    ~Room();  // stops the game and joins its thread
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    // Called once by the server after construction: starts the game's thread with a
    // small stack. False when no thread could be made.
    bool start(std::size_t stack_bytes);

    const std::string& code() const { return code_; }
    const ComputerSeat& computer() const { return computer_; }

    // --- from the socket side --------------------------------------------------------
    // A seat's key, queued for the wait that may take it. False (the key dropped) when
    // that seat already has kMaxWaitingKeys waiting.
    bool offer_key(int seat, pc::Key key);
    // Ends the game where it stands (nobody came back, the server stops).
    void stop();
    // Moves the frames the game published since the last call to `out`.
    void take_output(std::vector<std::shared_ptr<const std::string>>& out);
    // The whole screen as it is after every frame take_output has handed out, for someone
    // who just came in. Call take_output first, under the same service thread.
    std::string full_frame();
    bool ended() const;
    // Called by the server whenever a seat is taken: hints on while every taken seat asked
    // for them. The room's thread takes it up at its next wait.
    void show_hints(bool shown);

    // --- from the room's own thread (its host and seats) ---------------------------------
    // The next key `seat` may type at this wait, taken from its queue: see key_turn.
    std::optional<pc::Key> take_key(int seat, const pc::VideoBuffer& page);
    // Blocks until a key arrives that was not there at the last call, or the room stops
    // (then throws Halt). `until_ms`, if given, on the room's steady clock: return then.
    void wait(std::optional<std::uint64_t> until_ms);
    std::uint64_t now_ms() const;
    // Publishes `now` if it differs from what was last published, and then the hint if it
    // changed since.
    void publish(const net::Screen& now);
    // The hint beside the room's screen changed: it goes out after the next frame, so a
    // client never shows a hint ahead of the board it is for.
    void set_hint(std::string_view text);
    // At each frame: a win box on `page` names the game's winner, read off the screen as a
    // player would.
    void note_winner(const pc::VideoBuffer& page);

    // Once ended(): the seat that made three in a line, 0 when the game ended without one
    // (Esc + Y, or stopped).
    int winner() const;

    // A seat put `key` into the PC.
    void typed(int seat, pc::Key key) { typists_.typed(seat, key); }

private:
    static void* thread_main(void* self);
    void run_game();
    // On the room's thread: makes the hint layer follow show_hints.
    void follow_hints_wanted();
    // Puts the hint in the outbox if it differs from the one sent last. Under the lock.
    bool queue_hint_locked();

    const std::string code_;
    const ComputerSeat computer_;
    RoomEvents& events_;
    const std::uint64_t start_ns_;
    pthread_t thread_{};
    bool thread_started_ = false;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // The screen's say on whose key goes in, as a seat's held keys remember it.
    struct Asking {
        players::KeyTurn turn = players::KeyTurn::either;
        int escape_seat = 0;  // for the exit question: whose it is
        bool operator==(const Asking&) const = default;
    };
    struct Waiting {
        std::uint64_t order;
        pc::Key key;
        // Held: refused at a wait that asked the other seat (`held_at`). Such a key goes in at
        // its seat's own move, but a wait either seat may answer, or the other seat's exit
        // question, drops it: it was meant for a screen that is gone.
        bool held = false;
        Asking held_at{};
    };
    // Under the lock: drops the held keys that `now` lets go (see Waiting).
    void drop_held_keys(const Asking& now);
    std::deque<Waiting> keys_[2];
    std::uint64_t key_order_ = 0;
    std::uint64_t generation_ = 0, seen_generation_ = 0;
    int escape_seat_ = 0;  // who pressed Esc last, for the exit question
    int winner_ = 0;
    bool stopping_ = false, ended_ = false;
    net::Screen published_{};
    bool published_any_ = false;
    std::vector<std::shared_ptr<const std::string>> outbox_;
    bool hints_wanted_;
    std::string hint_, published_hint_;  // the hint as set, and as last put in the outbox

    const std::shared_ptr<RoomLog> log_;
    const std::optional<RoomHistory> resume_;

    // The room's thread only.
    Typists typists_;
    players::HintLayer* hint_layer_ = nullptr;
    bool hints_followed_ = false;
};

}  // namespace server

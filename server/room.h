// One game on the server: the emulated PC on a thread of its own (its own call stack and
// its own copy of the program's globals), the seats' keys waiting to go in, and the frames
// it sends. The socket side (one service thread) and the room's thread meet only here,
// under one lock.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "journal.h"
#include "key_turn.h"
#include "keyboard.h"
#include "program_globals.h"
#include "protocol.h"
#include "strategy.h"
#include "typists.h"

namespace players {
class HintLayer;
}

namespace server {

class Coroutine;
class Room;
class RoomLog;

// How a room runs its PC: on a thread of its own, or as a coroutine (a stack of its own,
// switched in user space) on its home socket thread, which resumes it when a key or its
// time comes.
enum class RoomsAs { threads, coroutines };

// A room run as a coroutine, as its home sees it. Both from the home's own thread only.
class RoomCoroutine {
public:
    // Runs the room until it waits again (or ends). Only after room_runnable asked for it,
    // once for each time it asked.
    virtual void resume() = 0;
    // The time room_resume_at named has come: the room asks to be resumed (room_runnable).
    virtual void time_is_up() = 0;

protected:
    ~RoomCoroutine() = default;
};

// What a room tells the socket side, from the room's own thread (or coroutine).
class RoomEvents {
public:
    virtual ~RoomEvents() = default;
    // New frames wait in the room's outbox.
    virtual void room_output(Room& room) = 0;
    // The game ended (the room's thread is about to finish).
    virtual void room_ended(Room& room) = 0;
    // A room run as a coroutine, from any thread: resume it soon, on its home's thread.
    virtual void room_runnable(RoomCoroutine&) {}
    // From the coroutine itself as it waits: resume it at `steady_ms` (the steady clock's
    // milliseconds) unless it is resumed before; either way the time is then forgotten.
    virtual void room_resume_at(RoomCoroutine&, std::uint64_t /*steady_ms*/) {}
};

class Room final : public RoomCoroutine {
public:
    // Most keys one seat may have waiting; more are dropped.
    static constexpr std::size_t kMaxWaitingKeys = 64;

    // `hints`: whether the room starts with its hints shown (see show_hints). `log`, if
    // given, is told every key that goes into the PC; `resume`, if given, is a journal
    // the room plays again first, on a virtual clock, to where it stopped.
    Room(std::string code, ComputerSeat computer, RoomEvents& events, bool hints = false,
         std::shared_ptr<RoomLog> log = nullptr, std::optional<RoomHistory> resume = std::nullopt);
    ~Room();  // stops the game and joins its thread, or waits for its coroutine to end
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    // Called once by the server after construction: starts the game on a thread of its own
    // with a small stack, or makes its coroutine, with a stack as small, and asks its home to
    // run it (room_runnable). False when no thread or stack could be had.
    bool start(std::size_t stack_bytes, RoomsAs as = RoomsAs::threads);

    // RoomCoroutine: from the home's thread, as room_runnable asked.
    void resume() override;
    void time_is_up() override;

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
    void publish(const net::ScreenRef& now);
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
    // Under the lock, once what wakes the room is set: whether its coroutine is to be handed
    // to its home (it waits, and is not handed over already).
    bool hand_over_locked();
    // After the lock: wakes the room's thread, or hands its coroutine over when asked to.
    void wake(bool hand_over);

    const std::string code_;
    const ComputerSeat computer_;
    RoomEvents& events_;
    const std::uint64_t start_ns_;
    pthread_t thread_{};
    bool thread_started_ = false;
    // As a coroutine: set by start, before any other thread knows the room.
    bool as_coroutine_ = false;
    std::unique_ptr<Coroutine> coroutine_;
    ProgramGlobals globals_;  // the coroutine's own; a thread has its own by itself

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
    // A few keys at most: a vector, which takes no memory while empty (a deque takes a
    // block of its own from the start, and a server holds thousands of rooms).
    std::vector<Waiting> keys_[2];
    std::uint64_t key_order_ = 0;
    std::uint64_t generation_ = 0, seen_generation_ = 0;
    int escape_seat_ = 0;  // who pressed Esc last, for the exit question
    int winner_ = 0;
    bool stopping_ = false, ended_ = false;
    // The coroutine: waiting in wait(), handed to its home to resume, its body over.
    bool parked_ = false, handed_over_ = false, coroutine_over_ = false;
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

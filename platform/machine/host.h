// What drives the emulated PC from the outside world. The machine calls its host at the
// moments where a real PC would have waited, so a host decides what time it is, which keys
// arrive and what the speaker sounds like; it never needs to know what program runs.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

class Machine;

// Why a run stopped. Thrown from inside the program's call stack (by `exit`, by the break
// key, or by a host that can feed no more input) and caught by Machine::run, so everything
// between unwinds normally.
struct Halt {
    enum class Cause {
        exit,         // the program called exit(status)
        break_key,    // Ctrl+C or Ctrl+Break found by a kbhit poll
        out_of_input, // the host has no more keys to give a waiting program
        signal,       // the host was told to stop from outside (SIGTERM, SIGHUP, ...)
    };
    Cause cause;
    int status;
};

class Host {
public:
    virtual ~Host() = default;

    // Milliseconds since the run started, on the host's clock.
    virtual std::uint64_t now_ms() const = 0;

    // Milliseconds of the run on the program's own clock: the host's time less whatever
    // the program was kept from running meanwhile (suspended, held while the screen is too
    // small). A layer that times what the person does (a recorder) reads this one; a host
    // that never holds the program back leaves it equal to now_ms.
    virtual std::uint64_t program_ms() const { return now_ms(); }

    // A kbhit found the buffer empty once: take in whatever has already arrived, without
    // blocking and without waiting for anything new.
    virtual void look_for_keys(Machine& machine) = 0;

    // The program waits for a key and none is waiting: put at least one key into
    // machine.keyboard before returning, or throw Halt.
    virtual void wait_for_key(Machine& machine) = 0;

    // delay(ms): let that much time pass, taking in keys that arrive meanwhile.
    virtual void pass_time(Machine& machine, unsigned ms) = 0;

    // The speaker starts at, or changes to, `hz` (as passed to sound); 0 switches it off.
    virtual void speaker(Machine& machine, unsigned hz) = 0;

    // The program reset the mouse driver: from now on it wants the mouse's reports.
    virtual void mouse_reset(Machine&) {}

    // A layer at the keyboard reports something worth keeping beside the screens (a computer
    // player's move). A front end that keeps a transcript writes it there as one line.
    virtual void annotate(std::string_view) {}

    // Words that stand beside the PC's 80 x 25 picture, never inside it: a hint for the
    // player to move, a room's notice that this front end only watches. Each source keeps
    // one line there, replaced by its next call; an empty text takes it away. A front end
    // shows the lines where it has room (a strip below the picture, a terminal's spare
    // row) and ignores them where it has none.
    virtual void set_strip_line(std::string_view /*source*/, std::string_view /*text*/) {}

    // Words for the person to hear now from a layer at the keyboard, where a front end
    // speaks (the words front ends): why a move typed by cell numbers was refused, a room's
    // news. `urgent` for a refusal, which a screen reader may interrupt itself for. Front
    // ends without words ignore them.
    virtual void tell(std::string_view /*sentence*/, bool /*urgent*/) {}

    // The person's input has ended (a pipe ran dry, the terminal went away) and every key it
    // brought has been handed over: no key will come again. A layer that never waits for a
    // key (a room's view) ends on it as the person leaving.
    virtual bool input_ended() const { return false; }
};

}  // namespace pc

// Plays a key script at the keyboard at the script's own pace, on the program's clock, as
// if someone typed it: a demo in a front end that a person watches. The script means what
// it means to the script runner; only an untimed key, which the runner gives the moment the
// program waits, comes a typing pause later here, so it can be seen.
//
// Whatever the person types meanwhile is kept from the program, except Ctrl+C and Esc twice
// in a row, which stop the replay. Once it has stopped, or the script has run out, the
// person plays on.
//
// A long wait of the players (the program waited for a key, and they talked) shows
// nothing moving for that long, which looks like a hang: a replay asked to tell them says
// so on the strip while it lasts, and Space then skips to the wait's key.
#pragma once

#include <cstdint>
#include <functional>

#include "host_layer.h"
#include "machine.h"
#include "schedule.h"

namespace replay {

class Replay final : public pc::HostLayer {
public:
    // How long after the program starts waiting an untimed key comes.
    static constexpr std::uint64_t kTypingPauseMs = 250;
    // The front end only hands over what the person typed when a call returns, so time
    // passes in steps of at most this much: Esc twice stops the replay that soon.
    static constexpr unsigned kStepMs = 50;
    // The shortest wait of the players before a key that is told, when told at all: longer
    // than a pause to think, which nobody takes for a hang.
    static constexpr std::uint64_t kLongWaitMs = 5000;
    // The strip line's source while a long wait is told.
    static constexpr const char* kStripSource = "replay";

    enum class LongWaits {
        kept,  // at the script's pace and untold, as the script runner keeps them
        told,  // told on the strip while they last, and Space skips to their key
    };

    // `taken_over`, if given, is called once when the person stops the replay before its
    // script has run out, at that moment (the program may go on waiting for the person).
    Replay(pc::Host& inner, script::Script script, std::function<void()> taken_over = {},
           LongWaits long_waits = LongWaits::kept);

    void look_for_keys(pc::Machine& machine) override;
    void wait_for_key(pc::Machine& machine) override;
    void pass_time(pc::Machine& machine, unsigned ms) override;

    bool playing() const { return playing_; }
    // Every key of the script has gone in: a replay that stopped playing without this was
    // stopped by the person.
    bool ran_out() const { return schedule_.done(); }

private:
    // Lets `ms` of the program's time pass in the front end, keeping the person's input
    // from the program. False when the person took over meanwhile; the clock then counts
    // only the time that passed.
    bool pass_playing(pc::Machine& machine, std::uint64_t ms);
    // The program waits for a key due at `due`: lets the time till then pass, telling a long
    // wait if asked to. False when the person took over meanwhile.
    bool wait_until_due(pc::Machine& machine, std::uint64_t due);
    // Runs a call of the front end with the person's input kept from the program.
    void screened(pc::Machine& machine, const std::function<void()>& forward);
    void take_person_key(const pc::Key& key);
    // Enters the next entry now; the person plays on after the last.
    void enter_next(pc::Machine& machine);
    // Enters every timed entry due by the clock; true when one did.
    bool enter_due(pc::Machine& machine);

    script::Schedule schedule_;
    std::uint64_t clock_ = 0;  // the program's clock, as the script counts it
    bool playing_ = true;
    bool person_typed_esc_ = false;  // the person's last key was Esc
    LongWaits long_waits_;
    bool telling_wait_ = false;  // a long wait is on the strip: Space ends it
    bool skipped_ = false;       // the person typed Space in it
    std::function<void()> taken_over_;
};

}  // namespace replay

// What puts a room's PC back where its journal left it, and keeps the journal as it plays:
// - ResumeLayer gives the journal's keys on a virtual clock, as the script runner does, with
//   nobody else at the keyboard (the seats and the computer beneath it see none of it),
//   then hands every call on to the live room, its clock going on from where it stopped;
// - JournalSink takes what a recorder outside it writes down (each key on the PC's game
//   clock) into the room's log, naming the seat whose key it was (typists.h);
// - CountedChoices is the computer's choosing with its random source counted, so a resumed
//   computer draws on from where it was.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host_layer.h"
#include "journal.h"
#include "machine.h"
#include "recording_sink.h"
#include "strategy.h"
#include "typists.h"

namespace server {

class RoomLog;

class ResumeLayer final : public pc::HostLayer {
public:
    // `seen` is shown each screen the replay waits at, as the live room's host would be:
    // a game that ended before the restart still has its winner.
    using Seen = std::function<void(const pc::Machine&)>;
    ResumeLayer(pc::Host& inner, std::vector<JournalKey> keys, Seen seen)
        : HostLayer(inner), keys_(std::move(keys)), seen_(std::move(seen)) {}

    std::uint64_t now_ms() const override { return program_ms(); }
    std::uint64_t program_ms() const override;
    void look_for_keys(pc::Machine& machine) override;
    void wait_for_key(pc::Machine& machine) override;
    void pass_time(pc::Machine& machine, unsigned ms) override;

    std::size_t replayed() const { return keys_.size(); }

private:
    bool replaying() const { return next_ < keys_.size(); }
    // From the first call after the last key: the live room's clock, counted from here.
    void go_live();
    void admit_due(pc::Machine& machine, std::uint64_t until);

    std::vector<JournalKey> keys_;
    Seen seen_;
    std::size_t next_ = 0;
    std::uint64_t now_ = 0;  // the virtual clock while replaying; where it stopped, after
    bool live_ = false;
    std::uint64_t live_since_ = 0;  // the inner clock when the room went live
};

class JournalSink final : public replay::RecordingSink {
public:
    // The first `already` keys are the journal's own, given again by a ResumeLayer.
    JournalSink(RoomLog& log, Typists& typists, std::size_t already) : log_(log), typists_(typists), skip_(already) {}
    void write(script::Entry entry, std::uint64_t at) override;
    // The journal keeps what went into the PC, read or not: a replay puts it there again.
    void keys_read(std::size_t) override {}
    void take_back_unread() override {}

private:
    RoomLog& log_;
    Typists& typists_;
    std::size_t skip_;
};

class CountedChoices {
public:
    // `draws` numbers of the seed's sequence are gone already (a resumed room's).
    CountedChoices(players::MoveChooser chooser, std::uint64_t seed, std::uint64_t draws, RoomLog* log);
    // The chooser to give the computer: it draws from this object's own source, whatever it
    // is handed, and writes down how many it has drawn after each move.
    players::MoveChooser chooser();

private:
    struct Shared {
        players::MoveChooser chooser;
        players::Random random;
        std::uint64_t draws;
        RoomLog* log;
    };
    std::shared_ptr<Shared> shared_;
};

}  // namespace server

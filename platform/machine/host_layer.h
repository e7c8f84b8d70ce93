// Something that sits between a front end and the machine, at the keyboard like a person:
// a computer player, a replay, a recorder. A layer sees every call the machine makes on its
// host and forwards what it does not take over, so it works with every front end alike.
#pragma once

#include <functional>
#include <string_view>

#include "host.h"

namespace pc {

class HostLayer : public Host {
public:
    explicit HostLayer(Host& inner) : inner_(inner) {}

    std::uint64_t now_ms() const override { return inner_.now_ms(); }
    std::uint64_t program_ms() const override { return inner_.program_ms(); }
    void look_for_keys(Machine& machine) override { inner_.look_for_keys(machine); }
    void wait_for_key(Machine& machine) override { inner_.wait_for_key(machine); }
    void pass_time(Machine& machine, unsigned ms) override { inner_.pass_time(machine, ms); }
    void speaker(Machine& machine, unsigned hz) override { inner_.speaker(machine, hz); }
    void mouse_reset(Machine& machine) override { inner_.mouse_reset(machine); }
    void annotate(std::string_view line) override { inner_.annotate(line); }
    void set_strip_line(std::string_view source, std::string_view text) override {
        inner_.set_strip_line(source, text);
    }
    void tell(std::string_view sentence, bool urgent) override { inner_.tell(sentence, urgent); }
    bool input_ended() const override { return inner_.input_ended(); }

protected:
    Host& inner() { return inner_; }
    const Host& inner() const { return inner_; }

private:
    Host& inner_;
};

// Given the front end's host, returns the host the machine talks to: the outermost layer,
// or the front end itself when nobody but the person sits at the keyboard. The layers are
// owned by whoever built the seating and outlive the run.
using Seating = std::function<Host&(Host& front_end)>;

// Picks the host for a run: the seating's outermost layer, or the front end itself.
inline Host& seat(const Seating& seating, Host& front_end) { return seating ? seating(front_end) : front_end; }

}  // namespace pc

#include "hint_strip.h"

#include <gtest/gtest.h>

#include <sstream>
#include <variant>

#include "fresh_game.h"
#include "hint_layer.h"
#include "machine.h"
#include "script.h"
#include "script_host.h"
#include "solver.h"

namespace testing_support {

std::vector<std::string> strip_with_hints(std::string_view keys) {
    auto parsed = script::parse(std::string(keys));
    EXPECT_TRUE(std::holds_alternative<script::Script>(parsed));
    std::ostringstream transcript;
    script::ScriptHost host(std::get<script::Script>(std::move(parsed)), transcript);
    players::HintLayer hints(host, players::solved_game());
    pc::Machine machine(hints);
    run_fresh_game(machine);
    std::vector<std::string> strip;
    std::istringstream in(transcript.str());
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("strip t=", 0) != 0) continue;
        std::size_t text = line.find(' ', 6);
        strip.push_back(text == std::string::npos ? "" : line.substr(text + 1));
    }
    return strip;
}

}  // namespace testing_support

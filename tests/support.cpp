/*
 * Runs a test body on an emulated machine fed by a parsed key script, then copies what is left
 * into an Outcome that outlives the machine and its host. The host's transcript is collected in a
 * string stream, and parse_transcript turns such text back into screens, tones and a last line.
 * Outcome::tones() parses its stored transcript anew on each call.
 */
#include "support.h"

#include <gtest/gtest.h>

#include <sstream>

#include "script.h"
#include "script_host.h"

namespace testing_support {

namespace {
// Characters sit at even offsets with their attributes after them, 160 bytes to a row: row 2,
// column 3 is byte 326. Both ends are included, and from greater than to gives an empty string.
std::string row_text(const std::array<std::uint8_t, pc::kVideoBytes>& video, int row, int from, int to) {
    std::string out;
    for (int column = from; column <= to; ++column) out += static_cast<char>(video[static_cast<std::size_t>(row * 160 + column * 2)]);
    return out;
}
}  // namespace

std::string Outcome::text(int row, int from, int to) const { return row_text(video, row, from, to); }
std::string Snapshot::text(int row, int from, int to) const { return row_text(video, row, from, to); }

std::vector<std::string> Outcome::tones() const { return parse_transcript(transcript).tones; }

Outcome run_program(std::string_view script_text, const std::function<void()>& body) {
    Outcome outcome;
    auto parsed = script::parse(std::string(script_text));
    if (auto* error = std::get_if<script::ParseError>(&parsed)) {
        // A script that does not parse fails the test without throwing; the body never runs and
        // the caller gets a default Outcome.
        ADD_FAILURE() << "bad test script: " << error->reason << " '" << error->token << "'";
        return outcome;
    }
    std::ostringstream out;
    script::ScriptHost host(std::move(std::get<script::Script>(parsed)), out);
    pc::Machine machine(host);
    machine.mouse.available = true;
    outcome.result = machine.run(body);
    // finish() needs the run's result, and the transcript is copied after it so that anything it
    // writes is included.
    outcome.runner_status = host.finish(machine, outcome.result);
    outcome.video = machine.video.bytes();
    outcome.cursor = machine.cursor;
    outcome.console = machine.console;
    outcome.end_ms = host.now_ms();
    outcome.keys_left = machine.keyboard.size();
    outcome.pending_scan = machine.keyboard.pending_scan;
    outcome.transcript = out.str();
    return outcome;
}

Transcript parse_transcript(const std::string& text) {
    Transcript transcript;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("snap ", 0) == 0) {
            Snapshot snap;
            std::sscanf(line.c_str(), "snap t=%lu cursor=%d,%d shape=%d", &snap.t, &snap.cursor_row,
                        &snap.cursor_column, &snap.shape);
            // These 25 rows are read only to move the stream on to the hex rows that follow.
            for (int row = 0; row < 25; ++row) std::getline(in, line);  // the glyph rows
            for (int row = 0; row < 25; ++row) {
                std::getline(in, line);
                // Two hex digits make a byte, so i = 3 reads characters 6 and 7. A short line
                // stops before a half pair and leaves the rest of the row zero.
                for (int i = 0; i < 160 && 2 * i + 1 < static_cast<int>(line.size()); ++i)
                    snap.video[static_cast<std::size_t>(row * 160 + i)] =
                        static_cast<std::uint8_t>(std::stoi(line.substr(static_cast<std::size_t>(2 * i), 2), nullptr, 16));
            }
            transcript.snaps.push_back(snap);
        } else if (line.rfind("tone ", 0) == 0) {
            transcript.tones.push_back(line);
        } else if (!line.empty()) {
            // Each other non-empty line overwrites the one before, so the final one remains.
            transcript.last_line = line;
        }
    }
    return transcript;
}

}  // namespace testing_support

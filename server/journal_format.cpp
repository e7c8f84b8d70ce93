#include "journal_format.h"

#include <charconv>
#include <vector>

#include "protocol.h"
#include "script.h"

namespace server {

namespace {

const char* level_name(players::Level level) {
    switch (level) {
        case players::Level::perfect: return "perfect";
        case players::Level::good: return "good";
        case players::Level::easy: return "easy";
    }
    return "good";
}

// The journal names the levels itself: it is read where the players' code is not linked.
std::optional<players::Level> level_of(std::string_view name) {
    for (players::Level level : {players::Level::perfect, players::Level::good, players::Level::easy})
        if (name == level_name(level)) return level;
    return std::nullopt;
}

std::string two_hex(unsigned value) {
    static const char kDigits[] = "0123456789abcdef";
    return {kDigits[(value >> 4) & 15], kDigits[value & 15]};
}

std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    while (!line.empty()) {
        auto space = line.find(' ');
        fields.push_back(line.substr(0, space));
        if (space == std::string_view::npos) break;
        line.remove_prefix(space + 1);
    }
    return fields;
}

template <typename Number>
std::optional<Number> number(std::string_view text, int base = 10) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A count of games: 0 or more.
std::optional<int> count_of(std::string_view text) {
    auto value = number<int>(text);
    if (!value || *value < 0) return std::nullopt;
    return value;
}

std::optional<int> seat_of(std::string_view text) {
    if (text == "1") return 1;
    if (text == "2") return 2;
    return std::nullopt;
}

// One record into `history`; false when it is not one (garbage, or out of its place).
bool apply_record(std::string_view line, RoomHistory& history, bool& has_room, int secrets_seen) {
    auto fields = fields_of(line);
    if (fields.empty()) return false;
    std::string_view kind = fields[0];
    if (kind == "room" && fields.size() == 2 && !has_room && net::valid_code(fields[1])) {
        history.opening.code = std::string(fields[1]);
        has_room = true;
        return true;
    }
    if (!has_room) return false;
    if (kind == "secret" && fields.size() == 3 && seat_of(fields[1]) && net::valid_secret(fields[2])) {
        history.opening.secrets[*seat_of(fields[1]) - 1] = std::string(fields[2]);
        return true;
    }
    if (secrets_seen < 2) return false;  // nothing resumes a room without its secrets
    // Version 2: which game of the room this is, and the score it started with. A version 1
    // journal has neither: its room's first game, nothing won yet.
    if (kind == "game" && fields.size() == 2 && count_of(fields[1]) > 0) {
        history.opening.game = *count_of(fields[1]);
        return true;
    }
    if (kind == "score" && fields.size() == 3 && count_of(fields[1]) && count_of(fields[2])) {
        history.opening.score[0] = *count_of(fields[1]);
        history.opening.score[1] = *count_of(fields[2]);
        return true;
    }
    if (kind == "computer" && fields.size() == 4 && seat_of(fields[1]) && level_of(fields[2]) &&
        number<std::uint64_t>(fields[3])) {
        history.opening.computer = {*seat_of(fields[1]), *level_of(fields[2]), *number<std::uint64_t>(fields[3])};
        return true;
    }
    if (kind == "asked" && (fields.size() == 3 || (fields.size() == 4 && fields[3] == "again")) &&
        seat_of(fields[1]) && (fields[2] == "hints" || fields[2] == "none")) {
        history.seated[*seat_of(fields[1]) - 1] = true;
        history.asked_hints[*seat_of(fields[1]) - 1] = fields[2] == "hints";
        history.can_again[*seat_of(fields[1]) - 1] = fields.size() == 4;
        return true;
    }
    if (kind == "again" && fields.size() == 2 && seat_of(fields[1])) {
        history.asked_again[*seat_of(fields[1]) - 1] = true;
        return true;
    }
    if (kind == "claim" && fields.size() == 2 && seat_of(fields[1])) {
        history.claimed_by = *seat_of(fields[1]);
        return true;
    }
    if (kind == "key" && fields.size() == 5 && seat_of(fields[1])) {
        auto at = number<std::uint64_t>(fields[2]);
        auto scan = number<unsigned>(fields[3], 16), character = number<unsigned>(fields[4], 16);
        if (!at || !scan || !character || *scan > 255 || *character > 255 || fields[3].size() != 2 ||
            fields[4].size() != 2)
            return false;
        if (!history.keys.empty() && *at < history.keys.back().at_ms) return false;  // time never runs back
        history.keys.push_back({*seat_of(fields[1]), *at,
                                pc::Key{static_cast<std::uint8_t>(*scan), static_cast<std::uint8_t>(*character)}});
        return true;
    }
    if (kind == "draws" && fields.size() == 2 && number<std::uint64_t>(fields[1])) {
        history.computer_draws = *number<std::uint64_t>(fields[1]);
        return true;
    }
    if (kind == "end" && fields.size() == 2 && !fields[1].empty()) {
        history.ended = std::string(fields[1]);
        return true;
    }
    return false;
}

}  // namespace

std::string opening_records(const RoomOpening& opening) {
    std::string text = "tapatan-journal " + std::to_string(kJournalVersion) + "\nroom " + opening.code + "\n";
    for (int seat = 1; seat <= 2; ++seat)
        text += "secret " + std::to_string(seat) + " " + opening.secrets[seat - 1] + "\n";
    text += "game " + std::to_string(opening.game) + "\nscore " + std::to_string(opening.score[0]) + " " +
            std::to_string(opening.score[1]) + "\n";
    if (const ComputerSeat& computer = opening.computer; computer.seat)
        text += "computer " + std::to_string(computer.seat) + " " + level_name(computer.level) + " " +
                std::to_string(computer.seed) + "\n";
    return text;
}

std::string asked_record(int seat, bool hints, bool again) {
    return "asked " + std::to_string(seat) + (hints ? " hints" : " none") + (again ? " again\n" : "\n");
}

std::string again_record(int seat) { return "again " + std::to_string(seat) + "\n"; }

std::string claim_record(int seat) { return "claim " + std::to_string(seat) + "\n"; }

std::string key_record(const JournalKey& key) {
    return "key " + std::to_string(key.seat) + " " + std::to_string(key.at_ms) + " " + two_hex(key.key.scan) + " " +
           two_hex(key.key.character) + "\n";
}

std::string draws_record(std::uint64_t total) { return "draws " + std::to_string(total) + "\n"; }

std::string end_record(std::string_view reason) { return "end " + std::string(reason) + "\n"; }

std::string all_records(const RoomHistory& history) {
    std::string text = opening_records(history.opening);
    for (int seat = 1; seat <= 2; ++seat)
        if (history.seated[seat - 1])
            text += asked_record(seat, history.asked_hints[seat - 1], history.can_again[seat - 1]);
    for (const JournalKey& key : history.keys) text += key_record(key);
    if (history.computer_draws) text += draws_record(history.computer_draws);
    if (history.claimed_by) text += claim_record(history.claimed_by);
    for (int seat = 1; seat <= 2; ++seat)
        if (history.asked_again[seat - 1]) text += again_record(seat);
    return text;
}

ReadJournal read_journal(std::string_view text) {
    ReadJournal read;
    auto first_end = text.find('\n');
    if (first_end == std::string_view::npos) {
        read.damage = text.empty() ? "empty" : "cut short before its first record";
        return read;
    }
    auto first = fields_of(text.substr(0, first_end));
    if (first.size() != 2 || first[0] != "tapatan-journal" || !number<int>(first[1])) {
        read.damage = "not a journal";
        return read;
    }
    if (*number<int>(first[1]) < 1) {
        read.damage = "not a journal";
        return read;
    }
    if (*number<int>(first[1]) > kJournalVersion) {
        read.damage = "written by a later version (" + std::string(first[1]) + "; this one reads " +
                      std::to_string(kJournalVersion) + ")";
        return read;
    }
    RoomHistory history;
    bool has_room = false;
    int secrets_seen = 0;
    std::size_t at = first_end + 1, records = 0;
    read.whole_bytes = at;
    while (at < text.size()) {
        auto end = text.find('\n', at);
        if (end == std::string_view::npos) {
            read.damage = "cut short after " + std::to_string(records) + " records";
            break;
        }
        std::string_view line = text.substr(at, end - at);
        if (!apply_record(line, history, has_room, secrets_seen)) {
            read.damage = "garbage after " + std::to_string(records) + " records";
            break;
        }
        if (line.starts_with("secret ")) ++secrets_seen;
        ++records;
        at = end + 1;
        read.whole_bytes = at;
        if (history.ended) break;  // nothing follows the end
    }
    if (!has_room || secrets_seen < 2) {
        if (read.damage.empty()) read.damage = "cut short before its secrets";
        return read;
    }
    read.history = std::move(history);
    return read;
}

std::string key_script(const RoomHistory& history) {
    std::string text = "# room " + history.opening.code + ", game " + std::to_string(history.opening.game) +
                       ", as the server played it: both seats' keys\n";
    std::uint64_t last = 0;
    for (const JournalKey& key : history.keys) {
        script::Entry entry;
        entry.keys = {key.key};
        entry.wait_ms = static_cast<std::uint32_t>(std::min<std::uint64_t>(key.at_ms - last, script::kLongestWait));
        last = key.at_ms;
        text += script::to_text(entry) + "\n";
    }
    return text;
}

}  // namespace server

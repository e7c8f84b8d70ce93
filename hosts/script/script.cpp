/*
 * Reads key scripts into entries and writes keys and entries back as text. load fetches the text
 * and parse splits it into tokens, holding a wait and a snap until the key, group or mouse report
 * they belong to arrives. token_for_key and to_text go the other way and use the same key table
 * and the same token rules, so that what they write can be parsed again.
 */
#include "script.h"

#include <charconv>
#include <cctype>
#include <fstream>
#include <iostream>
#include <iterator>

namespace script {

namespace {

struct Named {
    std::string_view token;
    pc::Key key;
};

// Both directions search from the top, so the first match wins. Keypad and cursor keys share scan
// codes and differ in the character: kp7 is 71 with '7', Home is 71 with 0.
constexpr Named kNamedKeys[] = {
    {"kp7", {71, '7'}}, {"kp8", {72, '8'}}, {"kp9", {73, '9'}}, {"kp4", {75, '4'}},
    {"kp5", {76, '5'}}, {"kp6", {77, '6'}}, {"kp1", {79, '1'}}, {"kp2", {80, '2'}},
    {"kp3", {81, '3'}}, {"kp0", {82, '0'}},
    {"Up", {72, 0}},    {"Down", {80, 0}},  {"Left", {75, 0}},  {"Right", {77, 0}},
    {"Home", {71, 0}},  {"End", {79, 0}},   {"PgUp", {73, 0}},  {"PgDn", {81, 0}},
    {"Ins", {82, 0}},   {"Del", {83, 0}},
    {"Esc", {1, 27}},   {"Tab", {15, 9}},   {"Enter", {28, 13}}, {"Space", {57, 32}},
    {"Backspace", {14, 8}},
    {"S-F1", {84, 0}},  {"C-F1", {94, 0}},  {"A-F1", {104, 0}},
    {"C-c", pc::kCtrlC},
};

// Scan codes of the letter keys a..z on the PC keyboard.
constexpr std::uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The whole text must be one decimal number up to `max`. Empty text, "-1", "12x" and a value too
// large for unsigned all give nullopt.
std::optional<unsigned> number(std::string_view text, unsigned max) {
    unsigned value = 0;
    if (text.empty()) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
    return value;
}

}  // namespace

std::optional<pc::Key> key_for_token(std::string_view token) {
    for (const Named& named : kNamedKeys)
        if (named.token == token) return named.key;
    if (token.size() == 1) {
        char c = token[0];
        // The digit row starts at scan code 2, so '1' gives 2 and '9' gives 10; '0' sits after '9'
        // and gets 11 below.
        if (c >= '1' && c <= '9') return pc::Key{static_cast<std::uint8_t>(c - '1' + 2), static_cast<std::uint8_t>(c)};
        if (c == '0') return pc::Key{11, '0'};
        if (c >= 'a' && c <= 'z') return pc::Key{kLetterScan[c - 'a'], static_cast<std::uint8_t>(c)};
        // A capital has the scan code of its small letter; only the character differs.
        if (c >= 'A' && c <= 'Z') return pc::Key{kLetterScan[c - 'A'], static_cast<std::uint8_t>(c)};
    }
    // F1 gives 59 and F10 gives 68. A lone "F" never gets here, as it was taken for the letter
    // above.
    if (token.size() >= 2 && token[0] == 'F') {
        if (auto n = number(token.substr(1), 10); n && *n >= 1)
            return pc::Key{static_cast<std::uint8_t>(58 + *n), 0};
    }
    // Spells out any pair in decimal: key:30:97 is the same key as "a".
    if (token.starts_with("key:")) {
        std::string_view rest = token.substr(4);
        auto colon = rest.find(':');
        if (colon != std::string_view::npos) {
            auto scan = number(rest.substr(0, colon), 255);
            auto character = number(rest.substr(colon + 1), 255);
            if (scan && character)
                return pc::Key{static_cast<std::uint8_t>(*scan), static_cast<std::uint8_t>(*character)};
        }
    }
    return std::nullopt;
}

// Stops at the first error. `wait` and `snap` describe the next entry, so whatever takes them over
// must also clear them, or they would apply twice.
std::variant<Script, ParseError> parse(std::string_view text) {
    Script script;
    int line = 1;
    std::optional<std::uint64_t> wait;  // waits gathered for the next entry
    bool snap = false;
    std::optional<Entry> group;         // an open bracket
    int group_line = 0;

    std::size_t at = 0;
    while (at < text.size()) {
        char c = text[at];
        if (c == '\n') {
            ++line;
            ++at;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
            continue;
        }
        // Stops in front of the newline, so that the branch above still counts the line.
        if (c == '#') {
            while (at < text.size() && text[at] != '\n') ++at;
            continue;
        }
        // A '#' ends a token even without a space before it: "a#note" is the key "a" and a
        // comment. The token has at least one character here, so the loop always moves on.
        std::size_t end = at;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '#') ++end;
        std::string_view token = text.substr(at, end - at);
        at = end;

        auto fail = [&](std::string reason) -> ParseError { return {line, std::string(token), std::move(reason)}; };

        if (token == "[") {
            if (group) return fail("brackets do not nest");
            // The group takes the wait and snap gathered so far, as both stand before the bracket.
            group = Entry{{}, std::nullopt, wait, snap};
            group_line = line;
            wait.reset();
            snap = false;
        } else if (token == "]") {
            if (!group) return fail("no bracket to close");
            if (wait || snap) return fail("wait: or snap must come before a key");
            // With "wait:50 [ ] a" the key "a" gets the wait of 50. Not storing the empty group
            // also means that a stored entry has a key or a mouse report.
            if (group->keys.empty()) {
                // An empty group leaves its wait and snap to the next key.
                wait = group->wait_ms;
                snap = group->snap;
            } else {
                script.entries.push_back(std::move(*group));
            }
            group.reset();
        } else if (token == "snap") {
            if (group) return fail("snap applies to a whole group: put it before the bracket");
            snap = true;
        } else if (token.starts_with("wait:")) {
            if (group) return fail("wait: applies to a whole group: put it before the bracket");
            auto ms = number(token.substr(5), 0xFFFFFFFFu);
            if (!ms) return fail("wait: takes a whole number of milliseconds");
            // Waits in a row add up: wait:100 wait:50 makes 150. A wait of 0 is still a wait,
            // distinct from none.
            wait = wait.value_or(0) + *ms;
        } else if (token.starts_with("mouse:")) {
            if (group) return fail("a mouse event stands alone, outside brackets");
            std::string_view rest = token.substr(6);
            std::optional<unsigned> fields[3];
            // When the colons run out, `rest` becomes empty and number refuses it, so "mouse:5:10"
            // fails for want of its third field.
            for (auto& field : fields) {
                auto colon = rest.find(':');
                field = number(rest.substr(0, colon), 255);
                rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            }
            if (!fields[0] || !fields[1] || !fields[2] || *fields[0] > 24 || *fields[1] > 79 || *fields[2] > 7)
                return fail("mouse: takes ROW (0-24), COLUMN (0-79) and BUTTONS (0-7)");
            script.entries.push_back(Entry{{}, MouseMove{static_cast<int>(*fields[0]), static_cast<int>(*fields[1]), *fields[2]}, wait, snap});
            wait.reset();
            snap = false;
        } else if (auto key = key_for_token(token)) {
            if (group) {
                group->keys.push_back(*key);
            } else {
                script.entries.push_back(Entry{{*key}, std::nullopt, wait, snap});
                wait.reset();
                snap = false;
            }
        } else {
            return fail("unknown token");
        }
    }
    // Reports the line where the bracket was opened, since the text has ended by now.
    if (group) return ParseError{group_line, "[", "bracket never closed"};
    return script;
}

std::string token_for_key(pc::Key key) {
    for (const Named& named : kNamedKeys)
        if (named.key == key) return std::string(named.token);
    // A digit, a letter or a function key, if its token really stands for this key: the
    // parser has the last word, so the two cannot disagree.
    std::string candidate;
    if (std::isalnum(key.character) && key.character < 0x80)
        candidate = std::string(1, static_cast<char>(key.character));
    else if (key.character == 0)
        candidate = "F" + std::to_string(key.scan - 58);
    // Scan 30 with 'a' comes back as "a", but scan 2 with 'a' does not match that token and
    // becomes key:2:97. Scan 58 with 0 would be "F0", which the parser refuses, so it becomes
    // key:58:0.
    if (!candidate.empty() && key_for_token(candidate) == key) return candidate;
    return "key:" + std::to_string(key.scan) + ":" + std::to_string(key.character);
}

// Writes snap and wait in front of the bracket, because parse refuses them inside a group.
std::string to_text(const Entry& entry) {
    std::string text;
    if (entry.snap) text += "snap ";
    if (entry.wait_ms) text += "wait:" + std::to_string(*entry.wait_ms) + " ";
    if (entry.mouse) {
        text += "mouse:" + std::to_string(entry.mouse->row) + ":" + std::to_string(entry.mouse->column) + ":" +
                std::to_string(entry.mouse->buttons);
    } else if (entry.keys.size() == 1) {
        text += token_for_key(entry.keys[0]);
    } else {
        text += "[";
        // The spaces matter: parse splits on white space, so "[a" would be one unknown token.
        for (const pc::Key& key : entry.keys) text += " " + token_for_key(key);
        text += " ]";
    }
    return text;
}

std::variant<Script, std::string> load(const char* path) {
    std::string text;
    if (std::string_view(path) == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) return "cannot read script " + std::string(path);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // An error reads like "keys.txt:3: unknown token: 'foo'", with the path as given, so standard
    // input shows as "-".
    auto parsed = parse(text);
    if (auto* error = std::get_if<ParseError>(&parsed))
        return std::string(path) + ":" + std::to_string(error->line) + ": " + error->reason + ": '" + error->token +
               "'";
    // Moves the script out of the variant, which spares a copy of all its entries.
    return std::move(std::get<Script>(parsed));
}

}  // namespace script

/*
 * Turns script text into steps and steps back into text. One reader, read_step, does the work
 * twice: parse runs it over the whole text to find errors and count the steps, and Script::next
 * runs it again from the caller's cursor, one step at a time, relying on that first pass. In the
 * other direction token_for_key and to_text write keys and entries in the same token syntax. load
 * joins reading the file to parsing it and turns either failure into one message.
 */
#include "script.h"

#include <cctype>
#include <charconv>
#include <utility>

#include "quoted.h"
#include "scan_codes.h"
#include "script_file.h"

namespace script {

namespace {

namespace scan = pc::scan;

// A row searched from both sides: by token when a script is read, by key when one is written.
struct Named {
    std::string_view token;
    pc::Key key;
};

// The first match wins in both searches. Keypad digits carry the same characters as the plain
// digit tokens, so only the scan code tells `kp7` from `7`.
constexpr Named kNamedKeys[] = {
    {"kp7", {scan::keypad7, '7'}}, {"kp8", {scan::keypad8, '8'}}, {"kp9", {scan::keypad9, '9'}},
    {"kp4", {scan::keypad4, '4'}}, {"kp5", {scan::keypad5, '5'}}, {"kp6", {scan::keypad6, '6'}},
    {"kp1", {scan::keypad1, '1'}}, {"kp2", {scan::keypad2, '2'}}, {"kp3", {scan::keypad3, '3'}},
    {"kp0", {scan::keypad0, '0'}},
    {"Up", {scan::up, 0}},         {"Down", {scan::down, 0}},     {"Left", {scan::left, 0}},
    {"Right", {scan::right, 0}},   {"Home", {scan::home, 0}},     {"End", {scan::end, 0}},
    {"PgUp", {scan::page_up, 0}},  {"PgDn", {scan::page_down, 0}}, {"Ins", {scan::insert, 0}},
    {"Del", {scan::del, 0}},
    {"Esc", {scan::esc, 27}},      {"Tab", {scan::tab, 9}},       {"Enter", {scan::enter, 13}},
    {"Space", {scan::space, 32}},  {"Backspace", {scan::backspace, 8}},
    {"S-F1", {scan::shift_f1, 0}}, {"C-F1", {scan::ctrl_f1, 0}},  {"A-F1", {scan::alt_f1, 0}},
    {"C-c", pc::kCtrlC},
};

// The whole text must be decimal digits: from_chars takes no leading space or sign here, and the
// check on `end` refuses a tail such as the x of `12x`. A value too large for unsigned is an error
// rather than a wrapped number. `max` itself is allowed.
std::optional<unsigned> number(std::string_view text, unsigned max) {
    unsigned value = 0;
    if (text.empty()) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
    return value;
}

// The fields of "NAME:A:B:..." after the name, split at every colon; empty fields stay.
// At most `wanted` + 1 come back: one too many is enough to refuse the token.
std::vector<std::string_view> fields_after(std::string_view token, std::string_view name, std::size_t wanted) {
    std::vector<std::string_view> fields;
    std::string_view rest = token.substr(name.size());
    // With `wanted` 3, `mouse:1:2:3:4:5` stops after the fields 1, 2, 3 and 4: four is already not
    // three, so the rest need not be split.
    while (fields.size() <= wanted) {
        auto colon = rest.find(':');
        fields.push_back(rest.substr(0, colon));
        if (colon == std::string_view::npos) break;
        rest = rest.substr(colon + 1);
    }
    return fields;
}

std::optional<MouseMove> mouse_move(std::string_view token) {
    auto fields = fields_after(token, "mouse:", 3);
    // `mouse:12:40:1` is row 12, column 40, buttons 1; `mouse:12:40` has too few fields, and
    // `mouse:12::1` fails on its empty one. The limits below also keep the values within the bytes
    // MouseMove narrows them to.
    if (fields.size() != 3) return std::nullopt;
    auto row = number(fields[0], 24), column = number(fields[1], 79), buttons = number(fields[2], 7);
    if (!row || !column || !buttons) return std::nullopt;
    return MouseMove{static_cast<int>(*row), static_cast<int>(*column), *buttons};
}

}  // namespace

// Tries the names, then a single character, then F1 to F10, and last the numeric form, which can
// express every pair of bytes. That form is what token_for_key falls back on.
std::optional<pc::Key> key_for_token(std::string_view token) {
    for (const Named& named : kNamedKeys)
        if (named.token == token) return named.key;
    if (token.size() == 1) {
        char c = token[0];
        if (auto digit = scan::of_digit(c)) return pc::Key{*digit, static_cast<std::uint8_t>(c)};
        if (auto letter = scan::of_letter(c)) return pc::Key{*letter, static_cast<std::uint8_t>(c)};
    }
    // F1..F10, named as the keys are labelled: no leading zero.
    if (token.size() >= 2 && token[0] == 'F' && token[1] != '0') {
        // `F10` gives 10 and so the scan code f1 + 9, which needs the ten codes to be consecutive.
        // `F11` is over the limit, and `F0` and `F01` were stopped by the test above.
        if (auto n = number(token.substr(1), 10); n && *n >= 1)
            return pc::Key{static_cast<std::uint8_t>(scan::f1 + *n - 1), 0};
    }
    if (token.starts_with("key:")) {
        auto fields = fields_after(token, "key:", 2);
        if (fields.size() == 2) {
            auto code = number(fields[0], 255);
            auto character = number(fields[1], 255);
            if (code && character)
                return pc::Key{static_cast<std::uint8_t>(*code), static_cast<std::uint8_t>(*character)};
        }
    }
    return std::nullopt;
}

namespace {

// Reads tokens from `cursor` until one step is whole, and puts it in `step`: true for a
// step, false at the end of the text, or why the text cannot be a script. The parser runs
// it once over the whole text to check it, and the schedule again, step by step, as the
// run needs the steps.
std::variant<bool, ParseError> read_step(std::string_view text, Script::Cursor& cursor, Entry& step) {
    step = Entry{};               // what the step takes: its waits and snapshots so far
    bool in_group = false;        // an open bracket
    // Kept so that an unclosed bracket is reported at the line that opened it, not at the end of
    // the text.
    std::uint64_t group_line = 0;
    // A reference, so each advance moves the caller's cursor; when a step is returned it stands
    // just past the step's last token, where the next call resumes.
    std::size_t& at = cursor.at;

    while (at < text.size()) {
        char c = text[at];
        // Taken before the general white space test, which would skip the newline without counting
        // the line.
        if (c == '\n') {
            ++cursor.line;
            ++at;
            continue;
        }
        // The cast matters for bytes of 0x80 and up: isspace is undefined for the negative values
        // a signed char would give.
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
            continue;
        }
        if (c == '#') {
            while (at < text.size() && text[at] != '\n') ++at;
            // The newline itself is left for the loop to count.
            continue;
        }
        // A `#` ends a token as white space does, so `Up#note` is the key Up and a comment.
        std::size_t end = at;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '#') ++end;
        std::string_view token = text.substr(at, end - at);
        at = end;

        // Copies the token, because parse lets go of its text when it returns an error.
        auto fail = [&](std::string reason) -> ParseError {
            return {cursor.line, std::string(token), std::move(reason)};
        };

        // A bracket counts only as a token by itself: `[a` is one token and ends up as unknown.
        if (token == "[") {
            if (in_group) return fail("brackets do not nest");
            in_group = true;
            group_line = cursor.line;
        } else if (token == "]") {
            if (!in_group) return fail("no bracket to close");
            in_group = false;
            // An empty group leaves its wait and snaps to the next key.
            if (!step.keys.empty()) return true;
        } else if (token == "snap") {
            if (in_group) return fail("snap applies to a whole group: put it before the bracket");
            ++step.snaps;
        } else if (token.starts_with("wait:")) {
            if (in_group) return fail("wait: applies to a whole group: put it before the bracket");
            auto ms = number(token.substr(5), kLongestWait);
            if (!ms) return fail("wait: takes a whole number of milliseconds, at most 4294967295");
            std::uint32_t before = step.wait_ms.value_or(0);
            // Compared by subtraction, since the sum could wrap in 32 bits: after waits of
            // 4294967290, `wait:5` still fits and `wait:6` is refused.
            if (*ms > kLongestWait - before)
                return fail("the waits before one key add up to more than 4294967295 milliseconds");
            // Even `wait:0` sets a value, which gives the step a due time of its own; a step
            // without any wait has none.
            step.wait_ms = before + *ms;
        } else if (token.starts_with("exit:")) {
            if (in_group) return fail("exit: stands alone, outside brackets");
            auto status = number(token.substr(5), 255);
            if (!status) return fail("exit: takes a status from 0 to 255");
            // Ends the step, not the reading: parse carries on, so tokens after an exit are
            // checked too.
            step.exit_status = static_cast<std::uint8_t>(*status);
            return true;
        } else if (token.starts_with("mouse:")) {
            if (in_group) return fail("a mouse event stands alone, outside brackets");
            auto move = mouse_move(token);
            if (!move) return fail("mouse: takes ROW (0-24), COLUMN (0-79) and BUTTONS (0-7)");
            step.mouse = *move;
            return true;
        } else if (auto key = key_for_token(token)) {
            step.keys.push_back(*key);
            if (!in_group) return true;
        } else {
            return fail("unknown token");
        }
    }
    if (in_group) return ParseError{group_line, "[", "bracket never closed"};
    // Waits and snaps with no step after them end here: false tells the caller that `step` holds
    // nothing to run.
    return false;
}

}  // namespace

// The cursor must be a fresh one or one left by an earlier call on this same script.
bool Script::next(Cursor& cursor, Entry& step) const {
    auto read = read_step(text_, cursor, step);
    // The whole text was read this way once, when it was parsed: it cannot fail now.
    return std::get<bool>(read);
}

std::variant<Script, ParseError> parse(std::string text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Erased rather than stepped over, because a fresh cursor starts at offset 0 of the text that
    // is kept.
    if (std::string_view(text).starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
    Script script;
    Script::Cursor cursor;
    Entry step;
    for (;;) {
        auto read = read_step(text, cursor, step);
        if (auto* error = std::get_if<ParseError>(&read)) return std::move(*error);
        if (!std::get<bool>(read)) break;
        ++script.steps_;
    }
    // Only a text read to its end without an error gets into a script, which is what next relies
    // on.
    script.text_ = std::move(text);
    return script;
}

std::string token_for_key(pc::Key key) {
    for (const Named& named : kNamedKeys)
        if (named.key == key) return std::string(named.token);
    // A digit, a letter or a function key, if its token really stands for this key: the
    // parser has the last word, so the two cannot disagree.
    std::string candidate;
    // The bound keeps out characters above ASCII that a locale may count as letters.
    if (std::isalnum(key.character) && key.character < 0x80)
        candidate = std::string(1, static_cast<char>(key.character));
    else if (key.character == 0)
        candidate = "F" + std::to_string(key.scan - scan::f1 + 1);
    // The guess can be nonsense, such as `F0` or `F-3` for a scan code below F1. Reading it back
    // yields no key or a different one, and the numeric form is used instead.
    if (!candidate.empty() && key_for_token(candidate) == key) return candidate;
    return "key:" + std::to_string(key.scan) + ":" + std::to_string(key.character);
}

// Snaps and the wait come first because read_step refuses them inside brackets. Waits were summed
// on reading, so `wait:10 wait:5 Up` is written as `wait:15 Up`.
std::string to_text(const Entry& entry) {
    std::string text;
    for (std::uint32_t n = 0; n < entry.snaps; ++n) text += "snap ";
    if (entry.wait_ms) text += "wait:" + std::to_string(*entry.wait_ms) + " ";
    if (entry.exit_status) {
        text += "exit:" + std::to_string(*entry.exit_status);
    } else if (entry.mouse) {
        text += "mouse:" + std::to_string(entry.mouse->row) + ":" + std::to_string(entry.mouse->column) + ":" +
                std::to_string(entry.mouse->buttons);
    } else if (entry.keys.size() == 1) {
        text += token_for_key(entry.keys[0]);
    } else {
        text += "[";
        for (const pc::Key& key : entry.keys) text += " " + token_for_key(key);
        text += " ]";
    }
    return text;
}

// A read failure already carries its whole message and passes through unchanged; a parse error
// gets the file name and line put before it here.
std::variant<Script, std::string> load(const char* path) {
    auto text = read_script(path);
    if (auto* failure = std::get_if<ReadFailure>(&text)) return std::move(failure->message);
    auto parsed = parse(std::move(std::get<std::string>(text)));
    if (auto* error = std::get_if<ParseError>(&parsed))
        return text::file_name(path) + ":" + std::to_string(error->line) + ": " + error->reason + ": " +
               text::quoted(error->token);
    return std::move(std::get<Script>(parsed));
}

}  // namespace script

// A person at a terminal, for the browser tests: runs a program (tapatan --join ...) in a
// pseudo-terminal read back through libvterm, and answers commands on standard input, one
// a line, so a Node.js test can play at a terminal and at a page in the same game.
//
// Usage: pty_player ROWS COLUMNS PROGRAM [ARG...]
// Commands:
//   keys TOKEN...  types the script tokens' keys (1-9, a-z, Tab, Up, Down, Left, Right, Esc,
//                  Enter, F1, C-c); answers "ok"
//   screen         answers with the screen's rows (UTF-8, trailing blanks cut), then "."
//   exit MS        waits up to MS ms for the program to end; answers its status, or "running"
//   close          kills the program, as a dropped connection would, and ends; no answer
// Between commands the program's output keeps being read, so it never blocks on a full pty.
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pty_terminal.h"

namespace {

// What a terminal sends for each script token (xterm's keys in normal cursor mode).
std::optional<std::string> bytes_of(const std::string& token) {
    static const std::map<std::string, std::string> named = {
        {"Tab", "\t"},       {"Up", "\x1b[A"},   {"Down", "\x1b[B"}, {"Right", "\x1b[C"},
        {"Left", "\x1b[D"},  {"Esc", "\x1b"},    {"Enter", "\r"},    {"F1", "\x1bOP"},
        {"C-c", "\x03"},     {"Space", " "},
    };
    if (token.size() == 1 && std::isalnum(static_cast<unsigned char>(token[0]))) return token;
    if (auto it = named.find(token); it != named.end()) return it->second;
    return std::nullopt;
}

std::string trimmed(std::string row) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: pty_player ROWS COLUMNS PROGRAM [ARG...]\n";
        return 2;
    }
    int rows = std::stoi(argv[1]), columns = std::stoi(argv[2]);
    std::vector<std::string> args(argv + 3, argv + argc);
    testing_support::PtyTerminal terminal(rows, columns, args);
    std::string line;
    while (true) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, 0) <= 0) {
            terminal.settle(10);
            continue;
        }
        if (!std::getline(std::cin, line)) break;
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "keys") {
            std::string token, bytes;
            bool known = true;
            while (words >> token) {
                auto key = bytes_of(token);
                if (!key) {
                    std::cout << "unknown key " << token << std::endl;
                    known = false;
                    break;
                }
                bytes += *key;
            }
            if (!known) continue;
            terminal.send(bytes);
            std::cout << "ok" << std::endl;
        } else if (command == "screen") {
            terminal.wait_quiet(30, 1000);
            for (int row = 0; row < rows; ++row) std::cout << trimmed(terminal.row_text(row)) << "\n";
            std::cout << "." << std::endl;
        } else if (command == "exit") {
            int ms = 0;
            words >> ms;
            auto status = terminal.wait_exit(ms);
            std::cout << (status ? std::to_string(*status) : std::string("running")) << std::endl;
        } else if (command == "close") {
            break;
        } else {
            std::cout << "unknown command " << command << std::endl;
        }
    }
    return 0;
}

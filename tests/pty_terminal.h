// A terminal for end-to-end tests: runs a program in a pseudo-terminal and reads its screen
// back through libvterm, as a real terminal would show it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace testing_support {

class PtyTerminal {
public:
    // Starts `args` (args[0] the program) in a rows x columns terminal with TERM, LANG and
    // whatever `env` adds (NAME=value). `shown_before` is on the screen when it starts, as a
    // shell's lines would be.
    PtyTerminal(int rows, int columns, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {}, std::string_view shown_before = {});
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    void send(std::string_view bytes);
    // A keypad digit pressed: the terminal sends what its keypad mode says.
    void press_keypad(char digit);
    // Answers the question whether synchronized output (DEC mode 2026) is kept with yes,
    // as terminals that have it do; libvterm itself answers no. Set before the first wait.
    void answer_synchronized_output(bool yes) { answer_sync_ = yes; }
    // The write calls the program has made so far.
    long writes() const;
    // Feeds the child's output to the screen until `done` holds or the time is up.
    bool wait_for(const std::function<bool()>& done, int timeout_ms = 5000);
    // Feeds output for a while, whatever comes.
    void settle(int ms);
    // Feeds output until none has come for `quiet_ms` (or `timeout_ms` has passed).
    void wait_quiet(int quiet_ms = 100, int timeout_ms = 3000);
    void resize(int rows, int columns);
    void signal(int signo);
    // The terminal goes away (its window closed, the line dropped): the master side closes,
    // and the program's input is at its end, with SIGHUP. Nothing more is read or sent.
    void hang_up();
    // Waits for the child to end; its exit status, or 128 + signal.
    std::optional<int> wait_exit(int timeout_ms = 5000);

    // The screen as the terminal shows it.
    std::string row_text(int row) const;  // UTF-8, trailing blanks kept
    std::uint32_t glyph(int row, int column) const;
    // A palette index, -1 for the default colour, or kDirectColour + 0xRRGGBB.
    static constexpr int kDirectColour = 0x1000000;
    int fg(int row, int column) const;
    int bg(int row, int column) const;
    bool blink(int row, int column) const;
    bool bold(int row, int column) const;

    const std::string& output() const { return output_; }  // every byte the child sent
    int bells() const { return bells_; }
    int master_fd() const { return master_; }

private:
    bool pump(int timeout_ms);

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int master_ = -1;
    pid_t child_ = -1;
    std::optional<int> status_;
    std::string output_;
    int bells_ = 0;
    bool answer_sync_ = false;
    int rows_, columns_;
};

}  // namespace testing_support

#include "pty_terminal.h"

#include "utf8.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace testing_support {

namespace {

int on_bell(void* user) {
    ++*static_cast<int*>(user);
    return 1;
}

// Takes a pointer to the descriptor, not its value, because libvterm is given it before forkpty
// has filled in master_. Short writes continue with the remainder; the first error drops the rest.
void write_back(const char* bytes, size_t length, void* user) {
    int fd = *static_cast<int*>(user);
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

// The bell is the fifth slot; null slots are events libvterm need not report. The table is static
// because libvterm keeps the pointer.
const VTermScreenCallbacks kCallbacks = {nullptr, nullptr, nullptr, nullptr, on_bell, nullptr, nullptr, nullptr};

// The default test comes first because a default colour also carries an ordinary indexed or RGB
// value. The bit above the 24 colour bits keeps direct colours apart from palette indices: red
// 0x12, green 0x34, blue 0x56 gives 0x1123456.
int color_index(const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return PtyTerminal::kDirectColour | c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue;
}

}  // namespace

PtyTerminal::PtyTerminal(int rows, int columns, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, std::string_view shown_before)
    : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_set_callbacks(screen_, &kCallbacks, &bells_);
    vterm_screen_reset(screen_, 1);
    vterm_output_set_callback(vt_, write_back, &master_);
    vterm_input_write(vt_, shown_before.data(), shown_before.size());

    struct winsize size {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LC_ALL");
        for (const std::string& e : env) putenv(strdup(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Only this terminal's program holds the other side: a program started after it (a
    // server, another terminal's) holding this master too would keep it from hanging up.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtyTerminal::~PtyTerminal() {
    // A set status_ means wait_exit has already reaped the child, and its pid may by now belong to
    // another process.
    if (child_ > 0 && !status_) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    vterm_free(vt_);
}

void PtyTerminal::send(std::string_view bytes) { write_back(bytes.data(), bytes.size(), &master_); }

// `digit` must be '0' to '9'; the bytes reach the child through libvterm's output callback.
void PtyTerminal::press_keypad(char digit) {
    vterm_keyboard_key(vt_, static_cast<VTermKey>(VTERM_KEY_KP_0 + (digit - '0')), VTERM_MOD_NONE);
}

// Reads the name and value pairs of Linux's /proc/<pid>/io up to the write call count; -1 if it
// can't be read, as after the child is reaped.
long PtyTerminal::writes() const {
    std::ifstream io("/proc/" + std::to_string(child_) + "/io");
    std::string name;
    long value = 0;
    while (io >> name >> value)
        if (name == "syscw:") return value;
    return -1;
}

// False means that nothing was read: time up, end of file or an error.
bool PtyTerminal::pump(int timeout_ms) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0) return false;
    char buffer[8192];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    std::string_view shown(buffer, static_cast<size_t>(n));
    // Declared out here because `shown` may point into it until the emulator has been fed.
    std::string without_question;
    constexpr std::string_view kQuestion = "\x1b[?2026$p";
    // The question is cut out so that libvterm doesn't send its own answer as well; output_
    // already holds it.
    if (std::size_t at = shown.find(kQuestion); answer_sync_ && at != std::string_view::npos) {
        send("\x1b[?2026;2$y");  // known, and reset for now
        without_question = std::string(shown.substr(0, at)).append(shown.substr(at + kQuestion.size()));
        shown = without_question;
    }
    vterm_input_write(vt_, shown.data(), shown.size());
    return true;
}

bool PtyTerminal::wait_for(const std::function<bool()>& done, int timeout_ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        // Slices of at most 50 ms let `done` be tested again even when the child prints nothing.
        pump(static_cast<int>(left < 50 ? left : 50));
    }
    return true;
}

void PtyTerminal::settle(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) pump(10);
}

// Each successful read restarts the quiet period: with quiet_ms 100 and last output at 40 ms, it
// returns at about 140 ms.
void PtyTerminal::wait_quiet(int quiet_ms, int timeout_ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    auto quiet_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < until) {
        if (pump(10)) {
            quiet_since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - quiet_since >= std::chrono::milliseconds(quiet_ms)) {
            return;
        }
    }
}

void PtyTerminal::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    // The emulator changes size before the child is told, so that the redraw is interpreted at the
    // new size.
    vterm_set_size(vt_, rows, columns);
    struct winsize size {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);  // the kernel tells the child with SIGWINCH
}

void PtyTerminal::signal(int signo) { kill(child_, signo); }

void PtyTerminal::hang_up() {
    if (master_ >= 0) close(master_);
    master_ = -1;  // pump then only waits: poll passes over a negative descriptor
}

// The status is kept because a child can be reaped only once; later calls return it again. Pumping
// between checks keeps a child from blocking on a full terminal buffer and never exiting.
std::optional<int> PtyTerminal::wait_exit(int timeout_ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!status_) {
        int raw = 0;
        if (waitpid(child_, &raw, WNOHANG) == child_) {
            // A child killed by SIGKILL (9) gives 137.
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            break;
        }
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        pump(10);
    }
    // Output written just before the exit may still be queued, so read until 20 ms bring nothing.
    while (pump(20)) {
    }
    return status_;
}

std::string PtyTerminal::row_text(int row) const {
    std::string out;
    for (int column = 0; column < columns_; ++column) {
        std::uint32_t u = glyph(row, column);
        // A cell never written holds 0; a space keeps later columns in place.
        if (u == 0) u = ' ';
        text::append_utf8(out, u);
    }
    return out;
}

// Only the cell's first code point; combining marks after it are left out.
std::uint32_t PtyTerminal::glyph(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell.chars[0];
}

int PtyTerminal::fg(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return color_index(cell.fg, true);
}

int PtyTerminal::bg(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return color_index(cell.bg, false);
}

bool PtyTerminal::blink(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell.attrs.blink;
}

bool PtyTerminal::bold(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell.attrs.bold;
}

}  // namespace testing_support

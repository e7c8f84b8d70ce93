// The executable: picks a host from the options and runs the game on the emulated PC.
// The game itself takes no arguments; every option here belongs to a host.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string_view>

#include "game.h"
#include "picture_recorder.h"
#include "script_host.h"
#include "sdl_speaker.h"
#include "terminal_host.h"

#ifndef TAPATAN_VERSION
#define TAPATAN_VERSION "0.0.0"
#endif

namespace {

void game() { pc::main(); }

constexpr const char* kUsage =
    "Usage: tapatan [--mute] [--printer FILE]\n"
    "       tapatan --script FILE [--out OUT] [--printer FILE] [--png DIR] [--gif FILE] [--scale N]\n"
    "\n"
    "A two-player board game for the PC colour text screen: place three symbols each on a\n"
    "3 x 3 grid, then slide them one cell at a time; three in a line wins.\n"
    "\n"
    "With no option the game runs in this terminal (80 x 25 or larger).\n"
    "  --mute          no sound at all\n"
    "  --script FILE   run headless with the keys of FILE ('-' for standard input) on a\n"
    "                  virtual clock, and write a transcript of screens and tones\n"
    "  --out OUT       write the transcript to OUT instead of standard output\n"
    "  --png DIR       with --script: also write each snapshot as DIR/0001.png, 0002.png, ...\n"
    "  --gif FILE      with --script: also write the whole run as an animated GIF\n"
    "  --scale N       enlarge the PNG and GIF pictures N times (1 to 4, default 1)\n"
    "  --printer FILE  the printer: what the program prints is appended to FILE\n"
    "                  (without it the printer is not ready and prints nowhere)\n"
    "  --help          show this text\n"
    "  --version       show the version\n";

// The printer device: a file the user named, written one byte at a time as the PC's
// unbuffered printer stream does.
class PrinterFile {
public:
    explicit PrinterFile(const char* path) : fd_(path ? ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1) {}
    ~PrinterFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    PrinterFile(const PrinterFile&) = delete;
    PrinterFile& operator=(const PrinterFile&) = delete;
    bool open() const { return fd_ >= 0; }
    pc::PrinterPort::Sink sink() const {
        if (fd_ < 0) return {};
        int fd = fd_;
        return [fd](std::uint8_t byte) { [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1); };
    }

private:
    int fd_;
};

int usage_error(std::string_view message) {
    std::cerr << "tapatan: " << message << "\nTry 'tapatan --help'.\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const char* script = nullptr;
    const char* out = nullptr;
    const char* printer_path = nullptr;
    bool mute = false;
    pictures::PictureOptions picture_options;
    const char* png_directory = nullptr;
    const char* gif_path = nullptr;
    const char* scale = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&](const char*& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage << "\nSound here: " << audio::describe_sound() << ".\n";
            return 0;
        } else if (arg == "--version") {
            std::cout << "tapatan " TAPATAN_VERSION "\n";
            return 0;
        } else if (arg == "--script") {
            if (!value(script)) return usage_error("--script needs a file");
        } else if (arg == "--out") {
            if (!value(out)) return usage_error("--out needs a file");
        } else if (arg == "--printer") {
            if (!value(printer_path)) return usage_error("--printer needs a file");
        } else if (arg == "--png") {
            if (!value(png_directory)) return usage_error("--png needs a directory");
        } else if (arg == "--gif") {
            if (!value(gif_path)) return usage_error("--gif needs a file");
        } else if (arg == "--scale") {
            if (!value(scale)) return usage_error("--scale needs a number");
        } else if (arg == "--mute") {
            mute = true;
        } else {
            return usage_error("unknown option '" + std::string(arg) + "'");
        }
    }
    if (out && !script) return usage_error("--out goes with --script");
    if ((png_directory || gif_path || scale) && !script) return usage_error("--png, --gif and --scale go with --script");
    if (scale) {
        std::string_view digits = scale;
        if (digits.size() != 1 || digits[0] < '1' || digits[0] > '4') return usage_error("--scale takes 1, 2, 3 or 4");
        picture_options.scale = digits[0] - '0';
    }
    if (png_directory) picture_options.png_directory = png_directory;
    if (gif_path) picture_options.gif_path = gif_path;
    PrinterFile printer(printer_path);
    if (printer_path && !printer.open()) {
        std::cerr << "tapatan: cannot open printer file " << printer_path << ": " << std::strerror(errno) << "\n";
        return 2;
    }
    if (script) {
        std::unique_ptr<pictures::PictureRecorder> recorder;
        if (png_directory || gif_path) {
            std::string reason;
            recorder = pictures::PictureRecorder::create(picture_options, reason);
            if (!recorder) {
                std::cerr << "tapatan: " << reason << "\n";
                return 2;
            }
        }
        int status = script::run_script(script, out, game, printer.sink(), recorder.get());
        if (recorder && recorder->error()) {
            std::cerr << "tapatan: cannot write a picture: " << *recorder->error() << "\n";
            return 2;
        }
        return status;
    }
    return terminal::run_in_terminal(game, mute, printer.sink());
}

// The devices behind the mouse and printer services: a mouse driver of our own, fed by the
// host, and a printer port that writes to whatever sink the user named.
#pragma once

#include <cstdint>
#include <functional>

namespace pc {

// A text-mode mouse driver: positions in its own units, eight per cell, on a virtual
// screen of 640 x 200. The host reports where the pointer is; the program reads it back.
class MouseDriver {
public:
    static constexpr int kUnitsPerCell = 8;
    static constexpr int kWidth = 640, kHeight = 200;

    bool available = false;  // set by the host: is there a mouse at all?
    bool reset_done = false;

    // Reset (function 0): pointer hidden, centred, whole screen allowed, no buttons.
    void reset();
    void show() { if (visibility_ < 0) ++visibility_; }
    void hide() { --visibility_; }
    bool visible() const { return visibility_ >= 0; }
    void restrict_horizontal(int low, int high);
    void restrict_vertical(int low, int high);
    // The host's report: the pointer is over cell (row, column) with these buttons held
    // (bit 0 left, bit 1 right, bit 2 middle). Reports reach a program only once it has
    // reset the driver; every host relies on this rule being kept here.
    void report(int row, int column, unsigned buttons);
    void move_to(int x, int y);

    int x() const { return x_; }
    int y() const { return y_; }
    unsigned buttons() const { return buttons_; }
    int row() const { return y_ / kUnitsPerCell; }
    int column() const { return x_ / kUnitsPerCell; }

private:
    int x_ = kWidth / 2, y_ = kHeight / 2;
    int min_x_ = 0, max_x_ = kWidth - 1, min_y_ = 0, max_y_ = kHeight - 1;
    unsigned buttons_ = 0;
    int visibility_ = -1;
};

// The first printer port. With no sink attached it reports a printer that is not ready
// and what is printed goes nowhere. Once a byte could not be written, the port reports an
// I/O error from then on, as the BIOS does for a printer that failed.
class PrinterPort {
public:
    // Takes one byte; false when it could not be written.
    using Sink = std::function<bool(std::uint8_t)>;
    // Status bytes as the BIOS reports them.
    static constexpr std::uint8_t kReady = 0x90;     // not busy, selected
    static constexpr std::uint8_t kNotReady = 0x09;  // time-out, I/O error
    static constexpr std::uint8_t kIoError = 0x08;   // I/O error

    void attach(Sink sink) {
        sink_ = std::move(sink);
        failed_ = false;
    }
    bool attached() const { return static_cast<bool>(sink_); }
    std::uint8_t status() const {
        if (!attached()) return kNotReady;
        return failed_ ? kIoError : kReady;
    }
    void write(std::uint8_t byte) {
        if (sink_ && !sink_(byte)) failed_ = true;
    }

private:
    Sink sink_;
    bool failed_ = false;
};

}  // namespace pc

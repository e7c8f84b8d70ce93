// The printer device: a file the user named, written one byte at a time as the PC's
// unbuffered printer stream does.
#pragma once

#include <string>

#include "peripherals.h"

namespace printer {

class PrinterFile {
public:
    // Opens `path` for appending, without waiting: a FIFO that nobody reads is a printer
    // that is switched off. A null path is no printer at all.
    explicit PrinterFile(const char* path);
    ~PrinterFile();
    PrinterFile(const PrinterFile&) = delete;
    PrinterFile& operator=(const PrinterFile&) = delete;

    // Why the file cannot serve as a printer (empty when it can, or is merely switched off).
    const std::string& error() const { return error_; }
    bool switched_on() const { return fd_ >= 0; }
    // What the port writes through; empty (the printer is not ready) while switched off.
    // A byte that cannot be written makes the sink answer false.
    pc::PrinterPort::Sink sink() const;

private:
    int fd_ = -1;
    std::string error_;
};

}  // namespace printer

// The mouse and printer services, through the interrupt call, on the emulated PC.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "printer_file.h"
#include "support.h"
#include "tools.h"

using testing_support::run_program;

namespace {

// Runs small programs on the emulated PC and checks what its mouse and printer services did.
// run_program takes a script of keys, waits and mouse events on virtual time and a lambda that
// runs as the program; results are carried out in captured locals and mostly checked after the
// run. A printer is a callback that takes a byte and returns whether it was accepted, and it must
// be attached inside the run. The PrinterFile tests need no machine: they open real paths and call
// the sink directly.
struct Printed {
    std::string bytes;
    std::vector<std::uint64_t> times;  // virtual time of each byte
};

// Attaches a printer that records what it gets; call inside a run.
void attach_printer(Printed& printed) {
    // Captures by reference, so the Printed must outlive the run. Each byte adds one entry to both
    // members, so times[k] belongs to bytes[k].
    pc::machine().printer.attach([&printed](std::uint8_t b) {
        printed.bytes += static_cast<char>(b);
        printed.times.push_back(pc::machine().host().now_ms());
        return true;
    });
}

class Fprint : public ::testing::Test {
protected:
    std::string write_file(const std::string& name, const std::string& content) {
        std::string path = ::testing::TempDir() + "/" + name;
        // Binary mode keeps line endings and control bytes as given. The temporary stream closes
        // at the end of the statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    static std::string lines(int n, const char* ending) {
        std::string s;
        for (int k = 1; k <= n; ++k) s += "line " + std::to_string(k) + ending;
        return s;
    }
};

TEST_F(Fprint, MissingFileSaysSoAndPrintsNothing) {
    Printed printed;
    std::int16_t result = 9;
    auto out = run_program("", [&] {
        attach_printer(printed);
        // Odd offsets are the attribute bytes of the 80 by 25 text screen. Filling them first
        // shows that the message keeps the colours it finds.
        for (int offset = 1; offset < 4000; offset += 2) pc::vdu[offset] = 0x1E;
        result = pc::fprint("/nonexistent/file.txt");
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(printed.bytes.empty());
    EXPECT_EQ(out.text(1, 16, 34), "CANNOT OPEN FILE!!!");  // a line feed, then two tabs
    EXPECT_EQ(out.attr(1, 16), 0x1E);
}

// An empty file still counts as success, with result 1; 0 is kept for a file that cannot be
// opened.
TEST_F(Fprint, EmptyFileSendsNothingAndAsksNothing) {
    Printed printed;
    std::int16_t result = 9;
    auto path = write_file("empty.txt", "");
    auto out = run_program("x", [&] {
        attach_printer(printed);
        result = pc::fprint(path.c_str());
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(printed.bytes.empty());
    EXPECT_EQ(out.runner_status, 0);  // the x was never needed
}

TEST_F(Fprint, HundredTwentyLinesTwoSheetsAndCarriageReturnsDropped) {
    Printed printed;
    auto path = write_file("long.txt", lines(120, "\r\n"));
    std::int16_t result = 9;
    auto out = run_program("wait:1000 a wait:1000 b", [&] {
        attach_printer(printed);
        result = pc::fprint(path.c_str());
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(printed.bytes, lines(120, "\n"));
    // The prompts came at the 50th and 100th line feeds, before those line feeds went out.
    std::size_t fiftieth = lines(50, "\n").size() - 1;
    // Index of the 100th line feed: 9 lines of 7 bytes, 90 of 8 and one of 9 make 792 bytes, so
    // 791.
    std::size_t hundredth = lines(100, "\n").size() - 1;
    EXPECT_EQ(printed.times[fiftieth - 1], 0u);
    EXPECT_EQ(printed.times[fiftieth], 1000u);
    EXPECT_EQ(printed.times[hundredth - 1], 1000u);
    EXPECT_EQ(printed.times[hundredth], 2000u);
    EXPECT_EQ(out.keys_left, 0u);
}

// The prompt hangs on the 50th line feed, not on there being more text, so a file that ends there
// still asks once.
TEST_F(Fprint, ExactlyFiftyLinesOnePrompt) {
    Printed printed;
    auto path = write_file("fifty.txt", lines(50, "\n"));
    std::int16_t result = 9;
    auto out = run_program("wait:500 a b", [&] {
        attach_printer(printed);
        result = pc::fprint(path.c_str());
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(printed.bytes, lines(50, "\n"));
    EXPECT_EQ(printed.times.back(), 500u);  // the last line feed, after the key
    EXPECT_EQ(out.runner_status, 0);        // b never asked for
    // The last column is included: 0 to 36 are the 37 characters of the prompt.
    EXPECT_EQ(out.text(out.cursor.row, 0, 36), "Place Next Sheet And Press Any Key...");
}

TEST_F(Fprint, CtrlZEndsTheFileAndHighBytesGoThrough) {
    Printed printed;
    // The literal is split because the a and f of "after" are hex digits and would join the \x1A.
    // 0xFF is there since, as a signed char, it equals the usual EOF value of -1.
    auto path = write_file("ctrlz.txt", std::string("ab\xFF\x01\n\x1A" "after", 11));
    auto out = run_program("", [&] {
        attach_printer(printed);
        EXPECT_EQ(pc::fprint(path.c_str()), 1);
    });
    EXPECT_EQ(printed.bytes, std::string("ab\xFF\x01\n"));
}

TEST(Printer, PortStatusAndPrintScreen) {
    std::int16_t without = -1, with = -1, second_port = -1;
    Printed printed;
    run_program("", [&] {
        without = pc::initprinter(0);
        attach_printer(printed);
        with = pc::initprinter(0);
        second_port = pc::initprinter(1);
        pc::print2vdu(0, -1, "TOP", 1, 14, 0);
        // Offset 3998, the last cell: 24 rows of 160 bytes, then 79 cells of two bytes.
        pc::vdu[24 * 160 + 79 * 2] = 0;  // code 0 prints as a space
        pc::printscreen();
    });
    EXPECT_EQ(without, 0x09);  // not ready: time-out, I/O error
    EXPECT_EQ(with, 0x90);     // not busy, selected
    EXPECT_EQ(second_port, 0x09);
    // 25 rows of 80 characters, each followed by CR and LF, 2050 bytes in all.
    ASSERT_EQ(printed.bytes.size(), 25u * 82u);
    EXPECT_EQ(printed.bytes.substr(0, 3), "TOP");
    EXPECT_EQ(printed.bytes.substr(80, 2), "\r\n");
    EXPECT_EQ(printed.bytes[24 * 82 + 79], ' ');
}

TEST(Printer, WithNoPrinterBytesGoNowhere) {
    run_program("", [] {
        pc::fputc('x', pc::stdprn);
        EXPECT_EQ(pc::initprinter(0), 0x09);
    });
}

TEST(Printer, AFailedWriteLeavesTheIoErrorStatus) {
    std::vector<std::int16_t> statuses;
    int tries = 0;
    run_program("", [&] {
        // Refuses the second byte alone, so the test can tell a lasting error status from one that
        // clears at the next success.
        pc::machine().printer.attach([&](std::uint8_t) { return ++tries != 2; });
        for (int n = 0; n < 3; ++n) {
            pc::REGS in{}, out{};
            in.h.ah = 0;
            in.h.al = 'x';
            pc::int86(0x17, &in, &out);
            statuses.push_back(out.h.ah);
        }
        statuses.push_back(pc::initprinter(0));
    });
    // The third byte went through, but the printer is not trusted again.
    EXPECT_EQ(statuses, (std::vector<std::int16_t>{0x90, 0x08, 0x08, 0x08}));
    // The byte after the failure was still offered to the printer, while initprinter sent none.
    EXPECT_EQ(tries, 3);
}

// A FIFO in a fresh directory, removed with it.
class PrinterFifo : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(::testing::TempDir()) / ("printer-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "fifo").string();
        // create_directories accepts a directory that exists, but mkfifo fails on a leftover FIFO,
        // so a stale one stops the test here.
        ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
    std::string path_;
};

// No reader differs from an error: the printer is off, has no sink and gives no error text. Should
// the open block, SIGALRM kills the child after 5 seconds, which is not an exit with code 0, so
// the test fails instead of hanging.
TEST_F(PrinterFifo, NoReaderIsAPrinterSwitchedOff) {
    // In a child with an alarm set: opening must not wait for a reader that never comes.
    EXPECT_EXIT(
        {
            ::alarm(5);
            printer::PrinterFile file(path_.c_str());
            std::exit(!file.switched_on() && file.error().empty() && !file.sink() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PrinterFifo, AReaderThatGoesAwayFailsTheWriteOnly) {
    // The reader must be there before PrinterFile opens the path, or the printer would count as
    // switched off. O_NONBLOCK lets this open return without a writer.
    int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    printer::PrinterFile file(path_.c_str());
    ASSERT_TRUE(file.switched_on());
    auto sink = file.sink();
    EXPECT_TRUE(sink('A'));
    char got = 0;
    // The byte is readable right after the sink returns, so it is not held back in a buffer.
    EXPECT_EQ(::read(reader, &got, 1), 1);
    EXPECT_EQ(got, 'A');
    ::close(reader);
    EXPECT_FALSE(sink('B'));  // EPIPE, and the SIGPIPE it raised did not end the process
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE left pending would strike later, as soon as the signal was unblocked.
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(PrinterFile, AFileThatCannotBeOpenedIsAnError) {
    printer::PrinterFile file("/nonexistent/printer");
    EXPECT_FALSE(file.switched_on());
    EXPECT_EQ(file.error(), "cannot open printer file /nonexistent/printer: No such file or directory");
}

TEST(Mouse, ResetShowAndRegisters) {
    std::int16_t found = 0, missing = 9;
    run_program("", [&] {
        pc::machine().mouse.available = false;
        missing = pc::initmouse();
        pc::machine().mouse.available = true;
        found = pc::initmouse();
        EXPECT_EQ(pc::o.x.bx, 3);  // buttons
        EXPECT_FALSE(pc::machine().mouse.visible());
        pc::showmouseptr();
        // i and o keep the registers of the latest call, so each check must come before the next
        // mouse call.
        EXPECT_EQ(pc::i.x.ax, 1);
        EXPECT_TRUE(pc::machine().mouse.visible());
        std::int16_t b = -1, x = -1, y = -1;
        EXPECT_EQ(pc::getmousepos(&b, &x, &y), 0);
        EXPECT_EQ(pc::i.x.ax, 3);
        EXPECT_EQ(x, 320);  // centred after the reset
        EXPECT_EQ(y, 100);
        EXPECT_EQ(b, 0);
    });
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(found, -1);
}

TEST(Mouse, RestrictClampsAndUsesBothCalls) {
    std::int16_t b = 0, x = 0, y = 0;
    run_program("", [&] {
        pc::initmouse();
        pc::restrictmouseptr(16, 24, 80, 64);
        EXPECT_EQ(pc::i.x.ax, 8);  // the vertical range went last
        EXPECT_EQ(pc::i.x.cx, 24);
        EXPECT_EQ(pc::i.x.dx, 64);
        pc::getmousepos(&b, &x, &y);
        // The ranges are 16 to 80 across and 24 to 64 down, so the centre 320, 100 is pulled to
        // the upper limits. The report of 0, 0 below is pulled to the lower ones.
        EXPECT_EQ(x, 80);  // the centre was outside: clamped
        EXPECT_EQ(y, 64);
        pc::machine().mouse.report(0, 0, 1);
        pc::getmousepos(&b, &x, &y);
        EXPECT_EQ(x, 16);
        EXPECT_EQ(y, 24);
        EXPECT_EQ(b, 1);
    });
}

TEST(Mouse, ReportsBeforeTheResetAreDropped) {
    std::int16_t b = 0, x = 0, y = 0, after_reset_x = 0;
    run_program("wait:1 mouse:3:4:1 wait:10 mouse:5:6:0 q", [&] {
        // Lets the first event, due at 1 ms, pass before the reset. The second is due at 11 ms and
        // the delay after the reset ends at 15, so it is seen.
        pc::delay(5);
        pc::getmousepos(&b, &x, &y);  // the driver was never reset: nothing came through
        pc::initmouse();
        pc::delay(10);
        std::int16_t ignored_b = 0, ignored_y = 0;
        pc::getmousepos(&ignored_b, &after_reset_x, &ignored_y);
        while (!pc::kbhit()) {
        }
    });
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(after_reset_x, 6 * 8);
}

TEST(Mouse, ScriptedEventReachesGetmousepos) {
    std::int16_t b = 0, x = 0, y = 0;
    run_program("wait:100 mouse:12:40:2 wait:50 q", [&] {
        pc::initmouse();
        pc::delay(120);
        pc::getmousepos(&b, &x, &y);
        while (!pc::kbhit()) {
        }
    });
    // The script names row, column and buttons, in cells of 8 pixels. 320 is also the centre after
    // a reset, so y, 96 instead of 100, and the button show that the event arrived.
    EXPECT_EQ(x, 40 * 8);
    EXPECT_EQ(y, 12 * 8);
    EXPECT_EQ(b, 2);
}

}  // namespace

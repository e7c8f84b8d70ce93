// Recording and replaying at the keyboard, on the script runner's virtual clock: the
// script language written back from keys, the recorder's clock, the replay's pace, and
// the round trip from one to the other.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "binary.h"
#include "game.h"
#include "recorder.h"
#include "replay.h"
#include "schedule.h"
#include "script.h"
#include "script_host.h"
#include "replay_seats.h"
#include "support.h"

using testing_support::parse_transcript;

namespace {

void game() { pc::main(); }

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file in a directory of the test's own, gone when the test ends.
class TempDir {
public:
    TempDir() {
        path_ = std::filesystem::path(::testing::TempDir()) /
                ("replay-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

struct Headless {
    int status;
    std::string transcript;
};

// Runs `body` headless from `script_text`, with `seating` between the runner and the machine.
Headless run_headless(const std::string& script_text, const pc::Seating& seating = {}, void (*body)() = game) {
    TempDir dir;
    std::ofstream(dir.file("script"), std::ios::binary) << script_text;
    int status = script::run_script(dir.file("script").c_str(), dir.file("out").c_str(), body, {}, seating);
    return {status, slurp(dir.file("out"))};
}

// Runs the game from `script_text` with a recorder at the keyboard; the recording's text.
std::string record_headless(const std::string& script_text, Headless* run = nullptr) {
    TempDir dir;
    replay::Seats seats(std::nullopt, dir.file("rec"), "the tests");
    Headless done = run_headless(script_text, seats.seating());
    seats.finish(done.status);
    if (run) *run = done;
    return slurp(dir.file("rec"));
}

TEST(ScriptWrittenBack, EveryKeyParsesBackToItself) {
    for (int scan = 0; scan < 256; ++scan) {
        for (int character = 0; character < 256; ++character) {
            pc::Key key{static_cast<std::uint8_t>(scan), static_cast<std::uint8_t>(character)};
            std::string token = script::token_for_key(key);
            auto back = script::key_for_token(token);
            ASSERT_TRUE(back && *back == key) << scan << ":" << character << " wrote " << token;
        }
    }
    struct Case {
        pc::Key key;
        const char* token;
    } cases[] = {
        {{71, 0}, "Home"}, {{71, '7'}, "kp7"}, {{15, 9}, "Tab"},   {{30, 'a'}, "a"},     {{30, 'A'}, "A"},
        {{11, '0'}, "0"},  {{59, 0}, "F1"},    {{68, 0}, "F10"},   {{84, 0}, "S-F1"},    {{46, 3}, "C-c"},
        {{2, '!'}, "key:2:33"},                {{30, 'b'}, "key:30:98"},                 {{69, 0}, "key:69:0"},
    };
    for (const Case& c : cases) EXPECT_EQ(script::token_for_key(c.key), c.token);
}

TEST(ScriptWrittenBack, EntriesParseBackToThemselves) {
    const script::Entry entries[] = {
        {.keys = {{15, 9}}},
        {.keys = {{1, 27}}, .wait_ms = 1234, .snaps = 2},
        {.keys = {{2, '1'}, {72, 0}, {200, 7}}, .wait_ms = 0},
        {.mouse = script::MouseMove{24, 79, 5}, .wait_ms = 17},
        {.wait_ms = 4294967295u, .snaps = 1, .exit_status = 130},
        {.exit_status = 0},
    };
    for (const script::Entry& entry : entries) {
        std::string text = script::to_text(entry);
        auto parsed = script::parse(text);
        auto* back = std::get_if<script::Script>(&parsed);
        ASSERT_TRUE(back && back->steps() == 1) << text;
        script::Script::Cursor cursor;
        script::Entry got;
        back->next(cursor, got);
        EXPECT_EQ(got.keys, entry.keys) << text;
        EXPECT_EQ(got.wait_ms, entry.wait_ms) << text;
        EXPECT_EQ(got.snaps, entry.snaps) << text;
        EXPECT_EQ(got.exit_status, entry.exit_status) << text;
        EXPECT_EQ(got.mouse.has_value(), entry.mouse.has_value()) << text;
        if (got.mouse) {
            EXPECT_EQ(got.mouse->row, entry.mouse->row) << text;
            EXPECT_EQ(got.mouse->column, entry.mouse->column) << text;
            EXPECT_EQ(got.mouse->buttons, entry.mouse->buttons) << text;
        }
    }
}

// Whole games, timed as a person plays them: keys at waits, typed ahead, during the boxes'
// beeps and during the closing credits' delays.
const char* const kTimedGames[] = {
    // a refused cell, a refused move, Tab and a win; a key stops the curtain part way
    "wait:900 x wait:300 1 wait:250 1 wait:40 k wait:500 4 wait:300 2 wait:300 5 wait:300 6 wait:300 9 "
    "wait:700 Left wait:600 k wait:200 Tab wait:150 Tab wait:400 Up wait:900 k wait:1100 q",
    // typed ahead, Esc declined, then quit; a key while the credit lines type out
    "wait:100 [ x 5 1 ] wait:80 Esc wait:500 n wait:300 Esc wait:400 y wait:5000 z",
    // no key after the credits: the run ends waiting
    "wait:10 x wait:10 Esc wait:10 y",
};

TEST(Recorder, ARecordingReplaysToTheSameTranscript) {
    for (const char* game_script : kTimedGames) {
        Headless original{};
        std::string recording = record_headless(game_script, &original);
        auto parsed = script::parse(recording);
        ASSERT_TRUE(std::holds_alternative<script::Script>(parsed)) << recording;
        Headless replayed = run_headless(recording);
        EXPECT_EQ(replayed.status, original.status) << game_script;
        // Same screens, same tones at the same virtual times, same ending.
        EXPECT_EQ(replayed.transcript, original.transcript) << game_script << "\nrecorded:\n" << recording;
    }
}

TEST(Recorder, AKeyAfterALookThatFoundNoneStaysAfterIt) {
    // The key came with no time passing after a kbhit that found none; a replay must not
    // hand it to that kbhit, or the program would skip what it did in between.
    auto body = [] {
        if (!pc::kbhit()) pc::write2vdu(0, 0, 'L', 0, 7, 0);
        pc::getch();
    };
    TempDir dir;
    replay::Seats seats(std::nullopt, dir.file("rec"), "the tests");
    Headless original = run_headless("x", seats.seating(), body);
    seats.finish(original.status);
    Headless replayed = run_headless(slurp(dir.file("rec")), {}, body);
    // The same screen; the clock is a millisecond on, which keeps the key after the look.
    EXPECT_EQ(parse_transcript(replayed.transcript).snaps.back().text(0, 0, 0), "L") << slurp(dir.file("rec"));
}

TEST(Recorder, MouseChangesReplayWhereTheProgramSawThem) {
    auto probe = [] {
        pc::initmouse();
        while (!pc::kbhit()) {
            std::int16_t b = 0, x = 0, y = 0;
            pc::getmousepos(&b, &x, &y);
            auto row = static_cast<std::int16_t>(y / 8), column = static_cast<std::int16_t>(x / 8);
            pc::write2vdu(row, column, static_cast<char>('0' + b), 0, 7, 0);
            pc::delay(10);
        }
        pc::exit(0);
    };
    TempDir dir;
    replay::Seats seats(std::nullopt, dir.file("rec"), "the tests");
    const char* moves = "wait:15 mouse:5:10:1 wait:32 mouse:12:30:0 wait:3 mouse:12:31:0 wait:20 q";
    Headless original = run_headless(moves, seats.seating(), probe);
    seats.finish(original.status);
    std::string recording = slurp(dir.file("rec"));
    // Moves within one delay reach the program as one: only where the pointer ended up.
    EXPECT_NE(recording.find("wait:20 mouse:5:10:1\nwait:30 mouse:12:31:0\n"), std::string::npos) << recording;
    EXPECT_EQ(run_headless(recording, {}, probe).transcript, original.transcript);
}

TEST(Recorder, WritesTimesOnTheProgramsClockWithAHeaderAndAnEnd) {
    Headless run{};
    std::string recording = record_headless("wait:900 x wait:300 1 wait:250 1 wait:40 k wait:30 Esc", &run);
    EXPECT_EQ(run.status, 3);
    std::istringstream lines(recording);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("# recorded by the tests, 20", 0), 0u) << line;
    std::vector<std::string> body;
    while (std::getline(lines, line)) body.push_back(line);
    // The k came during the refusal's 200 ms beep, 40 ms after the 1: it is written where
    // the beep ends, when the program can first see it; the Esc 30 ms after it, as sent,
    // lands at that same moment.
    const std::vector<std::string> expected = {
        "wait:900 x", "wait:300 1", "wait:250 1", "wait:200 k", "wait:0 Esc", "# end: no more keys, status 3",
    };
    EXPECT_EQ(body, expected);
}

// The front end held the program back for 400 ms during every wait for a key: a suspend.
class Suspending final : public pc::HostLayer {
public:
    using HostLayer::HostLayer;
    std::uint64_t program_ms() const override { return inner().program_ms() - held_; }
    void wait_for_key(pc::Machine& machine) override {
        held_ += 400;
        inner().wait_for_key(machine);
    }

private:
    std::uint64_t held_ = 0;
};

TEST(Recorder, TimeTheProgramWasHeldDoesNotCount) {
    TempDir dir;
    replay::RecordingFile file(dir.file("rec"), "the tests");
    std::unique_ptr<Suspending> suspending;
    std::unique_ptr<replay::Recorder> recorder;
    run_headless("wait:1000 x wait:700 5", [&](pc::Host& front_end) -> pc::Host& {
        suspending = std::make_unique<Suspending>(front_end);
        recorder = std::make_unique<replay::Recorder>(*suspending, file);
        return *recorder;
    });
    std::string recording = slurp(dir.file("rec"));
    EXPECT_NE(recording.find("\nwait:600 x\nwait:300 5\n"), std::string::npos) << recording;
}

// Ends the run from outside, as a signal would, at the second delay.
class SignalAtSecondDelay final : public pc::HostLayer {
public:
    using HostLayer::HostLayer;
    void pass_time(pc::Machine& machine, unsigned ms) override {
        if (++delays_ == 2) throw pc::Halt{pc::Halt::Cause::signal, 143};
        inner().pass_time(machine, ms);
    }

private:
    int delays_ = 0;
};

TEST(Recorder, KeysTheProgramNeverReadAreTakenBack) {
    TempDir dir;
    replay::Seats seats(std::nullopt, dir.file("rec"), "the tests");
    std::unique_ptr<SignalAtSecondDelay> signal;
    Headless run = run_headless("wait:1 a wait:5 b c", seats.seating([&](pc::Host& front_end) -> pc::Host& {
                               signal = std::make_unique<SignalAtSecondDelay>(front_end);
                               return *signal;
                           }),
                           [] {
                               pc::getch();     // a
                               pc::delay(10);   // b comes meanwhile
                               pc::delay(10);   // stopped here, b unread
                               pc::getch();
                           });
    seats.finish(run.status);
    std::string recording = slurp(dir.file("rec"));
    // The end comes where the run stopped, after the last key the program read: a replay
    // stops there too, with the same status.
    EXPECT_NE(recording.find("\nwait:1 a\n# typed ahead but never read: b\nwait:10 exit:143\n# end: signal 15, status 143\n"),
              std::string::npos)
        << recording;
    Headless replayed = run_headless(recording, {}, [] {
        pc::getch();
        pc::delay(10);
        pc::delay(10);
        pc::getch();
    });
    EXPECT_EQ(replayed.status, 143);
    EXPECT_EQ(parse_transcript(replayed.transcript).last_line, "exit t=11 status=143");
}

// The disk fills part way through a game: the first write that fails says why, the file
// keeps its whole lines, still a script, and the run's end writes nothing and throws nothing.
TEST(Recorder, AWriteThatFailsLeavesAScriptAndThrowsOnce) {
    TempDir dir;
    replay::RecordingFile file(dir.file("rec"), "the tests");
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 200;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::size_t written = 0;
    std::string message;
    try {
        for (; written < 100; ++written) file.write({.keys = {{30, 'a'}}}, 1000 * (written + 1));
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    EXPECT_NO_THROW(file.comment(" end: Ctrl+C, status 130"));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);

    EXPECT_NE(message.find("cannot write recording " + dir.file("rec") + ": File too large"), std::string::npos) << message;
    std::string recording = slurp(dir.file("rec"));
    ASSERT_FALSE(recording.empty());
    EXPECT_EQ(recording.back(), '\n') << recording;
    auto parsed = script::parse(recording);
    ASSERT_TRUE(std::holds_alternative<script::Script>(parsed)) << recording;
    EXPECT_EQ(std::get<script::Script>(parsed).steps(), written) << recording;
}

TEST(Replay, GivesTimedKeysWhenTheScriptRunnerWould) {
    for (const char* game_script : kTimedGames) {
        Headless direct = run_headless(game_script);
        auto script = std::get<script::Script>(script::parse(game_script));
        std::unique_ptr<replay::Replay> replay;
        // Nobody at the keyboard: the front end's own script is empty.
        Headless replayed = run_headless("", [&](pc::Host& front_end) -> pc::Host& {
            replay = std::make_unique<replay::Replay>(front_end, script);
            return *replay;
        });
        EXPECT_EQ(replayed.status, direct.status) << game_script;
        EXPECT_EQ(replayed.transcript, direct.transcript) << game_script;
    }
}

// Runs the replay of `script_text` with a person typing `person` at the front end; counts
// in `taken_over`, if given, the times the replay said the person took the game over.
Headless replay_headless(const std::string& script_text, const std::string& person, int* taken_over = nullptr,
                         replay::Replay::LongWaits long_waits = replay::Replay::LongWaits::kept) {
    std::unique_ptr<replay::Replay> replay;
    return run_headless(person, [&](pc::Host& front_end) -> pc::Host& {
        replay = std::make_unique<replay::Replay>(front_end, std::get<script::Script>(script::parse(script_text)),
                                                  [taken_over] { if (taken_over) ++*taken_over; }, long_waits);
        return *replay;
    });
}

std::uint8_t symbol_in_cell(const testing_support::Snapshot& s, int k) {
    return s.ch(6 + 6 * ((k - 1) / 3), 20 + 19 * ((k - 1) % 3));
}

TEST(Replay, ThePersonsKeysAreIgnoredTillEscTwiceThenThePersonPlays) {
    constexpr std::uint8_t kPlayer1 = 2;
    // The replay would place 1 at 5500; the person's 3 comes first and is ignored, the
    // Esc Esc stops the replay, and the person's 7 is the first placement.
    int taken_over = 0;
    auto run = replay_headless("wait:500 x wait:5000 1", "wait:1000 3 wait:100 Esc wait:100 Esc wait:100 7", &taken_over);
    EXPECT_EQ(taken_over, 1);
    auto last = parse_transcript(run.transcript);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(last.last_line, "end t=1300 waiting");
    EXPECT_EQ(symbol_in_cell(last.snaps.back(), 7), kPlayer1);
    for (int k : {1, 3}) EXPECT_EQ(symbol_in_cell(last.snaps.back(), k), ' ') << k;

    // An Esc with another key between is not Esc twice: the replay goes on.
    taken_over = 0;
    auto on = replay_headless("wait:500 x wait:2000 1", "wait:1000 Esc wait:100 3 wait:100 Esc", &taken_over);
    EXPECT_EQ(symbol_in_cell(parse_transcript(on.transcript).snaps.back(), 1), kPlayer1);
    EXPECT_EQ(taken_over, 0);  // a replay that ran out was not taken over
}

TEST(Replay, RecordedWhileItPlaysTheRecordingIsTheSameGame) {
    // The recorder sits outside the replay, so it writes the keys the replay gives.
    TempDir dir;
    std::ofstream(dir.file("demo")) << kTimedGames[0];
    replay::Seats seats(dir.file("demo"), dir.file("rec"), "the tests");
    Headless watched = run_headless("", seats.seating());
    seats.finish(watched.status);
    Headless direct = run_headless(kTimedGames[0]);
    EXPECT_EQ(watched.transcript, direct.transcript);
    EXPECT_EQ(run_headless(slurp(dir.file("rec"))).transcript, direct.transcript) << slurp(dir.file("rec"));
}

// The transcript's strip lines, one a line.
std::string strip_lines(const std::string& transcript) {
    std::istringstream lines(transcript);
    std::string line, strip;
    while (std::getline(lines, line))
        if (line.starts_with("strip ")) strip += line + "\n";
    return strip;
}

TEST(Replay, ALongWaitOfThePlayersIsToldAndSpaceSkipsToItsKey) {
    // The players wait 29 s before their first placement; the person's Space comes at 2 s.
    const std::string game = "wait:500 x wait:29000 1 wait:200 Esc wait:200 y";
    const auto told = replay::Replay::LongWaits::told;
    struct Case {
        const char* what;
        std::string person;
        replay::Replay::LongWaits long_waits;
        std::string strip;  // what the strip said, and when
    } cases[] = {
        {"untold, as the runner plays it", "", replay::Replay::LongWaits::kept, ""},
        {"told for as long as it lasts", "", told,
         "strip t=500 The players waited here 29 s; Space goes on.\nstrip t=29500\n"},
        {"Space skips it", "wait:2000 Space", told,
         "strip t=500 The players waited here 29 s; Space goes on.\nstrip t=2000\n"},
        {"a key other than Space keeps the pace", "wait:2000 z wait:100 Esc", told,
         "strip t=500 The players waited here 29 s; Space goes on.\nstrip t=29500\n"},
        // The wait before y is short: a Space there does nothing.
        {"a short wait is neither told nor skipped", "wait:29600 Space", told,
         "strip t=500 The players waited here 29 s; Space goes on.\nstrip t=29500\n"},
    };
    Headless direct = run_headless(game);
    auto direct_last = parse_transcript(direct.transcript);
    for (const Case& c : cases) {
        auto run = replay_headless(game, c.person, nullptr, c.long_waits);
        EXPECT_EQ(strip_lines(run.transcript), c.strip) << c.what;
        auto last = parse_transcript(run.transcript);
        // The same game either way, the skipped one sooner by what was skipped.
        EXPECT_EQ(run.status, direct.status) << c.what;
        EXPECT_EQ(last.snaps.back().video, direct_last.snaps.back().video) << c.what;
    }
}

TEST(Replay, AnUntimedKeyComesATypingPauseAfterTheWaitBegins) {
    auto run = replay_headless("x", "");
    EXPECT_EQ(parse_transcript(run.transcript).last_line,
              "end t=" + std::to_string(replay::Replay::kTypingPauseMs) + " waiting");
}

TEST(Options, FilesThatCannotBeUsedAreToldBeforeTheGameStarts) {
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {"--record /nonexistent/dir/game.keys",
         "cannot write recording /nonexistent/dir/game.keys: No such file or directory"},
        {"--record /", "cannot write recording /: Is a directory"},
        {"--record /dev/full", "cannot write recording /dev/full: No space left on device"},
        {"--replay /nonexistent/game.keys", "cannot read script /nonexistent/game.keys"},
        {"--script - --record x.keys", "--record"},
        {"--script - --replay x.keys", "--replay"},
        {"--record", "--record needs a file"},
    };
    for (const Case& c : cases) {
        auto run = testing_support::run_tapatan(c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << c.args;
    }
    TempDir dir;
    std::ofstream(dir.file("game.keys")) << "x 5";
    auto same = testing_support::run_tapatan("--replay '" + dir.file("game.keys") + "' --record '" + dir.file("game.keys") + "'");
    EXPECT_EQ(same.status, 2);
    EXPECT_NE(same.err.find("would overwrite the script that --replay plays"), std::string::npos) << same.err;
    EXPECT_EQ(slurp(dir.file("game.keys")), "x 5");
    std::ofstream(dir.file("bad")) << "x Foo";
    auto bad = testing_support::run_tapatan("--replay '" + dir.file("bad") + "'");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find(":1: unknown token: 'Foo'"), std::string::npos) << bad.err;
}

// Output files are touched only by a run that can go ahead: a script that does not parse
// makes neither transcript nor GIF, and a recording whose front end never starts leaves its
// file as it was (here nothing can show the game: no terminal, no display).
TEST(Options, ARunThatCannotGoAheadLeavesItsOutputFilesAsTheyWere) {
    TempDir dir;
    std::ofstream(dir.file("bad")) << "x Foo";
    auto bad = testing_support::run_tapatan("--script '" + dir.file("bad") + "' --out '" + dir.file("out") + "' --gif '" +
                                            dir.file("run.gif") + "'");
    EXPECT_EQ(bad.status, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("run.gif")));

    std::ofstream(dir.file("old.keys")) << "x 5\n";
    for (const char* name : {"old.keys", "new.keys"}) {
        auto run = testing_support::run_tapatan("--record '" + dir.file(name) + "' </dev/null >/dev/null",
                                                "");
        EXPECT_EQ(run.status, 2) << name;
        EXPECT_NE(run.err.find("cannot show the game"), std::string::npos) << run.err;
    }
    EXPECT_EQ(slurp(dir.file("old.keys")), "x 5\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.keys")));
}

// A FIFO that nobody reads would hold the run before it starts: refused at once. One that
// is read is written as a file would be.
TEST(Options, AFifoThatNobodyReadsIsRefusedAndOneThatIsReadIsWritten) {
    TempDir dir;
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(dir.file("game.keys")) << "x 1 4 2 5 3 k x";
    struct Case {
        std::string args, message;
    } cases[] = {
        {"--script - --out '" + fifo + "'", "cannot write transcript " + fifo + ": a FIFO that nobody reads"},
        {"--script - --gif '" + fifo + "'", "cannot write the GIF " + fifo + ": a FIFO that nobody reads"},
        {"--record '" + fifo + "'", "cannot write recording " + fifo + ": a FIFO that nobody reads"},
        {"--analyse '" + dir.file("game.keys") + "' --chart '" + fifo + "'",
         "cannot write the chart " + fifo + ": a FIFO that nobody reads"},
        // The other way round: a script read from a FIFO that nobody writes.
        {"--analyse '" + fifo + "'", "cannot read script " + fifo + ": a FIFO that nobody writes"},
        {"--script '" + fifo + "'", "cannot read script " + fifo + ": a FIFO that nobody writes"},
    };
    for (const Case& c : cases) {
        auto run = testing_support::run_tapatan(c.args, "x");
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
    }
    // A reader, which sees the end of its input only when the run closes the transcript.
    std::string read;
    std::thread reader([&] {
        int fd = ::open(fifo.c_str(), O_RDONLY);
        char buffer[4096];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) read.append(buffer, static_cast<std::size_t>(n));
        if (fd >= 0) ::close(fd);
    });
    // The reader may not have opened yet: the run then waits no longer than a reader takes.
    auto run = [&] {
        for (int attempt = 0; attempt < 200; ++attempt) {
            auto tried = testing_support::run_tapatan("--script '" + dir.file("game.keys") + "' --out '" + fifo + "'");
            if (tried.status != 2) return tried;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return testing_support::BinaryRun{};
    }();
    reader.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(read.ends_with(" status=0\n")) << read.substr(read.size() > 40 ? read.size() - 40 : 0);
    // A script from a FIFO that is written is read whole, whatever the writer takes.
    std::thread writer([&] {
        int fd = ::open(fifo.c_str(), O_WRONLY);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string keys = "x 5 1 3 7 4 6 8 2 9\n";
        if (fd >= 0 && ::write(fd, keys.data(), keys.size()) > 0) ::close(fd);
    });
    auto analysed = [&] {
        for (int attempt = 0; attempt < 200; ++attempt) {
            auto tried = testing_support::run_tapatan("--analyse '" + fifo + "'");
            if (tried.status != 2) return tried;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return testing_support::BinaryRun{};
    }();
    writer.join();
    EXPECT_EQ(analysed.status, 0) << analysed.err;
    EXPECT_NE(analysed.out.find("\n1     1       5 "), std::string::npos) << analysed.out;
}

}  // namespace

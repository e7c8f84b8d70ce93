// The modules are opened only where what they hold is wanted: which libraries the dynamic
// loader reports for runs without a terminal, for pictures, for --help (which opens the sound card
// to describe it), for the terminal game and for the network; what each module exports and
// holds; what a run that needs a missing module says; and the loader against modules of
// other builds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "binary.h"
#include "network_module.h"
#include "pictures_module.h"
#include "pty_terminal.h"
#include "terminal_module.h"
#include "sdl_module_loader.h"

using testing_support::BinaryRun;
using testing_support::run_binary;
using testing_support::run_tapatan;

namespace {

// Runs tapatan with the loader naming each library it opens on standard error, and with an
// audio driver that does not exist, so that nothing sounds.
BinaryRun run_reporting_libraries(const std::string& args, const std::string& input = "") {
    setenv("LD_DEBUG", "libs", 1);
    setenv("SDL_AUDIODRIVER", "none-such", 1);
    BinaryRun run = run_tapatan(args, input);
    unsetenv("LD_DEBUG");
    unsetenv("SDL_AUDIODRIVER");
    return run;
}

bool names(const BinaryRun& run, const char* library) { return run.err.find(library) != std::string::npos; }

constexpr const char* kGame = "x 1 4 2 5 3 k x";

// Every shared object the loader starts for `run` ("calling init: PATH"), by file name.
std::vector<std::string> objects_started(const BinaryRun& run) {
    std::vector<std::string> started;
    const std::string_view marker = "calling init: ";
    for (std::size_t at = run.err.find(marker); at != std::string::npos; at = run.err.find(marker, at)) {
        at += marker.size();
        std::string path = run.err.substr(at, run.err.find('\n', at) - at);
        started.push_back(std::filesystem::path(path).filename().string());
    }
    return started;
}

// What starts without a terminal to draw on (a headless game, its analysis, the words,
// --version) loads the C and C++ runtimes and nothing else: no module, not even the
// terminal's, and none of their libraries. Start-up time is mostly the loader's work on
// each of these. (A sanitizer build adds its own runtime.)
TEST(Modules, RunsWithoutTheTerminalLoadOnlyTheRuntimes) {
    const std::string_view runtimes[] = {"ld-linux", "libc.so", "libm.so", "libstdc++.so", "libgcc_s.so",
                                         "libasan.so", "libubsan.so", "libtsan.so"};
    // The words end as a hang-up does when their input runs dry.
    struct Case {
        const char* args;
        int status;
    } cases[] = {{"--script -", 0}, {"--analyse -", 0}, {"--text --mute", 129}, {"--version", 0}};
    for (auto [args, status] : cases) {
        BinaryRun run = run_reporting_libraries(args, kGame);
        EXPECT_EQ(run.status, status) << args;
        const std::vector<std::string> started = objects_started(run);
        ASSERT_TRUE(std::count(started.begin(), started.end(), "libstdc++.so.6")) << args << ": the loader reported nothing";
        for (const std::string& object : started)
            EXPECT_TRUE(std::any_of(std::begin(runtimes), std::end(runtimes),
                                    [&](std::string_view runtime) { return object.starts_with(runtime); }))
                << args << " loads " << object;
    }
}

// What needs no sound opens none: no module, no SDL, and nothing written in the home
// folder (a sound server's client would make its own folder there). --help alone opens the
// sound card, to say which sound this machine has.
TEST(Modules, RunsThatMakeNoSoundLeaveTheHomeFolderAlone) {
    const auto home = std::filesystem::path(testing::TempDir()) / ("tapatan-home-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    const char* before = std::getenv("HOME");
    const std::string saved = before ? before : "";
    setenv("HOME", home.c_str(), 1);
    struct Case {
        const char* args;
        int status;
    } cases[] = {{"--version", 0}, {"--script -", 0}, {"--script - --computer 2", 3}, {"--frobnicate", 2}};
    for (const Case& c : cases) {
        BinaryRun run = run_reporting_libraries(c.args, kGame);
        EXPECT_EQ(run.status, c.status) << c.args;
        for (const char* library : {"tapatan-sdl.so", "libSDL2", "libpulse", "libasound"})
            EXPECT_FALSE(names(run, library)) << c.args << ": " << library;
        EXPECT_TRUE(std::filesystem::is_empty(home)) << c.args;
    }
    if (before)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
    std::filesystem::remove_all(home);
}

// What the network brings, from the module to the libraries libwebsockets needs.
constexpr const char* kNetworkLibraries[] = {"tapatan-net.so", "libwebsockets", "libssl", "libcrypto", "libev.so",
                                             "libcap", "libz.so"};

// Every run but --serve, --host and --join: the quick ones, and the terminal game in a
// terminal until it has drawn its title.
TEST(Modules, RunsOffTheNetworkLoadNoneOfItsLibraries) {
    for (const char* args : {"--version", "--script -", "--frobnicate"}) {
        BinaryRun run = run_reporting_libraries(args, kGame);
        ASSERT_TRUE(names(run, "libstdc++")) << args << ": the loader reported nothing";
        for (const char* library : kNetworkLibraries) EXPECT_FALSE(names(run, library)) << args << ": " << library;
    }
    const auto report = std::filesystem::path(testing::TempDir()) / ("tapatan-libs-" + std::to_string(::getpid()));
    std::string loaded;
    {
        testing_support::PtyTerminal terminal(25, 80, {TAPATAN_BINARY, "--mute"},
                                              {"LD_DEBUG=libs", "LD_DEBUG_OUTPUT=" + report.string()});
        ASSERT_TRUE(terminal.wait_for([&] { return terminal.row_text(3).find("Press Any Key") != std::string::npos; }))
            << "the title never came";
        terminal.send("");
        EXPECT_TRUE(terminal.wait_exit());
    }
    // The loader writes to REPORT.PID.
    for (const auto& entry : std::filesystem::directory_iterator(report.parent_path())) {
        if (!entry.path().filename().string().starts_with(report.filename().string() + ".")) continue;
        std::ifstream in(entry.path());
        loaded.append(std::istreambuf_iterator<char>(in), {});
        std::filesystem::remove(entry.path());
    }
    ASSERT_NE(loaded.find("libstdc++"), std::string::npos) << "the loader reported nothing";
    // The terminal game is what opens the terminal's module, and ncursesw with it.
    for (const char* library : {"tapatan-terminal.so", "libncursesw"}) EXPECT_NE(loaded.find(library), std::string::npos) << library;
    for (const char* library : kNetworkLibraries) EXPECT_EQ(loaded.find(library), std::string::npos) << library;
}

// A copy of the executable in a folder of its own (returned), where it finds no module beside it.
std::filesystem::path executable_alone(const std::string& name) {
    const auto dir = std::filesystem::path(testing::TempDir()) / (name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(TAPATAN_BINARY, dir / "tapatan", std::filesystem::copy_options::overwrite_existing);
    return dir;
}

// Without the terminal's module (a copy of the executable alone) the game cannot be drawn in
// the terminal; it says so and points at the words, which need no module.
TEST(Modules, WithoutTheTerminalModuleTheTerminalGameSaysWhy) {
    if (std::filesystem::exists(INSTALLED_TERMINAL_MODULE))
        GTEST_SKIP() << INSTALLED_TERMINAL_MODULE << " is installed on this machine, so a missing module cannot be shown";
    const auto dir = executable_alone("tapatan-no-terminal");
    {
        testing_support::PtyTerminal terminal(25, 80, {(dir / "tapatan").string(), "--mute"}, {"DISPLAY=", "WAYLAND_DISPLAY="});
        EXPECT_EQ(terminal.wait_exit(), 2);
        EXPECT_NE(terminal.output().find("the terminal: the terminal module tapatan-terminal.so is not installed: "
                                         "--text tells the game in words on any terminal"),
                  std::string::npos)
            << terminal.output();
    }
    BinaryRun words = run_binary((dir / "tapatan").string(), "--text --mute", kGame);
    EXPECT_EQ(words.status, 129) << words.err;
    EXPECT_NE(words.out.find("Player 1, place a symbol."), std::string::npos) << words.out;
    std::filesystem::remove_all(dir);
}

TEST(Modules, TheNetworkOpensTheNetworkModule) {
    // Nothing listens on port 1 of loopback: the connection is refused at once.
    // In words: no terminal is needed (one that cannot draw is refused before connecting).
    BinaryRun run = run_reporting_libraries("--text --join 127.0.0.1:1");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("tapatan: cannot connect to 127.0.0.1:1"), std::string::npos) << run.err.substr(run.err.size() - 300);
    for (const char* library : {"tapatan-net.so", "libwebsockets"}) EXPECT_TRUE(names(run, library)) << library;
    for (const char* library : {"tapatan-pictures.so", "libpng"}) EXPECT_FALSE(names(run, library)) << library;
}

// A copy of the executable in a folder of its own finds no module beside it; serving and
// joining then stop at once and say why, as asking for a bad address would.
TEST(Modules, WithoutTheNetworkModuleServingAndJoiningSayWhy) {
    if (std::filesystem::exists(INSTALLED_NETWORK_MODULE))
        GTEST_SKIP() << INSTALLED_NETWORK_MODULE << " is installed on this machine, so a missing module cannot be shown";
    const auto dir = executable_alone("tapatan-alone");
    for (const char* args : {"--serve 127.0.0.1:0", "--host 127.0.0.1:0", "--join 127.0.0.1:1", "--join 127.0.0.1:1/ABCDEFGHJK"}) {
        BinaryRun run = run_binary((dir / "tapatan").string(), args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_EQ(run.err, "tapatan: cannot play over the network: the network module tapatan-net.so is not installed\n")
            << args;
        EXPECT_EQ(run.out, "") << args;
    }
    std::filesystem::remove_all(dir);
}

TEST(Modules, PicturesOpenThePicturesModuleAndNoOther) {
    const auto dir = std::filesystem::path(testing::TempDir()) / ("tapatan-modules-" + std::to_string(::getpid()));
    BinaryRun run = run_reporting_libraries(
        "--script - --out /dev/null --png '" + (dir / "png").string() + "' --gif '" + (dir / "run.gif").string() + "'",
        kGame);
    const bool written = std::filesystem::exists(dir / "png" / "0001.png") && std::filesystem::exists(dir / "run.gif");
    std::filesystem::remove_all(dir);
    ASSERT_EQ(run.status, 0) << run.err.substr(run.err.size() - std::min<std::size_t>(run.err.size(), 400));
    EXPECT_TRUE(written);
    for (const char* library : {"tapatan-pictures.so", "libpng16", "libgif"}) EXPECT_TRUE(names(run, library)) << library;
    for (const char* library : {"tapatan-sdl.so", "libSDL2"}) EXPECT_FALSE(names(run, library)) << library;
}

#ifdef SDL_MODULE
TEST(Modules, SoundOpensTheSdlModuleBesideTheExecutable) {
    BinaryRun run = run_reporting_libraries("--help");
    ASSERT_EQ(run.status, 0);
    EXPECT_TRUE(names(run, "tapatan-sdl.so"));
    EXPECT_TRUE(names(run, "libSDL2"));
    EXPECT_FALSE(names(run, "tapatan-pictures.so"));
    // The driver named does not exist: SDL's reason is given, not a missing module.
    EXPECT_NE(run.out.find("Sound here: tones ring the terminal bell"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("not installed"), std::string::npos) << run.out;
}
#endif

// A module's dynamic symbols, as `nm -D --defined-only` lists them: its entry point alone,
// so that nothing linked into it can stand in for the executable's own code.
struct BuiltModule {
    const char* name;
    const char* path;
    const char* entry;
};

void PrintTo(const BuiltModule& module, std::ostream* os) { *os << module.name; }

class EveryModule : public ::testing::TestWithParam<BuiltModule> {};

TEST_P(EveryModule, ExportsOnlyItsEntryPoint) {
    std::string command = std::string("nm -D --defined-only --format=posix '") + GetParam().path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string name(line, std::strcspn(line, " "));
        exported.push_back(name);
    }
    ASSERT_EQ(pclose(pipe), 0) << command;
    EXPECT_EQ(exported, std::vector<std::string>{GetParam().entry});
}

#ifdef SDL_MODULE
// The window comes out of the module as a device; the machine and the program are run by
// the executable alone, so nothing of the platform is linked into the module.
TEST(Modules, TheSdlModuleHoldsNothingOfTheMachine) {
    std::string command = std::string("nm -C '") + SDL_MODULE + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> platform;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe))
        if (std::strstr(line, " pc::")) platform.emplace_back(line);
    ASSERT_EQ(pclose(pipe), 0) << command;
    EXPECT_TRUE(platform.empty()) << platform.size() << " symbols, the first: " << platform.front();
}
#endif

// Each symbol `nm` lists for `file` with a type in `types`, by its plain name.
std::set<std::string> symbols_of(const std::string& file, std::string_view types, std::string& error) {
    std::set<std::string> names;
    std::string command = "nm -C --defined-only --format=posix '" + file + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        error = "cannot run " + command;
        return names;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        // "NAME TYPE VALUE SIZE", the name with spaces of its own and the size blank for
        // some: the type follows the third space from the end.
        std::string text(line, std::strcspn(line, "\n"));
        std::vector<std::size_t> spaces;
        for (std::size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1)) spaces.push_back(at);
        if (spaces.size() < 3) continue;  // an archive member's heading
        std::size_t type_at = spaces[spaces.size() - 3] + 1;
        if (types.find(text[type_at]) != std::string_view::npos) names.insert(text.substr(0, type_at - 1));
    }
    if (pclose(pipe) != 0) error = command + " failed";
    return names;
}

// The rooms' games are the executable's: nothing compiled from the machine, the program, the
// players, a room's PC or a client's far machine is linked into the network module. (What
// their headers define inline, pc::Key's comparison and the like, the module may hold.)
TEST(Modules, TheNetworkModuleHoldsNothingOfTheGame) {
    std::string error;
    const std::set<std::string> in_module = symbols_of(NETWORK_MODULE, "tTdDbBrR", error);
    ASSERT_EQ(error, "");
    ASSERT_GT(in_module.size(), 100u) << "nm read nothing";
    std::vector<std::string> shared;
    for (const char* library : {GAME_LIBRARIES}) {
        // The libraries' own definitions: global and not weak (an inline function is weak).
        for (const std::string& name : symbols_of(library, "TDBR", error))
            if (in_module.count(name)) shared.push_back(name + " (" + std::filesystem::path(library).filename().string() + ")");
        ASSERT_EQ(error, "");
    }
    EXPECT_TRUE(shared.empty()) << shared.size() << " symbols, the first: " << shared.front();
}

const BuiltModule kBuiltModules[] = {
#ifdef SDL_MODULE
    {"Sdl", SDL_MODULE, TAPATAN_SDL_MODULE_ENTRY},
#endif
    {"Pictures", PICTURES_MODULE, TAPATAN_PICTURES_MODULE_ENTRY},
    {"Terminal", TERMINAL_MODULE, TAPATAN_TERMINAL_MODULE_ENTRY},
    {"Network", NETWORK_MODULE, TAPATAN_NETWORK_MODULE_ENTRY},
};

INSTANTIATE_TEST_SUITE_P(Built, EveryModule, ::testing::ValuesIn(kBuiltModules),
                         [](const auto& info) { return std::string(info.param.name); });

// The loader against modules of other builds (fake_sdl_module.cpp); every module is opened
// by the same loader, so the SDL module's table stands for all.
struct ForeignModule {
    const char* name;
    const char* path;
    bool opens;
    bool has_speaker, has_window;
    const char* why_not;  // part of the reason given, where it does not open
};

void PrintTo(const ForeignModule& module, std::ostream* os) { *os << module.name; }

class ModulesOfOtherBuilds : public ::testing::TestWithParam<ForeignModule> {};

TEST_P(ModulesOfOtherBuilds, AreTakenAsFarAsTheirTableGoes) {
    const ForeignModule& module = GetParam();
    std::string why_not;
    auto table = sdl::open_module(module.path, why_not);
    ASSERT_EQ(table.has_value(), module.opens) << why_not;
    if (table) {
        EXPECT_EQ(table->open_speaker != nullptr, module.has_speaker);
        EXPECT_EQ(table->open_window != nullptr, module.has_window);
        if (table->open_speaker) {
            EXPECT_EQ(table->open_speaker(why_not), nullptr);
            EXPECT_EQ(why_not, "the fake module's speaker");
        }
    } else {
        EXPECT_NE(why_not.find(module.why_not), std::string::npos) << why_not;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loader, ModulesOfOtherBuilds,
    ::testing::Values(ForeignModule{"ThisBuild", FAKE_MODULE_1, true, true, true, ""},
                      ForeignModule{"AnOlderBuildWithoutTheWindowSlot", FAKE_MODULE_2, true, true, false, ""},
                      ForeignModule{"AnotherInterface", FAKE_MODULE_3, false, false, false, "another version's module"},
                      ForeignModule{"NoEntryPoint", FAKE_MODULE_4, false, false, false, "is not a tapatan module"},
                      ForeignModule{"NotASharedObject", FAKE_NOT_A_MODULE, false, false, false, "fake_sdl_module.cpp"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

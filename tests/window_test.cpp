// The window front end under SDL's offscreen video driver: SDL events in, the BIOS's keys,
// the mouse driver's reports and the renderer's pixels out.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cp437.h"
#include "game.h"
#include "host_layer.h"
#include "machine.h"
#include "machine_screen.h"
#include "pc.h"
#include "regs.h"
#include "renderer.h"
#include "sdl_keys.h"
#include "speaker.h"
#include "strip.h"
#include "window_host.h"
#include "window_screen.h"

namespace {

using window::WindowHost;
using window::WindowScreen;

// Each test gives run() a program that pushes SDL events and then reads them back through the PC's
// own calls. The host picks the events up while the program waits or lets time pass, so a test
// must do one of these before it checks an event's effect. The window and machine live only for
// the length of one run().
class WindowTest : public testing::Test {
protected:
    // SDL reads these when its video starts, so they must be set before the first WindowScreen is
    // made.
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // SDL's own drawing, without OpenGL: the same pixels, and no graphics driver loaded
        // whose allocations the leak checker would count against us.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        // Otherwise SDL would catch SIGINT and SIGTERM itself and turn them into quit events.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    }

    // Runs `program` on a machine shown in a window at scale 1; the layer, if given, sits
    // between the window and the machine as a player would.
    pc::RunResult run(const std::function<void(WindowScreen&, pc::Machine&)>& program,
                      const std::function<pc::Host&(WindowScreen&, pc::Host&)>& layer = {}) {
        // Each object is built on the one before it, so the order of these declarations is also
        // the order that keeps every reference valid until the machine is gone.
        WindowScreen screen(1);
        audio::SilentSpeaker speaker;
        WindowHost host(screen, speaker);
        // With a layer the machine talks to the layer, which passes calls on to the window host.
        // The caller owns the layer and must keep it alive until run() returns.
        pc::Machine machine(layer ? layer(screen, host) : static_cast<pc::Host&>(host));
        // Set before the program starts, so that its INT 33h calls find a mouse driver.
        machine.mouse.available = true;
        machine.printer.attach([this](std::uint8_t byte) {
            printed.push_back(static_cast<char>(byte));
            return true;
        });
        return machine.run([&] { program(screen, machine); });
    }

    // Bytes the machine's printer received, in order. run() does not clear it, but each test gets
    // a fixture of its own.
    std::string printed;
};

// SDL_PushEvent returns 1 when the event is queued, 0 when a filter dropped it and a negative
// number on error. A failed ASSERT here leaves only this helper; the test that called it goes on.
void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

// A press and release as SDL reports them, with the text the layout typed, if any.
void press(SDL_Scancode scancode, Uint16 modifiers = KMOD_NONE, const char* text = nullptr, Uint8 repeat = 0) {
    // The events are queued in the order SDL sends them: key down, then the text it typed, then
    // key up. The release matters too, since a key left down would start repeating on the PC's
    // clock.
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.state = SDL_PRESSED;
    down.key.repeat = repeat;
    down.key.keysym.scancode = scancode;
    down.key.keysym.mod = modifiers;
    push(down);
    if (text) {
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        // The event was zeroed, so copying at most one byte less than the field leaves the text
        // terminated.
        std::strncpy(typed.text.text, text, sizeof typed.text.text - 1);
        push(typed);
    }
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    push(up);
}

void push_quit() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
}

// INT 16h with AH = 0 takes the next key from the BIOS, waiting if there is none, and returns its
// scan code in AH and its character in AL.
pc::Key bios_read() {
    pc::REGS r{};
    r.h.ah = 0;
    pc::int86(0x16, &r, &r);
    return {r.h.ah, r.h.al};
}

// One press and the BIOS key expected for it. A null text means that SDL reports no text event;
// character 0 marks a key that the program must tell by its scan code alone.
struct KeyCase {
    const char* what;
    SDL_Scancode scancode;
    Uint16 modifiers;
    const char* text;  // what SDL's text input reports with the press
    int scan, character;
};

constexpr Uint16 kNum = KMOD_NUM;

// Each press as SDL delivers it (text included where a layout types text) and what the
// program reads through the BIOS.
const KeyCase kKeyCases[] = {
    {"a", SDL_SCANCODE_A, KMOD_NONE, "a", 30, 'a'},
    {"Shift+A", SDL_SCANCODE_A, KMOD_LSHIFT, "A", 30, 'A'},
    {"Ctrl+A", SDL_SCANCODE_A, KMOD_LCTRL, nullptr, 30, 1},
    {"Alt+A, text and all", SDL_SCANCODE_A, KMOD_LALT, "a", 30, 0},
    {"Right Ctrl+Z", SDL_SCANCODE_Z, KMOD_RCTRL, nullptr, 44, 26},
    {"French Q key types a", SDL_SCANCODE_Q, KMOD_NONE, "a", 16, 'a'},
    {"e-acute on the 2 key", SDL_SCANCODE_2, KMOD_NONE, "\xC3\xA9", 3, 0x82},
    {"Shift+1", SDL_SCANCODE_1, KMOD_RSHIFT, "!", 2, '!'},
    {"F1", SDL_SCANCODE_F1, KMOD_NONE, nullptr, 59, 0},
    {"Shift+F2", SDL_SCANCODE_F2, KMOD_LSHIFT, nullptr, 85, 0},
    {"Ctrl+F3", SDL_SCANCODE_F3, KMOD_LCTRL, nullptr, 96, 0},
    {"Alt+F10", SDL_SCANCODE_F10, KMOD_LALT, nullptr, 113, 0},
    {"F11", SDL_SCANCODE_F11, KMOD_NONE, nullptr, 133, 0},
    {"Shift+F12", SDL_SCANCODE_F12, KMOD_LSHIFT, nullptr, 136, 0},
    {"Ctrl+F11", SDL_SCANCODE_F11, KMOD_LCTRL, nullptr, 137, 0},
    {"Alt+F12", SDL_SCANCODE_F12, KMOD_LALT, nullptr, 140, 0},
    {"keypad 7, Num Lock on", SDL_SCANCODE_KP_7, kNum, "7", 71, '7'},
    {"keypad 7, Num Lock off", SDL_SCANCODE_KP_7, KMOD_NONE, nullptr, 71, 0},
    {"keypad 1, Num Lock on", SDL_SCANCODE_KP_1, kNum, "1", 79, '1'},
    {"keypad 0, Num Lock off", SDL_SCANCODE_KP_0, KMOD_NONE, nullptr, 82, 0},
    {"keypad 5, Num Lock off", SDL_SCANCODE_KP_5, KMOD_NONE, nullptr, 76, 0},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, kNum, nullptr, 28, 13},
    {"Up", SDL_SCANCODE_UP, kNum, nullptr, 72, 0},
    {"Down", SDL_SCANCODE_DOWN, KMOD_NONE, nullptr, 80, 0},
    {"Left", SDL_SCANCODE_LEFT, KMOD_NONE, nullptr, 75, 0},
    {"Right", SDL_SCANCODE_RIGHT, KMOD_NONE, nullptr, 77, 0},
    {"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, nullptr, 28, 13},
    {"Esc", SDL_SCANCODE_ESCAPE, KMOD_NONE, nullptr, 1, 27},
    {"Tab", SDL_SCANCODE_TAB, KMOD_NONE, nullptr, 15, 9},
    {"Shift+Tab", SDL_SCANCODE_TAB, KMOD_LSHIFT, nullptr, 15, 0},
    {"Backspace", SDL_SCANCODE_BACKSPACE, KMOD_NONE, nullptr, 14, 8},
    {"Space", SDL_SCANCODE_SPACE, KMOD_NONE, " ", 57, ' '},
};

// The scan code follows the key's place and the character follows the layout's text: a French Q
// key gives 16 with 'a', and the UTF-8 e-acute on the 2 key gives 3 with 0x82, its code page 437
// value. Alt discards the text, so Alt+A is 30 with character 0.
TEST_F(WindowTest, SdlKeysReachTheProgramAsTheBiosGivesThem) {
    // Mismatches are collected rather than asserted one by one, so a single run names every wrong
    // key.
    std::vector<std::string> wrong;
    run([&](WindowScreen&, pc::Machine&) {
        for (const KeyCase& c : kKeyCases) {
            press(c.scancode, c.modifiers, c.text);
            pc::Key key = bios_read();
            if (key != pc::Key{static_cast<std::uint8_t>(c.scan), static_cast<std::uint8_t>(c.character)})
                wrong.push_back(std::string(c.what) + ": " + std::to_string(key.scan) + "," + std::to_string(key.character));
            // The press typed one key, whatever text came with it.
            if (pc::kbhit()) wrong.push_back(std::string(c.what) + ": typed more than one key");
        }
        pc::exit(0);
    });
    EXPECT_TRUE(wrong.empty()) << testing::PrintToString(wrong);
}

TEST_F(WindowTest, SystemRepeatsModifiersAndLocksTypeNothing) {
    run([](WindowScreen&, pc::Machine&) {
        press(SDL_SCANCODE_X, KMOD_NONE, "x", 1);  // the desktop's repeat: the PC repeats on its own clock
        press(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
        press(SDL_SCANCODE_NUMLOCKCLEAR, kNum);
        press(SDL_SCANCODE_1, KMOD_LCTRL);  // no such combination on the PC
        // Text that no key press came with must not become a key either.
        SDL_Event lone_text{};
        lone_text.type = SDL_TEXTINPUT;
        std::strcpy(lone_text.text.text, "z");
        push(lone_text);
        // Lets the host work through the queued events; without it kbhit could find nothing simply
        // because nothing had been handled yet.
        pc::delay(1);
        EXPECT_FALSE(pc::kbhit());
        pc::exit(0);
    });
}

// Only one key-down event is sent, with no repeat events from SDL, so any further key in the
// buffer comes from the typematic clock.
TEST_F(WindowTest, HeldKeyRepeatsOnThePcsClockUntilReleased) {
    run([](WindowScreen&, pc::Machine& machine) {
        SDL_Event down{};
        down.type = SDL_KEYDOWN;
        down.key.state = SDL_PRESSED;
        down.key.keysym.scancode = SDL_SCANCODE_DOWN;
        push(down);
        pc::delay(keyboard::Typematic::kDelayMs / 2);
        EXPECT_EQ(machine.keyboard.size(), 1u) << "repeated before the typematic delay";
        // The other half of the delay and 50 ms to spare. The check after it asks for at least two
        // keys, because the exact number depends on how the time falls.
        pc::delay(keyboard::Typematic::kDelayMs / 2 + 50);
        EXPECT_GE(machine.keyboard.size(), 2u) << "did not repeat once the delay was over";
        SDL_Event up = down;
        up.type = SDL_KEYUP;
        up.key.state = SDL_RELEASED;
        push(up);
        pc::delay(1);
        // Counted after the release has been handled, so a repeat that came just before it is not
        // mistaken for one after it. Two whole repeat intervals then have to add nothing.
        std::size_t held = machine.keyboard.size();
        pc::delay(2 * keyboard::Typematic::kIntervalMs);
        EXPECT_EQ(machine.keyboard.size(), held) << "went on repeating after the release";
        EXPECT_EQ(machine.keyboard.oldest(), (pc::Key{80, 0}));
        pc::exit(0);
    });
}

// Collects the PC key for each SDL scancode; the set merges scancodes that share one. Comparing
// the count with numpad_decimal's value relies on none being 0 and numpad_decimal being the last
// enumerator, so a key added after it needs this line changed.
TEST_F(WindowTest, EverySdlKeyOfThePcKeyboardHasItsPlace) {
    std::set<keyboard::PhysicalKey> reached;
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code)
        reached.insert(window::physical_key(static_cast<SDL_Scancode>(code)));
    reached.erase(keyboard::PhysicalKey::none);
    EXPECT_EQ(reached.size(), static_cast<std::size_t>(keyboard::PhysicalKey::numpad_decimal));
}

// The letter typed after each Alt+Enter does two jobs. Reading it makes the host handle the toggle
// queued before it, and its being the first key read shows that the Enter never reached the
// program. The second round uses the keypad's Enter and the right Alt to go back.
TEST_F(WindowTest, AltEnterTogglesFullScreenAndNeverReachesTheProgram) {
    run([](WindowScreen& screen, pc::Machine&) {
        EXPECT_FALSE(screen.fullscreen());
        press(SDL_SCANCODE_RETURN, KMOD_LALT);
        press(SDL_SCANCODE_X, KMOD_NONE, "x");
        EXPECT_EQ(bios_read(), (pc::Key{45, 'x'}));
        EXPECT_TRUE(screen.fullscreen());
        press(SDL_SCANCODE_KP_ENTER, KMOD_RALT);
        press(SDL_SCANCODE_Y, KMOD_NONE, "y");
        EXPECT_EQ(bios_read(), (pc::Key{21, 'y'}));
        EXPECT_FALSE(screen.fullscreen());
        pc::exit(0);
    });
}

// The quit event ends the program inside getch, so the line after it must never run. The halt
// counts as a signal, yet the status is 0 because closing the window is an ordinary way to leave.
TEST_F(WindowTest, ClosingTheWindowEndsTheProgramWithStatusZero) {
    pc::RunResult result = run([](WindowScreen&, pc::Machine&) {
        push_quit();
        pc::getch();
        ADD_FAILURE() << "the program went on after the window closed";
    });
    EXPECT_EQ(result.cause, pc::Halt::Cause::signal);
    EXPECT_EQ(result.status, 0);
}

// Both keys with Ctrl held must stop the program during the delay, although it never reads a key.
// Status 130 is the shell's usual value for an interrupt, 128 + 2.
TEST_F(WindowTest, CtrlCAndCtrlBreakEndTheProgramAtOnce) {
    for (SDL_Scancode key : {SDL_SCANCODE_C, SDL_SCANCODE_PAUSE}) {
        pc::RunResult result = run([key](WindowScreen&, pc::Machine&) {
            press(SDL_SCANCODE_A, KMOD_NONE, "a");  // typed ahead: the break does not queue behind it
            press(key, KMOD_LCTRL);
            pc::delay(1);
            ADD_FAILURE() << "the program went on after the break key";
        });
        EXPECT_EQ(result.cause, pc::Halt::Cause::break_key);
        EXPECT_EQ(result.status, 130);
    }
}

TEST_F(WindowTest, PrintScreenKeyPrintsThePage) {
    run([](WindowScreen&, pc::Machine& machine) {
        machine.video.write(0, 'P');
        press(SDL_SCANCODE_PRINTSCREEN);
        press(SDL_SCANCODE_X, KMOD_NONE, "x");
        EXPECT_EQ(bios_read(), (pc::Key{45, 'x'}));  // the key itself typed nothing
        pc::exit(0);
    });
    // Each of the 25 rows is printed as its 80 characters and a "\r\n", 2050 bytes in all, so the
    // first row's line end is at 80.
    ASSERT_EQ(printed.size(), 25u * 82u);
    EXPECT_EQ(printed[0], 'P');
    EXPECT_EQ(printed.substr(80, 2), "\r\n");
}

// The same motion is sent before and after the driver's reset. The first must leave the pointer at
// its starting place in the middle of the screen, and only the second may move it.
TEST_F(WindowTest, PointerReachesTheMouseDriverOnceReset) {
    run([](WindowScreen&, pc::Machine& machine) {
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        // The extra pixels put the pointer well inside the cell, away from an edge where rounding
        // could choose the neighbour.
        move.motion.x = 20 * render::kCellWidth + 4;  // row 10, column 20 at scale 1
        move.motion.y = 10 * render::kCellHeight + 8;
        push(move);
        pc::delay(1);
        EXPECT_EQ(machine.mouse.column(), pc::MouseDriver::kWidth / 2 / 8);  // not reset: not reported

        // INT 33h function 0 resets the mouse driver, and from then on the host reports the
        // pointer to it.
        pc::REGS r{};
        r.x.ax = 0;
        pc::int86(0x33, &r, &r);
        push(move);
        SDL_Event click{};
        click.type = SDL_MOUSEBUTTONDOWN;
        click.button.button = SDL_BUTTON_RIGHT;
        click.button.x = move.motion.x;
        click.button.y = move.motion.y;
        push(click);
        pc::delay(1);
        // Function 3 returns the position in CX and DX and the buttons in BX. Positions count 8
        // units to a cell both ways, whatever the font's size: column 20 is 160 and row 10 is 80.
        // Bit 1 of BX is the right button, hence 2.
        r.x.ax = 3;
        pc::int86(0x33, &r, &r);
        EXPECT_EQ(r.x.cx, 20 * 8);
        EXPECT_EQ(r.x.dx, 10 * 8);
        EXPECT_EQ(r.x.bx, 2);
        // The program draws its own pointer over the picture; the system's is hidden there.
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
        pc::exit(0);
    });
}

TEST_F(WindowTest, FrameIsTheRenderersPictureAndRedrawsOnlyOnChange) {
    run([](WindowScreen& screen, pc::Machine& machine) {
        // With the cursor hidden, the single blinking character is all that can change the picture
        // by itself.
        machine.cursor.shape = pc::Cursor::hidden;
        machine.video.write(0, 'A');
        machine.video.write(1, 0x9E);  // blinking yellow on blue
        std::vector<std::uint8_t> expected(render::kRgbBytes);
        // Draws the expected picture for display time t with the renderer and compares it byte for
        // byte with what the window holds. The time must be the one last given to a present() that
        // drew, or the blink phases may differ.
        auto check_at = [&](std::uint64_t t) {
            render::render_rgb(host::screen_of(machine), t, std::span<std::uint8_t, render::kRgbBytes>(expected));
            int width = 0, height = 0;
            std::vector<std::uint8_t> shown = screen.read_back(width, height);
            ASSERT_EQ(width, render::kImageWidth);
            ASSERT_EQ(height, render::kImageHeight);
            EXPECT_TRUE(shown == expected) << "at " << t << " ms";
        };
        // present() returns whether it drew a frame: true for the first, false a millisecond later
        // when neither the page nor the blink phase has changed.
        EXPECT_TRUE(screen.present(machine, 0));
        check_at(0);
        EXPECT_FALSE(screen.present(machine, 1));
        // Only the characters blink here: the cursor's phases cost no frame.
        std::uint64_t flip = *screen.next_change(machine, 0);
        // The time returned by next_change has to be the flip itself, when the characters'
        // visibility differs from that at 0, so a host can sleep until then without missing it.
        EXPECT_NE(render::characters_visible(flip), render::characters_visible(0));
        EXPECT_TRUE(screen.present(machine, flip));
        check_at(flip);
        // A page with nothing blinking and no cursor never needs a frame by itself.
        machine.video.write(1, 0x1E);
        // Attribute 0x1E keeps yellow on blue but drops the blink bit, and an empty result then
        // means there is no time to wait for.
        EXPECT_FALSE(screen.next_change(machine, flip));
        pc::exit(0);
    });
}

// Words on the strip show below the picture in the PC's font and leave the picture as it
// was; with room kept for the strip the picture keeps its whole scale throughout.
TEST_F(WindowTest, StripBelowThePictureShowsItsWords) {
    // Both layouts go through the same steps: no words, words, the same words again, then none.
    // With room kept the strip is there from the start, blank; without it the strip exists only
    // while it has words.
    for (bool room_kept : {true, false}) {
        SCOPED_TRACE(room_kept ? "room kept" : "no room kept");
        WindowScreen screen(1, room_kept);
        audio::SilentSpeaker speaker;
        WindowHost host(screen, speaker);
        pc::Machine machine(host);
        machine.cursor.shape = pc::Cursor::hidden;
        machine.video.write(0, 'A');
        machine.video.write(1, 0x1E);
        // One reference picture serves every later comparison, since nothing on this page blinks
        // and the cursor is hidden.
        std::vector<std::uint8_t> picture(render::kRgbBytes);
        render::render_rgb(host::screen_of(machine), 0, std::span<std::uint8_t, render::kRgbBytes>(picture));
        // Builds the expected strip pixels: the words go from UTF-8 to code page 437, are drawn as
        // palette indexes and then become RGB, three bytes to a pixel.
        auto strip_of = [](std::string_view text) {
            std::vector<std::uint8_t> indexed(render::kStripBytes), rgb(render::kStripBytes * 3);
            render::render_strip(cp437::from_utf8(text), std::span<std::uint8_t, render::kStripBytes>(indexed));
            render::indexed_to_rgb(indexed, rgb);
            return rgb;
        };
        int width = 0, height = 0;

        EXPECT_TRUE(screen.present(machine, 0));
        std::vector<std::uint8_t> strip = screen.read_back_strip(width, height);
        if (room_kept) {
            EXPECT_EQ(height, render::kStripHeight);
            EXPECT_TRUE(strip == strip_of(""));
        } else {
            EXPECT_TRUE(strip.empty());
        }

        // The arrow and the middle dot are not ASCII, so the strip matches only if the host
        // converts its words to code page 437 as well.
        const std::string words = "player 1 to move: wins in 9, best 4\u21925 \u00b7 watching";
        host.set_strip_line("hints", words);
        EXPECT_TRUE(screen.present(machine, 1));
        strip = screen.read_back_strip(width, height);
        if (room_kept) {
            ASSERT_EQ(width, render::kImageWidth);
            ASSERT_EQ(height, render::kStripHeight);
            EXPECT_TRUE(strip == strip_of(words));
            EXPECT_TRUE(screen.read_back(width, height) == picture);
        } else {
            EXPECT_GT(height, 0);  // the row comes out of the picture's share
        }
        EXPECT_FALSE(screen.present(machine, 2));  // the same words cost no frame

        // An empty text under the same name takes the line away, and that change does cost a
        // frame.
        host.set_strip_line("hints", "");
        EXPECT_TRUE(screen.present(machine, 3));
        strip = screen.read_back_strip(width, height);
        if (room_kept)
            EXPECT_TRUE(strip == strip_of(""));
        else
            EXPECT_TRUE(strip.empty());
        // With the words gone the picture must be back at its whole size and unchanged, in the
        // layout that had to make room for them too.
        EXPECT_TRUE(screen.read_back(width, height) == picture);
    }
}

// Sits at the keyboard like a player: whenever the game waits, compares the window's frame
// with the renderer's picture of the page, then types the next key.
class FrameChecker final : public pc::HostLayer {
public:
    // Takes the keys to press in order, one for each wait. It keeps a reference to the screen, so
    // it may be used as a host only while that screen exists.
    FrameChecker(pc::Host& inner, WindowScreen& screen, std::vector<SDL_Scancode> keys)
        : HostLayer(inner), screen_(screen), keys_(std::move(keys)) {}

    void wait_for_key(pc::Machine& machine) override {
        inner().pass_time(machine, 0);  // the window shows what the game waits on
        // Rendered for the time of the frame on show and not for the present moment, so that both
        // pictures are in the same blink phase.
        render::render_rgb(host::screen_of(machine), screen_.shown_at(),
                           std::span<std::uint8_t, render::kRgbBytes>(expected_));
        int width = 0, height = 0;
        if (screen_.read_back(width, height) == expected_) ++frames_matched;
        ++waits;
        // Once the keys run out the window is closed, which ends the game; without that the last
        // wait would never finish.
        if (next_ < keys_.size()) {
            press(keys_[next_++], KMOD_NONE);
        } else {
            push_quit();
        }
        // The event pushed above is only queued; the window host's own wait turns it into the key,
        // or the halt, that the game is waiting for.
        inner().wait_for_key(machine);
    }

    // Read by the test after the run. A mismatch is only counted, so the game plays on to its end
    // and the two numbers are compared there.
    int waits = 0, frames_matched = 0;

private:
    WindowScreen& screen_;
    std::vector<SDL_Scancode> keys_;
    std::size_t next_ = 0;
    std::vector<std::uint8_t> expected_ = std::vector<std::uint8_t>(render::kRgbBytes);
};

TEST_F(WindowTest, GameInTheWindowShowsTheRenderersPictureAtEveryWait) {
    // The host it wraps is created inside run(), so the checker is put together there, while the
    // optional out here keeps its counters for afterwards.
    std::optional<FrameChecker> checker;
    pc::RunResult result = run([](WindowScreen&, pc::Machine&) { pc::main(); },
                               [&](WindowScreen& screen, pc::Host& host) -> pc::Host& {
                                   // Start, then place: cells 5, 1, 9, 3.
                                   checker.emplace(host, screen,
                                                   std::vector{SDL_SCANCODE_SPACE, SDL_SCANCODE_5, SDL_SCANCODE_1,
                                                               SDL_SCANCODE_9, SDL_SCANCODE_3});
                                   return *checker;
                               });
    EXPECT_EQ(result.status, 0);
    // Five keys and the closing of the window need a wait each, so fewer than six would mean the
    // game ended early. More are allowed, and every one of them must have matched.
    EXPECT_GE(checker->waits, 6);
    EXPECT_EQ(checker->frames_matched, checker->waits);
}

}  // namespace

// The window device on SDL: the window screen, and SDL's events as window events. Made in
// the SDL module for the executable's window host.
#pragma once

#include "window_device.h"
#include "window_screen.h"

namespace window {

class SdlWindow final : public WindowDevice {
public:
    // Opens the window (see WindowScreen); throws std::runtime_error where none opens.
    SdlWindow(int scale, bool smooth, bool with_strip = false);

    bool present(const render::TextScreen& screen, std::uint64_t display_ms) override {
        return screen_.present(screen, display_ms);
    }
    void invalidate() override { screen_.invalidate(); }
    void toggle_fullscreen() override { screen_.toggle_fullscreen(); }
    std::optional<std::pair<int, int>> cell_at(int x, int y) const override { return screen_.cell_at(x, y); }
    void show_system_pointer(bool shown) override;
    std::pair<int, int> pointer_position() const override;
    std::optional<WindowEvent> next_event(int timeout_ms) override;
    std::uint64_t counter() const override;
    void show_strip(std::string_view text) override { screen_.show_strip(text); }
    void set_title(const std::string& title) override { screen_.set_title(title); }

    // For tests: the screen itself.
    WindowScreen& screen() { return screen_; }

private:
    // `event` as a window event; nothing for those the host has no use for.
    std::optional<WindowEvent> translate(const SDL_Event& event);

    WindowScreen screen_;
};

}  // namespace window

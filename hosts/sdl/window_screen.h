// The window itself: an SDL window showing the renderer's 720 x 400 picture at the largest
// whole scale that fits, centred on black (or, smooth, fitted to the window), redrawn only
// when what it shows changed.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "picture_changes.h"
#include "renderer.h"

namespace window {

class WindowScreen {
public:
    // Opens a window titled "tapatan" at `scale` times the picture (0: the largest of 1 to
    // 4 that fits the display). `smooth`: the picture fills the window's width or height,
    // enlarged by whole pixels and then filtered to size, instead of by whole pixels alone.
    // `with_strip`: the window has room for the strip below the picture from the start, so
    // the picture keeps its whole scale when words come. Throws std::runtime_error with
    // SDL's reason where no window opens (no display).
    explicit WindowScreen(int scale, bool smooth = false, bool with_strip = false);
    ~WindowScreen() = default;
    WindowScreen(const WindowScreen&) = delete;
    WindowScreen& operator=(const WindowScreen&) = delete;

    // Shows `screen` as it is at `display_ms` on the window's clock. Does nothing when the
    // page, the cursor, the pointer and the blink phases are what the window already shows.
    // Returns whether it presented a frame.
    bool present(const render::TextScreen& screen, std::uint64_t display_ms);
    // The window's contents were lost or its size changed: the next present() draws.
    void invalidate() { shown_.reset(); }

    // Who calls: the window host, with the latest sentence in words. The title is the one
    // text of the window a desktop's screen reader can read.
    void set_title(const std::string& title);
    std::string title() const;

    void toggle_fullscreen();
    bool fullscreen() const;

    // The strip's words (UTF-8) below the picture; empty takes them away. Without room kept
    // for it, the strip takes its row from the picture's share of the window while it
    // has words. Drawn with the next present().
    void show_strip(std::string_view text);

    // The cell (row, column) under the window point (x, y); nothing over the bars.
    std::optional<std::pair<int, int>> cell_at(int x, int y) const;

    // The picture as the window last drew it, read back from the renderer as RGB triples at
    // its drawn size: for tests, with the window at scale 1.
    std::vector<std::uint8_t> read_back(int& width, int& height) const;
    // The strip as the window last drew it, the same way; empty while it has no row.
    std::vector<std::uint8_t> read_back_strip(int& width, int& height) const;

    // The display time of the frame last drawn.
    std::uint64_t shown_at() const { return shown_at_; }

    std::uint32_t window_id() const { return SDL_GetWindowID(window_.get()); }

private:
    // Where the picture goes in the renderer's output, with the strip's row below it: the
    // largest whole scale that fits, centred; smooth, or where not even one whole scale
    // fits, as large as fits. And the strip's row.
    SDL_Rect picture_rect() const;
    SDL_Rect strip_rect() const;
    int strip_rows() const { return with_strip_ || !strip_codes_.empty() ? 1 : 0; }
    void upload_strip();
    // Draws the whole texture into `to`, filtered where it is no whole scale of it.
    void copy_picture(const SDL_Rect& to);
    // The band's rendered palette indices into the texture.
    void upload_picture(host::RowBand band);

    // SDL's video, held for as long as the window is.
    struct VideoSubsystem {
        VideoSubsystem();
        ~VideoSubsystem();
        VideoSubsystem(const VideoSubsystem&) = delete;
        VideoSubsystem& operator=(const VideoSubsystem&) = delete;
    };
    template <auto destroy>
    struct Destroyer {
        template <typename T>
        void operator()(T* resource) const { destroy(resource); }
    };

    // Declared in the order they are made, so they go in reverse, however far start-up got.
    VideoSubsystem video_;
    std::unique_ptr<SDL_Window, Destroyer<SDL_DestroyWindow>> window_;
    std::unique_ptr<SDL_Renderer, Destroyer<SDL_DestroyRenderer>> renderer_;
    std::unique_ptr<SDL_Texture, Destroyer<SDL_DestroyTexture>> texture_;
    std::unique_ptr<SDL_Texture, Destroyer<SDL_DestroyTexture>> strip_texture_;
    // For the smooth fit: the picture enlarged by whole pixels, filtered from there.
    std::unique_ptr<SDL_Texture, Destroyer<SDL_DestroyTexture>> enlarged_;
    int enlarged_scale_ = 0;
    bool smooth_ = false;
    // No window manager (bare X): full screen is the window moved and sized by itself.
    bool managed_ = true;
    std::optional<SDL_Rect> windowed_;  // where the window was before it filled the screen
    std::optional<host::PictureState> shown_;  // what the last frame showed
    bool with_strip_ = false;
    std::string strip_codes_;     // code page 437
    bool strip_changed_ = false;  // since the last frame
    std::uint64_t shown_at_ = 0;
    bool frames_last_ = false;  // the renderer keeps the last frame (SDL's own drawing)
    std::vector<std::uint8_t> indexed_ = std::vector<std::uint8_t>(render::kIndexedBytes);
};

}  // namespace window

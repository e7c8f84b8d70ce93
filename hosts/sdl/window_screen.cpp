#include "window_screen.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cp437.h"
#include "quiet_stderr.h"
#include "strip.h"
#include "window_manager.h"

namespace window {

namespace {

constexpr int kLargestScale = 4;

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + SDL_GetError()); }

// The largest whole scale, up to 4, at which the picture fits the display's usable area
// (the screen less panels and docks); 1 where even that does not fit.
int scale_that_fits(int height) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    for (int scale = kLargestScale; scale > 1; --scale)
        if (render::kImageWidth * scale <= usable.w && height * scale <= usable.h) return scale;
    return 1;
}

// The VGA's palette as ARGB8888 pixels.
constexpr auto kArgb = [] {
    std::array<Uint32, 16> argb{};
    for (std::size_t i = 0; i < argb.size(); ++i) {
        const render::Rgb& c = render::kVgaPalette[i];
        argb[i] = 0xFF000000u | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | Uint32{c.b};
    }
    return argb;
}();

// Whether `renderer` is OpenGL that a software rasteriser draws. Where the user named a
// render driver, that choice stands.
bool drawn_by_cpu_through_opengl(SDL_Renderer* renderer) {
    const char* asked = SDL_getenv("SDL_RENDER_DRIVER");
    if (asked && *asked) return false;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    std::string_view name = info.name;
    if (name != "opengl" && name != "opengles2") return false;
    constexpr unsigned kGlRenderer = 0x1F01;
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* rasteriser = get_string ? get_string(kGlRenderer) : nullptr;
    if (!rasteriser) return false;
    std::string_view what = reinterpret_cast<const char*>(rasteriser);
    for (std::string_view software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (what.find(software) != std::string_view::npos) return true;
    return false;
}

}  // namespace

WindowScreen::VideoSubsystem::VideoSubsystem() {
    int failed;
    {
        sdl::QuietStderr quiet;
        failed = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (failed != 0) fail("no window can open");
    // With no display SDL falls back on drivers that draw nowhere; only someone who asks
    // for one by name (the tests do) wants a window there.
    std::string_view driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && *asked)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        const char* x11 = SDL_getenv("DISPLAY");
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        bool named = (x11 && *x11) || (wayland && *wayland);
        throw std::runtime_error(named ? "the display named in DISPLAY or WAYLAND_DISPLAY does not answer"
                                       : "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)");
    }
}

WindowScreen::VideoSubsystem::~VideoSubsystem() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

WindowScreen::WindowScreen(int scale, bool smooth, bool with_strip) : smooth_(smooth), with_strip_(with_strip) {
    const int height = render::kImageHeight + (with_strip ? render::kStripHeight : 0);
    if (scale <= 0) scale = scale_that_fits(height);
    window_.reset(SDL_CreateWindow("tapatan", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   render::kImageWidth * scale, height * scale,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window_) fail("cannot open a window");
    managed_ = has_window_manager(window_.get());
    SDL_SetWindowMinimumSize(window_.get(), render::kImageWidth / 2, render::kImageHeight / 2);
    // Vsync unless SDL_RENDER_VSYNC=0 says otherwise: a frame is never torn, and a waiting
    // game presents so seldom that waiting for the display costs nothing.
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_PRESENTVSYNC));
    if (!renderer_) fail("cannot draw in the window");
    if (drawn_by_cpu_through_opengl(renderer_.get())) {
        // OpenGL drawn by the processor (no graphics card, a virtual display) costs many
        // times what SDL's own drawing into shared memory does.
        renderer_.reset();
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
        if (!renderer_) fail("cannot draw in the window");
    }
    // Nearest neighbour, so the font's pixels stay sharp at every size.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The format every SDL renderer takes without converting, filled straight from the
    // palette indices: converting in SDL costs more than the whole picture's drawing.
    texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     render::kImageWidth, render::kImageHeight));
    if (!texture_) fail("cannot make the window's picture");
    strip_texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                           render::kImageWidth, render::kStripHeight));
    if (!strip_texture_) fail("cannot make the window's strip");
    // Every pixel is opaque: copied, never blended.
    SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_NONE);
    SDL_SetTextureBlendMode(strip_texture_.get(), SDL_BLENDMODE_NONE);
    upload_strip();
    SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
    SDL_RendererInfo info{};
    frames_last_ = SDL_GetRendererInfo(renderer_.get(), &info) == 0 && std::string_view(info.name) == "software";
}

bool WindowScreen::present(const render::TextScreen& screen, std::uint64_t display_ms) {
    // A phase that shows nowhere on the page changes nothing, so it costs no frame.
    host::PictureState now = host::picture_state(screen, display_ms);
    if (shown_ == now && !strip_changed_) return false;
    // New words, or a row that comes or goes, redraw everything: rare, and the layout may move.
    if (strip_changed_) shown_.reset();
    SDL_Rect to = picture_rect();
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
    // SDL's own drawing keeps the last frame, so at a whole scale only the rows that changed
    // (a blinking line, the cursor's) need drawing again; OpenGL's frames do not last.
    host::RowBand band;
    bool whole_scale = to.w % render::kImageWidth == 0 && to.h % render::kImageHeight == 0;
    if (shown_ && frames_last_ && whole_scale) band = host::changed_rows(*shown_, now);
    // The picture's other rows are as the last frame left them.
    render::render_indexed_rows(screen, display_ms, band.first, band.count,
                                std::span<std::uint8_t, render::kIndexedBytes>(indexed_));
    upload_picture(band);
    // The bars, where there are any; a picture that fills the window covers all.
    if (band.count == render::kRows && (to.w != width || to.h != height)) {
        SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
        SDL_RenderClear(renderer_.get());
    }
    if (band.count == render::kRows) {
        copy_picture(to);
    } else {
        const int scale = to.h / render::kImageHeight;
        SDL_Rect from{0, band.first * render::kCellHeight, render::kImageWidth, band.count * render::kCellHeight};
        SDL_Rect onto{to.x, to.y + from.y * scale, to.w, from.h * scale};
        SDL_RenderCopy(renderer_.get(), texture_.get(), &from, &onto);
    }
    if (band.count == render::kRows && strip_rows() > 0) {
        if (strip_changed_) upload_strip();
        SDL_Rect strip = strip_rect();
        SDL_RenderCopy(renderer_.get(), strip_texture_.get(), nullptr, &strip);
    }
    strip_changed_ = false;
    SDL_RenderPresent(renderer_.get());
    shown_ = now;
    shown_at_ = display_ms;
    return true;
}

void WindowScreen::upload_picture(host::RowBand band) {
    void* pixels = nullptr;
    int pitch = 0;
    SDL_Rect rows{0, band.first * render::kCellHeight, render::kImageWidth, band.count * render::kCellHeight};
    if (SDL_LockTexture(texture_.get(), &rows, &pixels, &pitch) != 0) return;
    const std::uint8_t* from = indexed_.data() + static_cast<std::size_t>(rows.y) * render::kImageWidth;
    for (int y = 0; y < rows.h; ++y, from += render::kImageWidth) {
        auto* to = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
        for (int x = 0; x < render::kImageWidth; ++x) to[x] = kArgb[from[x] & 0x0F];
    }
    SDL_UnlockTexture(texture_.get());
}

void WindowScreen::show_strip(std::string_view text) {
    std::string codes = cp437::from_utf8(text);
    if (codes == strip_codes_) return;
    strip_codes_ = std::move(codes);
    strip_changed_ = true;
}

void WindowScreen::upload_strip() {
    std::vector<std::uint8_t> indexed(render::kStripBytes);
    render::render_strip(strip_codes_, std::span<std::uint8_t, render::kStripBytes>(indexed));
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(strip_texture_.get(), nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < render::kStripHeight; ++y) {
        auto* to = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
        for (int x = 0; x < render::kImageWidth; ++x) to[x] = kArgb[indexed[static_cast<std::size_t>(y * render::kImageWidth + x)]];
    }
    SDL_UnlockTexture(strip_texture_.get());
}

void WindowScreen::copy_picture(const SDL_Rect& to) {
    const bool whole = to.w % render::kImageWidth == 0 && to.h % render::kImageHeight == 0 &&
                       to.w / render::kImageWidth == to.h / render::kImageHeight;
    if (whole) {
        SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
        SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &to);
        return;
    }
    // Filtered straight from 720 x 400, each pixel would blur over its neighbours; from the
    // whole scale just above the window's, the filter only softens the seams between them.
    // Below one whole scale nothing is enlarged, and the filter keeps every row in part
    // rather than dropping some.
    const int scale = (to.h + render::kImageHeight - 1) / render::kImageHeight;
    if (scale > 1 && scale != enlarged_scale_) {
        enlarged_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                          render::kImageWidth * scale, render::kImageHeight * scale));
        enlarged_scale_ = enlarged_ ? scale : 0;
        if (enlarged_) {
            SDL_SetTextureBlendMode(enlarged_.get(), SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(enlarged_.get(), SDL_ScaleModeLinear);
        }
    }
    if (scale > 1 && enlarged_ && SDL_SetRenderTarget(renderer_.get(), enlarged_.get()) == 0) {
        SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
        SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
        SDL_SetRenderTarget(renderer_.get(), nullptr);
        SDL_RenderCopy(renderer_.get(), enlarged_.get(), nullptr, &to);
        return;
    }
    SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeLinear);
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &to);
}

SDL_Rect WindowScreen::picture_rect() const {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
    // Fractional scales of a pixel font make uneven pixels (a "2" reads as a "Z"): by
    // default only whole ones, the rest black.
    const int content = render::kImageHeight + strip_rows() * render::kStripHeight;
    const int whole = std::min(width / render::kImageWidth, height / content);
    if (whole >= 1 && !smooth_) {
        const int w = render::kImageWidth * whole, h = render::kImageHeight * whole;
        return {(width - w) / 2, (height - content * whole) / 2, w, h};
    }
    // Whichever side fits first decides the scale; the other gets the bars.
    long long w = width, h = height;
    if (w * content > h * render::kImageWidth) {
        w = h * render::kImageWidth / content;
    } else {
        h = w * content / render::kImageWidth;
    }
    const long long picture = h * render::kImageHeight / content;
    return {static_cast<int>((width - w) / 2), static_cast<int>((height - h) / 2), static_cast<int>(w),
            static_cast<int>(picture)};
}

SDL_Rect WindowScreen::strip_rect() const {
    SDL_Rect picture = picture_rect();
    const int height = strip_rows() * picture.h * render::kStripHeight / render::kImageHeight;
    return {picture.x, picture.y + picture.h, picture.w, height};
}

std::optional<std::pair<int, int>> WindowScreen::cell_at(int x, int y) const {
    // Window points to output pixels: they differ on a high-density display.
    int points_w = 0, points_h = 0, pixels_w = 0, pixels_h = 0;
    SDL_GetWindowSize(window_.get(), &points_w, &points_h);
    SDL_GetRendererOutputSize(renderer_.get(), &pixels_w, &pixels_h);
    if (points_w <= 0 || points_h <= 0) return std::nullopt;
    long long px = static_cast<long long>(x) * pixels_w / points_w, py = static_cast<long long>(y) * pixels_h / points_h;
    SDL_Rect picture = picture_rect();
    if (px < picture.x || py < picture.y || px >= picture.x + picture.w || py >= picture.y + picture.h) return std::nullopt;
    long long image_x = (px - picture.x) * render::kImageWidth / picture.w;
    long long image_y = (py - picture.y) * render::kImageHeight / picture.h;
    return std::pair{static_cast<int>(image_y / render::kCellHeight), static_cast<int>(image_x / render::kCellWidth)};
}

void WindowScreen::set_title(const std::string& title) { SDL_SetWindowTitle(window_.get(), title.c_str()); }

std::string WindowScreen::title() const { return SDL_GetWindowTitle(window_.get()); }

void WindowScreen::toggle_fullscreen() {
    invalidate();
    if (managed_) {
        SDL_SetWindowFullscreen(window_.get(), fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    // With no manager a request for full screen goes unanswered: SDL would draw for the
    // screen's size in a window that kept its own. So the window covers the screen itself,
    // and goes back to where it was.
    SDL_Window* window = window_.get();
    if (windowed_) {
        SDL_SetWindowSize(window, windowed_->w, windowed_->h);
        SDL_SetWindowPosition(window, windowed_->x, windowed_->y);
        windowed_.reset();
        return;
    }
    SDL_Rect screen{};
    int display = SDL_GetWindowDisplayIndex(window);
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &screen) != 0) return;
    SDL_Rect was{};
    SDL_GetWindowPosition(window, &was.x, &was.y);
    SDL_GetWindowSize(window, &was.w, &was.h);
    windowed_ = was;
    SDL_SetWindowPosition(window, screen.x, screen.y);
    SDL_SetWindowSize(window, screen.w, screen.h);
}

bool WindowScreen::fullscreen() const {
    return windowed_ || (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

std::vector<std::uint8_t> WindowScreen::read_back(int& width, int& height) const {
    SDL_Rect picture = picture_rect();
    width = picture.w;
    height = picture.h;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    if (SDL_RenderReadPixels(renderer_.get(), &picture, SDL_PIXELFORMAT_RGB24, pixels.data(), width * 3) != 0) pixels.clear();
    return pixels;
}

std::vector<std::uint8_t> WindowScreen::read_back_strip(int& width, int& height) const {
    SDL_Rect strip = strip_rect();
    width = strip.w;
    height = strip.h;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    if (pixels.empty()) return pixels;
    if (SDL_RenderReadPixels(renderer_.get(), &strip, SDL_PIXELFORMAT_RGB24, pixels.data(), width * 3) != 0) pixels.clear();
    return pixels;
}

}  // namespace window

/*
 * Encodes pictures as GIF frames with giflib, whose output collects in memory through put and is
 * flushed to the descriptor in large pieces. create writes the screen header and loop extension,
 * add_frame compares each picture with canvas_ and stores the changed rectangle, and close writes
 * out what is left. Once closed, the object accepts no more frames.
 */
#include "gif_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "fd_output.h"

namespace pictures {

namespace {

// The bounding box of the pixels that differ between two pictures of one size.
struct Box {
    int left = 0, top = 0, width = 0, height = 0;
};

// Both pictures must have the same size, since the width and height of after index both pixel
// arrays. Changes at (3,1) and (7,4) give left 3, top 1, width 5 and height 4.
Box changed_box(const IndexedImage& before, const IndexedImage& after) {
    int left = after.width, right = -1, top = after.height, bottom = -1;
    for (int y = 0; y < after.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(after.width);
        const auto* a = before.pixels.data() + row;
        const auto* b = after.pixels.data() + row;
        auto first = std::mismatch(a, a + after.width, b);
        if (first.first == a + after.width) continue;
        // The backward scan needs no bound: this row holds a mismatch, so it stops there at the
        // latest.
        int last = after.width - 1;
        while (a[last] == b[last]) --last;
        left = std::min(left, static_cast<int>(first.first - a));
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    // An unchanged frame still needs one pixel to carry its delay.
    if (right < 0) return {0, 0, 1, 1};
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

// Runs when a GifFile is dropped without close(); a destructor has nobody to report to, so the
// error is discarded.
void GifFile::Closer::operator()(GifFileType* gif) const {
    int error = 0;
    EGifCloseFile(gif, &error);
}

// Runs after gif_ is gone, because members are destroyed in reverse order, so giflib's closing
// bytes are already pending. A negative descriptor means it was never opened or close() has taken
// it.
GifFile::Output::~Output() {
    if (fd < 0) return;
    flush();
    ::close(fd);
}

bool GifFile::Output::flush() {
    // After one failure nothing more is written, yet pending is still emptied so that it cannot
    // grow.
    if (error == 0) error = output::write_all(fd, pending);
    pending.clear();
    return error == 0;
}

int GifFile::put(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* output = static_cast<Output*>(gif->UserData);
    output->pending.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    // Returning fewer bytes than length tells giflib that the write failed.
    if (output->pending.size() >= 65536 && !output->flush()) return 0;
    output->written += static_cast<std::uint64_t>(length);
    return length;
}

GifFile::GifFile(GifFileType* gif, std::unique_ptr<Output> output, int width, int height)
    : output_(std::move(output)), gif_(gif), canvas_{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))} {}

std::optional<GifFile> GifFile::create(const std::string& path, int width, int height, std::string& error) {
    // Opened here rather than by giflib, which would make the file readable by its owner only.
    auto output = std::make_unique<Output>();
    output->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (output->fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    int code = 0;
    // Through a function of ours, which counts the bytes and keeps the system's reason.
    GifFileType* gif = EGifOpen(output.get(), &GifFile::put, &code);
    if (!gif) {
        error = GifErrorString(code);
        return std::nullopt;
    }
    // From here file owns both gif and output, so every early return below closes them.
    GifFile file(gif, std::move(output), width, height);
    EGifSetGifVersion(gif, true);  // frame delays need GIF89a

    std::array<GifColorType, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {render::kVgaPalette[i].r, render::kVgaPalette[i].g, render::kVgaPalette[i].b};
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    const int put = EGifPutScreenDesc(gif, width, height, 4, 0, map);
    GifFreeMapObject(map);
    if (put == GIF_ERROR) {
        error = GifErrorString(gif->Error);
        return std::nullopt;
    }
    // The application extension that makes browsers loop the animation for ever.
    static const GifByteType kNetscape[] = "NETSCAPE2.0";
    static const GifByteType kLoopForever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 11, kNetscape) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 3, kLoopForever) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR) {
        error = GifErrorString(gif->Error);
        return std::nullopt;
    }
    return file;
}

bool GifFile::fail(int code) {
    // A failed system write also surfaces as a giflib error, so the stored errno is preferred as
    // the actual cause.
    error_ = output_->error != 0 ? std::strerror(output_->error) : GifErrorString(code);
    return false;
}

bool GifFile::add_frame(const IndexedImage& image, int delay_cs) {
    if (!gif_) return false;
    // The first frame is whole; each later one only where it differs from the canvas.
    const Box box = first_ ? Box{0, 0, image.width, image.height} : changed_box(canvas_, image);
    first_ = false;
    // Leaving each frame in place is what lets the next one store only its changed box.
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, delay_cs, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR ||
        EGifPutImageDesc(gif_.get(), box.left, box.top, box.width, box.height, false, nullptr) == GIF_ERROR)
        return fail(gif_->Error);
    for (int y = box.top; y < box.top + box.height; ++y) {
        auto* line = const_cast<GifPixelType*>(image.pixels.data()) + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                     box.left;
        if (EGifPutLine(gif_.get(), line, box.width) == GIF_ERROR) return fail(gif_->Error);
    }
    canvas_ = image;
    return true;
}

bool GifFile::close() {
    // A repeated call reports the stored outcome: true while no error was recorded.
    if (!gif_) return error_.empty();
    int code = 0;
    // release() gives up ownership so that Closer will not close the handle again. giflib's final
    // bytes pass through put, so the flush must follow.
    const int closed = EGifCloseFile(gif_.release(), &code);
    if (closed == GIF_ERROR || !output_->flush()) return fail(code);
    // Setting fd to -1 first keeps ~Output from closing the descriptor again, even when this close
    // fails.
    if (::close(std::exchange(output_->fd, -1)) != 0) {
        error_ = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace pictures

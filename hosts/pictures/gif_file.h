// An animated GIF in the VGA palette that loops for ever, written frame by frame through
// giflib. Each frame stores only the rectangle that changed since the one before, drawn
// over it, which keeps a whole game's replay small.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "indexed_image.h"

namespace pictures {

class GifFile {
public:
    // Creates (or truncates) `path`; nullopt and `error` set when it cannot.
    static std::optional<GifFile> create(const std::string& path, int width, int height, std::string& error);

    // How many bytes have gone to the file so far.
    std::uint64_t bytes_written() const { return output_ ? output_->written : 0; }

    // Adds a frame of this file's size, shown for `delay_cs` hundredths of a second.
    // False (and error()) when the file cannot be written.
    bool add_frame(const IndexedImage& image, int delay_cs);
    // Finishes the file; false (and error()) when that fails. Also done on destruction.
    bool close();
    const std::string& error() const { return error_; }

private:
    struct Closer {
        void operator()(GifFileType* gif) const;
    };
    // Where giflib's bytes go: the file, counted. It stays where it is while the GifFile
    // moves, since giflib keeps a pointer to it.
    struct Output {
        int fd = -1;
        std::uint64_t written = 0;
        int error = 0;        // the errno of the write that failed
        std::string pending;  // giflib hands over a few hundred bytes at a time
        // Hands what is pending to the system; false (and error) where it fails.
        bool flush();
        ~Output();
    };
    static int put(GifFileType* gif, const GifByteType* bytes, int length);
    GifFile(GifFileType* gif, std::unique_ptr<Output> output, int width, int height);
    bool fail(int code);

    std::unique_ptr<Output> output_;  // outlives gif_, which writes to it as it closes
    std::unique_ptr<GifFileType, Closer> gif_;
    IndexedImage canvas_;  // what a viewer shows after the last frame
    bool first_ = true;
    std::string error_;
};

}  // namespace pictures

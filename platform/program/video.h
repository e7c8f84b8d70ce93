// The colour text page as the adapter holds it: 25 rows of 80 cells, each a character byte
// followed by an attribute byte, 4000 bytes in all.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kRowBytes = kScreenColumns * 2;
inline constexpr int kVideoBytes = kScreenRows * kRowBytes;

// Offset of the cell at (row, column), as the hardware computes it: plain 16-bit arithmetic,
// no clipping, so column 80 of one row is column 0 of the next.
constexpr std::int16_t cell_offset(std::int16_t row, std::int16_t column) {
    return static_cast<std::int16_t>(row * kRowBytes + column * 2);
}

// The page itself. Reads and writes outside offsets 0..3999 touch nothing: a stray write
// from a caller that left the screen is dropped, a stray read gives 0.
class VideoBuffer {
public:
    VideoBuffer() { bytes_.fill(0); }

    std::uint8_t read(int offset) const {
        return in_range(offset) ? bytes_[static_cast<std::size_t>(offset)] : 0;
    }
    void write(int offset, std::uint8_t value) {
        if (in_range(offset)) bytes_[static_cast<std::size_t>(offset)] = value;
    }

    const std::array<std::uint8_t, kVideoBytes>& bytes() const { return bytes_; }

    // Fills every cell with one character and attribute (mode set, start-up screen).
    void fill(std::uint8_t character, std::uint8_t attribute) {
        for (int i = 0; i < kVideoBytes; i += 2) {
            bytes_[static_cast<std::size_t>(i)] = character;
            bytes_[static_cast<std::size_t>(i) + 1] = attribute;
        }
    }

private:
    static bool in_range(int offset) { return offset >= 0 && offset < kVideoBytes; }
    std::array<std::uint8_t, kVideoBytes> bytes_;
};

}  // namespace pc

/*
 * Keeps the mouse pointer within its limits: reports and new restrictions both go through move_to,
 * which clamps the position.
 */
#include "peripherals.h"

#include <algorithm>

namespace pc {

void MouseDriver::reset() {
    reset_done = true;
    min_x_ = 0;
    max_x_ = kWidth - 1;
    min_y_ = 0;
    max_y_ = kHeight - 1;
    x_ = kWidth / 2;
    y_ = kHeight / 2;
    buttons_ = 0;
    visibility_ = -1;
}

void MouseDriver::restrict_horizontal(int low, int high) {
    // Swaps limits given in reverse, as std::clamp needs low <= high.
    min_x_ = std::min(low, high);
    max_x_ = std::max(low, high);
    move_to(x_, y_);
}

void MouseDriver::restrict_vertical(int low, int high) {
    min_y_ = std::min(low, high);
    max_y_ = std::max(low, high);
    move_to(x_, y_);
}

void MouseDriver::move_to(int x, int y) {
    x_ = std::clamp(x, min_x_, max_x_);
    y_ = std::clamp(y, min_y_, max_y_);
}

void MouseDriver::report(int row, int column, unsigned buttons) {
    if (!reset_done) return;
    buttons_ = buttons & 7;
    // Row 2, column 10 gives x = 80, y = 16 before clamping.
    move_to(column * kUnitsPerCell, row * kUnitsPerCell);
}

}  // namespace pc

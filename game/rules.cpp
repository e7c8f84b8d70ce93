// Placing a symbol, the line test, and finding the selected symbol.
#include "game.h"

namespace pc {

std::int16_t insert(std::int16_t pos, std::int8_t symb) {
    std::int16_t number = 0;
    for (auto& row : matrix) {
        for (auto& cell : row) {
            // The count runs row by row from 1, so pos 5 stops at the middle cell. A pos outside 1
            // to 9 matches nothing and is refused below.
            if (++number != pos) continue;
            if (occupied(cell)) return 0;
            cell = symb;
            return 1;
        }
    }
    return 0;
}

std::int16_t isasuccess() {
    auto line = [](std::int8_t a, std::int8_t b, std::int8_t c) {
        // Equality alone is not enough: three vacated cells in a row can hold the same filler
        // code, such as 126 after moves to the left.
        return occupied(a) && a == b && a == c;
    };
    bool found = false;
    for (int i = 0; i < 3 && !found; ++i)
        found = line(matrix[i][0], matrix[i][1], matrix[i][2]) || line(matrix[0][i], matrix[1][i], matrix[2][i]);
    found = found || line(matrix[0][0], matrix[1][1], matrix[2][2]) || line(matrix[0][2], matrix[1][1], matrix[2][0]);
    if (!found) return 0;
    success = 1;
    return 1;
}

std::int16_t get_ij(std::int16_t* row, std::int16_t* column) {
    std::int16_t count = 0;
    for (std::int16_t i = 0; i < 3; ++i) {
        for (std::int16_t j = 0; j < 3; ++j) {
            // The count rises only on the mover's symbols, so highlight 2 means the second one in
            // reading order. A move can therefore change which number a symbol has.
            if (matrix[i][j] == cur_player_symb && ++count == highlight) {
                *row = i;
                *column = j;
                return 1;
            }
        }
    }
    return 0;
}

}  // namespace pc

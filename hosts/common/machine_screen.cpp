#include "machine_screen.h"

namespace host {

render::TextScreen screen_of(const pc::Machine& machine) {
    render::TextScreen screen{.page = machine.video.bytes(),
                              .cursor_row = machine.cursor.row,
                              .cursor_column = machine.cursor.column,
                              .cursor_shape = static_cast<render::CursorShape>(machine.cursor.shape),
                              .mouse_cell = std::nullopt};
    if (machine.mouse.available && machine.mouse.reset_done && machine.mouse.visible())
        screen.mouse_cell = std::pair{machine.mouse.row(), machine.mouse.column()};
    return screen;
}

}  // namespace host

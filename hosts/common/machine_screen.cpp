#include "machine_screen.h"

namespace host {

// The renderer knows no machine, so it has a cursor shape of its own. Named case by case,
// so a shape added to the machine's fails the build here instead of being cast into
// another.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
render::CursorShape cursor_shape_of(pc::Cursor::Shape shape) {
    switch (shape) {
    case pc::Cursor::hidden: return render::CursorShape::hidden;
    case pc::Cursor::block: return render::CursorShape::block;
    case pc::Cursor::normal: return render::CursorShape::normal;
    }
    return render::CursorShape::hidden;  // no other value is ever stored
}
#pragma GCC diagnostic pop

render::TextScreen screen_of(const pc::Machine& machine) {
    render::TextScreen screen{.page = machine.video.bytes(),
                              .cursor_row = machine.cursor.row,
                              .cursor_column = machine.cursor.column,
                              .cursor_shape = cursor_shape_of(machine.cursor.shape),
                              .mouse_cell = std::nullopt};
    if (machine.mouse.available && machine.mouse.reset_done && machine.mouse.visible())
        screen.mouse_cell = std::pair{machine.mouse.row(), machine.mouse.column()};
    return screen;
}

}  // namespace host

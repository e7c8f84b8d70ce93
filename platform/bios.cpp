// The software-interrupt call and the BIOS services behind it.
#include "machine.h"
#include "regs.h"

namespace pc {

namespace {

void video_service(Machine& m, REGS& r) {
    switch (r.h.ah) {
    case 0x00:  // set mode: only mode 3, 80 x 25 colour text, which blanks the page
        if ((r.h.al & 0x7F) == 3) {
            m.video.fill(' ', 0x07);
            m.cursor = Cursor{};
        }
        break;
    case 0x02:  // set cursor position, page 0 only
        if (r.h.bh == 0) {
            m.cursor.row = r.h.dh;
            m.cursor.column = r.h.dl;
        }
        break;
    case 0x03:  // read cursor position
        r.h.dh = static_cast<std::uint8_t>(m.cursor.row);
        r.h.dl = static_cast<std::uint8_t>(m.cursor.column);
        break;
    default:
        break;
    }
}

void keyboard_service(Machine& m, REGS& r) {
    switch (r.h.ah) {
    case 0x00: {  // read key: wait for one, take it out of the buffer
        Key key = m.read_key();
        r.h.ah = key.scan;
        r.h.al = key.character;
        break;
    }
    default:
        break;
    }
}

void mouse_service(Machine& m, REGS& r) {
    MouseDriver& mouse = m.mouse;
    switch (r.x.ax) {
    case 0:  // reset: AX = FFFFh and the number of buttons when a mouse is there
        if (!mouse.available) {
            r.x.ax = 0;
            break;
        }
        mouse.reset();
        r.x.ax = 0xFFFF;
        r.x.bx = 3;
        m.host().mouse_reset(m);
        break;
    case 1: mouse.show(); break;
    case 2: mouse.hide(); break;
    case 3:
        r.x.bx = static_cast<std::uint16_t>(mouse.buttons());
        r.x.cx = static_cast<std::uint16_t>(mouse.x());
        r.x.dx = static_cast<std::uint16_t>(mouse.y());
        break;
    case 4: mouse.move_to(static_cast<std::int16_t>(r.x.cx), static_cast<std::int16_t>(r.x.dx)); break;
    case 7: mouse.restrict_horizontal(static_cast<std::int16_t>(r.x.cx), static_cast<std::int16_t>(r.x.dx)); break;
    case 8: mouse.restrict_vertical(static_cast<std::int16_t>(r.x.cx), static_cast<std::int16_t>(r.x.dx)); break;
    default: break;
    }
}

void printer_service(Machine& m, REGS& r) {
    // Only the first port exists.
    if (r.x.dx != 0) {
        r.h.ah = PrinterPort::kNotReady;
        return;
    }
    switch (r.h.ah) {
    case 0:  // print the character in AL
        m.printer.write(r.h.al);
        r.h.ah = m.printer.status();
        break;
    case 1:  // initialise the port
    case 2:  // read the status
        r.h.ah = m.printer.status();
        break;
    default: break;
    }
}

}  // namespace

int int86(int intno, const REGS* in, REGS* out) {
    Machine& m = machine();
    REGS r = *in;
    r.x.cflag = 0;
    switch (intno) {
    case 0x10:
        video_service(m, r);
        break;
    case 0x16:
        keyboard_service(m, r);
        break;
    case 0x17:
        printer_service(m, r);
        break;
    case 0x33:
        mouse_service(m, r);
        break;
    case 0x05:
        m.print_screen();
        break;
    default:
        break;
    }
    *out = r;
    return r.x.ax;
}

}  // namespace pc

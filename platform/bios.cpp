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

}  // namespace

int int86(int intno, const REGS* in, REGS* out) {
    Machine& m = machine();
    m.note_activity();
    REGS r = *in;
    r.x.cflag = 0;
    switch (intno) {
    case 0x10:
        video_service(m, r);
        break;
    case 0x16:
        keyboard_service(m, r);
        break;
    default:
        break;
    }
    *out = r;
    return r.x.ax;
}

}  // namespace pc

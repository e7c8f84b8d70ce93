#include "frame_encoder.h"

#include <utility>

#include "cp437.h"

namespace terminal {

FrameEncoder::FrameEncoder(TerminalCodes codes, Palette palette) : codes_(std::move(codes)), palette_(palette) {}

void FrameEncoder::forget() {
    valid_ = false;
    pen_.reset();
    cursor_row_.reset();
    cursor_column_.reset();
    visibility_.reset();
    placed_.reset();
}

std::string FrameEncoder::release() {
    std::string out;
    if (pen_ != Pen{}) out += codes_.plain;
    pen_ = Pen{};
    return out;
}

std::string FrameEncoder::encode_strip(const std::string& text, int width, int row) {
    std::string out;
    // A visible cursor would run along the row while it is written.
    if (visibility_ != pc::Cursor::hidden) {
        out += codes_.hide_cursor;
        visibility_ = pc::Cursor::hidden;
    }
    set_pen(Pen{}, out);
    move_to(row, 0, out);
    out += text;
    if (!codes_.clear_to_end_of_line.empty()) {
        out += codes_.clear_to_end_of_line;
    } else {
        // Spaces up to the last column but one: the last would wrap onto a new line.
        int written = 0;
        for (char byte : text) written += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
        if (written < width - 1) out.append(static_cast<std::size_t>(width - 1 - written), ' ');
    }
    cursor_row_.reset();
    cursor_column_.reset();
    placed_.reset();
    return out;
}

FrameEncoder::Pen FrameEncoder::pen_for(std::uint8_t attribute, bool pointer) const {
    CellStyle style = palette_.style(attribute);
    Pen pen;
    pen.bold = style.bold;
    pen.blink = style.blink;
    // The mouse pointer shows as the cell in reverse, on the terminal only: the page keeps
    // its bytes. Without colours, reverse is what tells a light background from a dark one.
    pen.reverse = pointer;
    if (palette_.kind() == Palette::Kind::none) {
        if (((attribute >> 4) & 7) > (attribute & 7)) pen.reverse = true;
    } else {
        palette_.pair_colors(style.pair, pen.foreground, pen.background);
    }
    return pen;
}

namespace {

// An ECMA-48 SGR sequence's parameters (`5` of `\e[5m`), if `code` is exactly one.
std::optional<std::string_view> sgr_parameters(std::string_view code) {
    if (code.size() < 3 || !code.starts_with("\x1b[") || code.back() != 'm') return std::nullopt;
    std::string_view parameters = code.substr(2, code.size() - 3);
    for (char c : parameters)
        if ((c < '0' || c > '9') && c != ';') return std::nullopt;
    return parameters;
}

}  // namespace

std::string ecma48_blink_off(std::string_view sgr0, std::string_view blink) {
    if (blink != "\x1b[5m") return {};
    std::string_view rest = sgr0;
    bool reset = false;
    while (!rest.empty()) {
        if (rest.starts_with("\x1b(B")) {
            rest.remove_prefix(3);
        } else if (rest.starts_with("\x0f")) {
            rest.remove_prefix(1);
        } else if (!reset && (rest.starts_with("\x1b[m") || rest.starts_with("\x1b[0m"))) {
            rest.remove_prefix(rest[2] == 'm' ? 3 : 4);
            reset = true;
        } else {
            return {};
        }
    }
    return reset ? "\x1b[25m" : "";
}

void FrameEncoder::append_renditions(const std::vector<std::string>& codes, std::string& out) {
    std::optional<std::string> joined;  // parameters of the SGR sequence being gathered
    auto flush = [&] {
        if (joined) out += "\x1b[" + *joined + "m";
        joined.reset();
    };
    for (const std::string& code : codes) {
        auto parameters = sgr_parameters(code);
        if (!parameters || parameters->empty()) {
            flush();
            out += code;
        } else if (joined) {
            *joined += ';';
            *joined += *parameters;
        } else {
            joined.emplace(*parameters);
        }
    }
    flush();
}

void FrameEncoder::set_pen(const Pen& pen, std::string& out) {
    if (pen_ == pen) return;
    std::vector<std::string> codes;
    // An attribute is turned off by starting plain again, colours following it; blink alone
    // where the terminal has a code for that.
    bool blink_stays_off = pen_ && pen_->blink && !pen.blink && !codes_.blink_off.empty();
    if (!pen_ || (pen_->bold && !pen.bold) || (pen_->blink && !pen.blink && !blink_stays_off) ||
        (pen_->reverse && !pen.reverse) || (pen_->foreground >= 0 && pen.foreground < 0) ||
        (pen_->background >= 0 && pen.background < 0)) {
        codes.push_back(codes_.plain);
        pen_ = Pen{};
    } else if (blink_stays_off) {
        codes.push_back(codes_.blink_off);
        pen_->blink = false;
    }
    if (pen.bold && !pen_->bold) codes.push_back(codes_.bold);
    if (pen.blink && !pen_->blink) codes.push_back(codes_.blink);
    if (pen.reverse && !pen_->reverse) codes.push_back(codes_.reverse);
    if (pen.foreground >= 0 && pen.foreground != pen_->foreground) codes.push_back(codes_.foreground(pen.foreground));
    if (pen.background >= 0 && pen.background != pen_->background) codes.push_back(codes_.background(pen.background));
    append_renditions(codes, out);
    pen_ = pen;
}

void FrameEncoder::move_to(int row, int column, std::string& out) {
    if (cursor_row_ == row && cursor_column_ == column) return;
    std::string move = codes_.move_to(row, column);
    if (codes_.move_right && cursor_row_ == row && cursor_column_ && *cursor_column_ < column) {
        std::string right = codes_.move_right(column - *cursor_column_);
        if (!right.empty() && right.size() < move.size()) move = std::move(right);
    }
    out += move;
    cursor_row_ = row;
    cursor_column_ = column;
}

bool FrameEncoder::draw_over_gap(const Frame& frame, int row, int column, std::string& out) {
    if (cursor_row_ != row || !cursor_column_ || *cursor_column_ >= column || !pen_) return false;
    // A few unchanged cells in the pen already set cost less written again than skipped.
    std::string glyphs;
    for (int c = *cursor_column_; c < column; ++c) {
        int cell = row * pc::kScreenColumns + c;
        std::size_t at = static_cast<std::size_t>(cell) * 2;
        if (pen_for(frame.page[at + 1], cell == frame.pointer) != *pen_) return false;
        append_glyph(frame.page[at], glyphs);
        if (glyphs.size() >= codes_.move_to(row, column).size()) return false;
    }
    if (codes_.move_right && glyphs.size() >= codes_.move_right(column - *cursor_column_).size()) return false;
    out += glyphs;
    cursor_column_ = column;
    return true;
}

void FrameEncoder::append_glyph(std::uint8_t code, std::string& out) const {
    if (codes_.utf8)
        cp437::append_utf8(out, code);
    else
        out += cp437::ascii(code);
}

void FrameEncoder::draw_cell(const Frame& frame, int cell, std::string& out) {
    int row = cell / pc::kScreenColumns, column = cell % pc::kScreenColumns;
    std::size_t at = static_cast<std::size_t>(row * pc::kRowBytes + column * 2);
    bool corner = cell == pc::kScreenRows * pc::kScreenColumns - 1;
    // Where writing the corner would scroll the whole screen and the margins cannot be
    // turned off, the corner stays as it is.
    if (corner && frame.corner_scrolls && (codes_.margins_off.empty() || codes_.margins_on.empty())) return;
    if (!draw_over_gap(frame, row, column, out)) move_to(row, column, out);
    set_pen(pen_for(frame.page[at + 1], cell == frame.pointer), out);
    bool margins_off = corner && frame.corner_scrolls;
    if (margins_off) out += codes_.margins_off;
    append_glyph(frame.page[at], out);
    if (margins_off) out += codes_.margins_on;
    // At the last column the cursor waits at the margin, where terminals differ.
    if (column + 1 < pc::kScreenColumns && !margins_off) {
        cursor_column_ = column + 1;
    } else {
        cursor_row_.reset();
        cursor_column_.reset();
    }
}

std::string FrameEncoder::encode(const Frame& frame) {
    const pc::Cursor& cursor = frame.cursor;
    bool hidden = cursor.shape == pc::Cursor::hidden;
    bool same_cursor = placed_ && (hidden ? placed_->shape == pc::Cursor::hidden
                                          : placed_->shape == cursor.shape && placed_->row == cursor.row &&
                                                placed_->column == cursor.column);
    if (valid_ && frame.page == shown_ && frame.pointer == shown_pointer_ && same_cursor) return {};

    std::string out;
    // Hidden before the cells change, shown once they have: the cursor never runs along
    // with the drawing.
    if (hidden && visibility_ != pc::Cursor::hidden) {
        out += codes_.hide_cursor;
        visibility_ = pc::Cursor::hidden;
    }
    if (!valid_) {
        out += codes_.plain;
        pen_ = Pen{};
        out += codes_.clear;
        cursor_row_ = 0;
        cursor_column_ = 0;
    }
    for (int cell = 0; cell < pc::kScreenRows * pc::kScreenColumns; ++cell) {
        std::size_t at = static_cast<std::size_t>(cell) * 2;
        bool pointer_moved = frame.pointer != shown_pointer_ && (cell == frame.pointer || cell == shown_pointer_);
        if (valid_ && !pointer_moved && frame.page[at] == shown_[at] && frame.page[at + 1] == shown_[at + 1]) continue;
        draw_cell(frame, cell, out);
    }
    shown_ = frame.page;
    shown_pointer_ = frame.pointer;
    valid_ = true;

    if (!hidden) {
        if (cursor.row >= 0 && cursor.row < pc::kScreenRows && cursor.column >= 0 && cursor.column < pc::kScreenColumns)
            move_to(cursor.row, cursor.column, out);
        if (visibility_ != cursor.shape) {
            out += cursor.shape == pc::Cursor::block ? codes_.block_cursor : codes_.normal_cursor;
            visibility_ = cursor.shape;
        }
    }
    placed_ = cursor;
    return out;
}

}  // namespace terminal

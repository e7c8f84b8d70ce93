#include "transcript.h"

#include <string>

#include "cp437.h"

namespace script {

void write_snapshot(std::ostream& out, std::uint64_t t, const pc::Machine& machine) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto& bytes = machine.video.bytes();
    std::string text = "snap t=" + std::to_string(t) + " cursor=" + std::to_string(machine.cursor.row) + "," +
                       std::to_string(machine.cursor.column) +
                       " shape=" + std::to_string(static_cast<int>(machine.cursor.shape)) + "\n";
    // A snapshot is most of what a headless run writes: made in one string, grown once.
    constexpr std::size_t kMostGlyphBytes = 3, kHexBytes = pc::kScreenRows * (pc::kRowBytes * 2 + 1);
    text.reserve(text.size() + pc::kScreenRows * (pc::kScreenColumns * kMostGlyphBytes + 1) + kHexBytes);
    for (int row = 0; row < pc::kScreenRows; ++row) {
        for (int column = 0; column < pc::kScreenColumns; ++column)
            cp437::append_utf8(text, bytes[static_cast<std::size_t>(row * pc::kRowBytes + column * 2)]);
        text += '\n';
    }
    std::size_t at = text.size();
    text.resize(at + kHexBytes);
    for (int row = 0; row < pc::kScreenRows; ++row) {
        for (int i = 0; i < pc::kRowBytes; ++i) {
            std::uint8_t b = bytes[static_cast<std::size_t>(row * pc::kRowBytes + i)];
            text[at++] = kHex[b >> 4];
            text[at++] = kHex[b & 15];
        }
        text[at++] = '\n';
    }
    out << text;
}

void write_tone(std::ostream& out, std::uint64_t t, unsigned hz) {
    out << "tone t=" << t;
    if (hz == 0)
        out << " off\n";
    else
        out << " hz=" << hz << '\n';
}

void write_end(std::ostream& out, std::uint64_t t, const pc::RunResult& result) {
    // The status is left out here, as the program was stopped while waiting for a key.
    if (result.cause == pc::Halt::Cause::out_of_input)
        out << "end t=" << t << " waiting\n";
    else
        out << "exit t=" << t << " status=" << result.status << '\n';
}

}  // namespace script

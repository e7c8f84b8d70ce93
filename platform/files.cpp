// Text files as DOS reads them, and the standard printer device.
#include <cstdio>
#include <cstring>

#include "machine.h"
#include "pc.h"

namespace pc {

struct File {
    std::FILE* host;
    // Stays set once the end is met, so bytes after a Ctrl-Z are never handed out.
    bool ended;
};

File* fopen(const char* name, const char* mode) {
    if (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "rt") != 0) return nullptr;
    // Binary mode leaves carriage returns and Ctrl-Z for fgetc to deal with.
    std::FILE* host = std::fopen(name, "rb");
    if (host == nullptr) return nullptr;
    return new File{host, false};
}

int fgetc(File* file) {
    while (!file->ended) {
        int c = std::fgetc(file->host);
        if (c == EOF || c == 0x1A) {
            file->ended = true;
        } else if (c != '\r') {
            return c;
        }
    }
    return kEndOfFile;
}

int fclose(File* file) {
    if (file == nullptr) return -1;
    int result = std::fclose(file->host);
    delete file;
    return result == 0 ? 0 : -1;
}

namespace {
const Stream g_stdprn{};
}
const Stream* const stdprn = &g_stdprn;

int fputc(int c, const Stream* stream) {
    auto byte = static_cast<std::uint8_t>(c);
    if (stream == stdprn) machine().printer.write(byte);
    return byte;
}

}  // namespace pc

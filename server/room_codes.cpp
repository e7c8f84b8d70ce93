#include "room_codes.h"

#include <sys/random.h>

namespace server {

namespace {

constexpr std::string_view kCodeAlphabet = "abcdefghjkmnpqrstuvwxyz23456789";

}  // namespace

void random_bytes(unsigned char* out, std::size_t size) {
    while (size > 0) {
        ssize_t got = getrandom(out, size, 0);
        // An interrupted call is tried again and a short one continued, so the buffer is full on
        // return.
        if (got <= 0) continue;
        out += got;
        size -= static_cast<std::size_t>(got);
    }
}

std::string random_code(std::string_view prefix) {
    unsigned char bytes[10];
    random_bytes(bytes, sizeof bytes);
    std::string code(prefix);
    for (std::size_t n = code.size(); n < sizeof bytes; ++n) code += kCodeAlphabet[bytes[n] % kCodeAlphabet.size()];
    return code;
}

std::string code_prefix_of(std::string_view node) {
    bool letters = !node.empty() && node.size() <= 3 &&
                   node.find_first_not_of(kCodeAlphabet) == std::string_view::npos;
    return letters ? std::string(node) : std::string();
}

std::string random_secret() {
    unsigned char bytes[16];
    random_bytes(bytes, sizeof bytes);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string secret;
    for (unsigned char byte : bytes) secret += kHex[byte >> 4], secret += kHex[byte & 15];
    return secret;
}

bool same_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char differs = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differs |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differs == 0;
}

}  // namespace server

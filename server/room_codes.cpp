/*
 * Fills buffers from the system's random source and spells the bytes as room codes or hex secrets,
 * which are later compared without an early exit.
 */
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

std::string random_code() {
    unsigned char bytes[10];
    random_bytes(bytes, sizeof bytes);
    std::string code;
    // Byte 200 gives 200 % 31 = 14, the letter r.
    for (unsigned char byte : bytes) code += kCodeAlphabet[byte % kCodeAlphabet.size()];
    return code;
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

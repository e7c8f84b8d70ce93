// What keeps a room to those it was given to: its code, and each seat's secret, drawn from
// the system's random source.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace server {

// Called by the server for codes, secrets and the computer's seeds: `size` random bytes.
void random_bytes(unsigned char* out, std::size_t size);
// A new room's code: 10 of 31 letters and digits (about 49 bits), no look-alikes, beginning
// with `prefix` (a node's name in a cluster, which the proxy in front routes the code on).
std::string random_code(std::string_view prefix = {});
// A node's name as the start of its codes: one to three of the codes' own letters; empty
// for any other name (such a node's codes carry none).
std::string code_prefix_of(std::string_view node);
// A seat's secret: 128 bits as 32 hex digits.
std::string random_secret();
// Compares the whole of both, so the time taken says nothing of where they differ.
bool same_secret(std::string_view a, std::string_view b);

}  // namespace server

#include "network_options.h"

#include <charconv>

#include "quoted.h"

namespace app {

bool split_listen_address(std::string_view text, std::string& address, int& port, std::string& error) {
    address = "127.0.0.1";
    std::size_t colon = text.rfind(':');
    std::string_view digits = text;
    if (colon != std::string_view::npos) {
        address = std::string(text.substr(0, colon));
        if (address.size() > 2 && address.front() == '[' && address.back() == ']')
            address = address.substr(1, address.size() - 2);
        digits = text.substr(colon + 1);
        if (address.empty()) {
            error = "give the address before the colon, or leave the colon out";
            return false;
        }
    }
    auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (digits.empty() || failed != std::errc() || end != digits.data() + digits.size() || port < 0 || port > 65535) {
        error = text::quoted(digits) + " is not a port (0 to 65535)";
        return false;
    }
    return true;
}

}  // namespace app

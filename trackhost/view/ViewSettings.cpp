/*
 * Turns the text of the view's options into fields of a ViewSettings, and builds the page's URL
 * from an address and a port. Each parser works on local values and writes to the settings only
 * once the whole text has passed, so a false return leaves them as they were. The helpers in the
 * unnamed namespace check single ports, addresses and lengths.
 */
#include "trackhost/view/ViewSettings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

bool readPort(const std::string& text, uint16_t& port) {
    // Five digits at most keep strtoul far from overflow; 65536 still gets through here and falls
    // to the range check. Port 0 is accepted.
    if (text.empty() || text.size() > 5) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

// Letters, digits, dots, hyphens (host names, IPv4) or colons and hex digits (IPv6).
bool plausibleAddress(const std::string& text, bool bracketed) {
    if (text.empty() || text.size() > 253) return false;
    for (const char c : text) {
        const bool letterOrDigit =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letterOrDigit || c == '.' || c == '-') continue;
        if (bracketed && c == ':') continue;
        return false;
    }
    return true;
}

bool readLength(const std::string& text, double& value) {
    if (text.empty()) return false;
    // strtod sets errno on a range error but never clears it, so an old error would otherwise
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // The end check refuses trailing text such as "3m"; isfinite refuses "inf" and "nan", which
    // strtod accepts.
    if (errno != 0 || *end != '\0' || !std::isfinite(number)) return false;
    if (number <= 0 || number > 1000) return false;
    value = number;
    return true;
}

}  // namespace

bool parseViewAddress(const std::string& text, ViewSettings& settings) {
    uint16_t port = 0;
    // The last colon splits off the port: "[::1]:8090" gives "[::1]" and "8090". An IPv6 address
    // without brackets is refused, since its own colons would make the split ambiguous.
    const size_t colon = text.rfind(':');
    // A port alone leaves address and addressGiven untouched.
    if (colon == std::string::npos) {
        if (!readPort(text, port)) return false;
        settings.port = port;
        return true;
    }
    std::string address = text.substr(0, colon);
    bool bracketed = false;
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
        address = address.substr(1, address.size() - 2);
        bracketed = true;
    }
    if (!plausibleAddress(address, bracketed) || !readPort(text.substr(colon + 1), port)) {
        return false;
    }
    settings.address = address;
    settings.addressGiven = true;
    settings.port = port;
    return true;
}

bool parseViewRoom(const std::string& text, ViewSettings& settings) {
    const size_t first = text.find(',');
    // Without a first comma the search must not go on, as npos + 1 wraps to 0.
    const size_t second = first == std::string::npos ? first : text.find(',', first + 1);
    if (second == std::string::npos || text.find(',', second + 1) != std::string::npos) {
        return false;
    }
    double width = 0;
    double height = 0;
    double depth = 0;
    if (!readLength(text.substr(0, first), width) ||
        !readLength(text.substr(first + 1, second - first - 1), height) ||
        !readLength(text.substr(second + 1), depth)) {
        return false;
    }
    settings.roomGiven = true;
    settings.roomWidth = width;
    settings.roomHeight = height;
    settings.roomDepth = depth;
    return true;
}

bool parseViewUp(const std::string& text, ViewSettings& settings) {
    std::string axis = text;
    // A bare axis counts as positive: "Y" becomes "+Y" and is stored as "+y".
    if (axis.size() == 1) axis = "+" + axis;
    if (axis.size() != 2 || (axis[0] != '+' && axis[0] != '-')) return false;
    const char name =
        axis[1] >= 'A' && axis[1] <= 'Z' ? static_cast<char>(axis[1] - 'A' + 'a') : axis[1];
    if (name != 'x' && name != 'y' && name != 'z') return false;
    settings.up = std::string(1, axis[0]) + name;
    settings.upGiven = true;
    return true;
}

bool parseViewHost(const std::string& text, ViewSettings& settings) {
    if (!plausibleAddress(text, false)) return false;
    settings.hosts.push_back(text);
    return true;
}

bool isLoopbackAddress(const std::string& address) {
    return address == "localhost" || address == "::1" || address.compare(0, 4, "127.") == 0;
}

std::string viewUrl(const std::string& address, uint16_t port) {
    const bool ipv6 = address.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + address + "]" : address) + ":" + std::to_string(port) + "/";
}

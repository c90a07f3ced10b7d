/*
 * Decides what a request gets from its text alone, without touching files or sockets. routeRequest
 * checks the method, then the host, then the target, and the first check that fails fixes the
 * answer. Host names are lower-cased both when the policy is built and when a request is matched,
 * so the comparison is exact text. Paths are percent-decoded once and judged in decoded form.
 */
#include "trackhost/view/ViewRoute.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent escapes decoded; false for a broken escape.
bool decode(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there: "%41" passes and gives 4 * 16 + 1 = 65, "A", while "%4" at
        // the end is broken.
        if (i + 2 >= text.size()) return false;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits, so decoded text is not decoded again: "%252e" becomes "%2e", not a
        // dot.
        i += 2;
    }
    return true;
}

// A path whose every part is a plain name: no empty part, none beginning with a dot
// (".", "..", hidden files), no backslash, colon or control character anywhere.
bool cleanPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    size_t start = 1;
    // start may equal the size, so that a trailing slash shows up as an empty last part: "/three/"
    // is refused, "/three" is not.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end == start || path[start] == '.') return false;
        start = end + 1;
    }
    for (const char c : path) {
        // Unsigned, because bytes from 0x80 up, as in UTF-8 names, could be negative as char and
        // would then count as control characters.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '\\' || c == ':') return false;
    }
    return true;
}

std::string lowerCased(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool isIpv4Address(const std::string& text) {
    int parts = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('.', start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        // At most three characters, all checked to be digits, keep std::stoi below from throwing.
        if (part.empty() || part.size() > 3) return false;
        for (const char c : part) {
            if (c < '0' || c > '9') return false;
        }
        if (std::stoi(part) > 255) return false;
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}

bool isBracketedIpv6Address(const std::string& text) {
    // The shortest form accepted is "[::]", four characters.
    if (text.size() < 4 || text.front() != '[' || text.back() != ']') return false;
    int colons = 0;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (c == ':') ++colons;
        else if (hexValue(c) < 0 && c != '.') return false;
    }
    return colons >= 2;
}

// The name of a Host header without its port; false when a port is there and is not the
// view's.
bool hostName(const std::string& host, uint16_t port, std::string& name) {
    const size_t bracket = host.rfind(']');
    const size_t colon = host.rfind(':');
    // A last colon inside the brackets belongs to the address, not to a port: "[::1]" is all name,
    // while "[::1]:8080" splits after the bracket.
    if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket)) {
        name = host;
        return true;
    }
    name = host.substr(0, colon);
    // Compared as text, so an empty port or one with leading zeros does not match.
    return host.substr(colon + 1) == std::to_string(port);
}

bool acceptedHost(const std::string& host, const RoutePolicy& policy) {
    std::string name;
    // An empty or absent Host header ends here as an empty name and is refused.
    if (!hostName(lowerCased(host), policy.port, name) || name.empty()) return false;
    for (const std::string& accepted : policy.names) {
        if (name == accepted) return true;
    }
    return policy.anyNumericAddress && (isIpv4Address(name) || isBracketedIpv6Address(name));
}

}  // namespace

RoutePolicy viewHostPolicy(const std::string& address, uint16_t port,
                           const std::vector<std::string>& extraNames) {
    RoutePolicy policy;
    policy.port = port;
    policy.names = {"127.0.0.1", "localhost", "[::1]"};
    const auto add = [&policy](const std::string& name) {
        if (name.empty()) return;
        // A Host header writes an IPv6 address in brackets, so "::1" is stored as "[::1]"; here
        // that matches a loopback name and is not added twice.
        const std::string lower = lowerCased(
            name.find(':') != std::string::npos && name.front() != '[' ? "[" + name + "]" : name);
        for (const std::string& known : policy.names) {
            if (known == lower) return;
        }
        policy.names.push_back(lower);
    };
    add(address);
    for (const std::string& name : extraNames) add(name);
    policy.anyNumericAddress = address == "0.0.0.0" || address == "::";
    return policy;
}

Route routeRequest(const std::string& method, const std::string& target, const std::string& host,
                   const RoutePolicy& policy) {
    Route route;
    if (method != "GET" && method != "HEAD") {
        route.kind = RouteKind::methodNotAllowed;
        return route;
    }
    route.headOnly = method == "HEAD";
    // Before the target is looked at, so a refused name learns nothing about which paths exist,
    // and the event stream is covered too.
    if (!acceptedHost(host, policy)) {
        route.kind = RouteKind::hostRefused;
        return route;
    }
    if (target.empty() || target[0] != '/' || target.size() > kMaxTargetLength) {
        route.kind = RouteKind::badTarget;
        return route;
    }
    // Cut before decoding, so that an escaped "%3f" stays part of the path instead of starting a
    // query. Without either mark the whole target is kept.
    const std::string raw = target.substr(0, target.find_first_of("?#"));
    std::string path;
    if (!decode(raw, path)) {
        route.kind = RouteKind::badTarget;
        return route;
    }
    if (path == "/events") {
        route.kind = RouteKind::events;
        return route;
    }
    // Replaced before the check, since cleanPath refuses "/" for its empty part.
    if (path == "/") path = "/index.html";
    // Checked after decoding, so "/%2e%2e/x" is seen as "/../x" and refused.
    if (!cleanPath(path)) {
        route.kind = RouteKind::notFound;
        return route;
    }
    route.kind = RouteKind::file;
    route.path = path;
    return route;
}

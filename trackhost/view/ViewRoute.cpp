/*
 * Decides what a request is for, without touching files or sockets. The checks run in a fixed
 * order: method, Host header, form and length of the target, escapes, and then the path itself.
 * The first that fails gives the kind of refusal; a path that passes them all is only a name to
 * look up and may still not exist.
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
        // Both digits must be there: "%4" at the end of the text is refused.
        if (i + 2 >= text.size()) return false;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        // "%2e" gives 2 * 16 + 14 = 46, a dot. The result is not decoded again, so "%252e" stays
        // "%2e".
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// A path whose every part is a plain name: no empty part, none beginning with a dot
// (".", "..", hidden files), no backslash, colon or control character anywhere.
bool cleanPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    size_t start = 1;
    // Running up to start == size lets a trailing slash count as an empty part, so "/a/" is
    // refused.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end == start || path[start] == '.') return false;
        start = end + 1;
    }
    for (const char c : path) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '\\' || c == ':') return false;
    }
    return true;
}

bool localHost(const std::string& host, uint16_t port) {
    const std::string withPort = ":" + std::to_string(port);
    for (const char* name : {"127.0.0.1", "localhost", "[::1]"}) {
        // Compared exactly: for port 8080 both "localhost" and "localhost:8080" match,
        // "localhost:81" does not.
        if (host == name || host == std::string(name) + withPort) return true;
    }
    return false;
}

}  // namespace

Route routeRequest(const std::string& method, const std::string& target, const std::string& host,
                   const RoutePolicy& policy) {
    Route route;
    if (method != "GET" && method != "HEAD") {
        route.kind = RouteKind::methodNotAllowed;
        return route;
    }
    route.headOnly = method == "HEAD";
    if (policy.localHostsOnly && !localHost(host, policy.port)) {
        route.kind = RouteKind::hostRefused;
        return route;
    }
    if (target.empty() || target[0] != '/' || target.size() > kMaxTargetLength) {
        route.kind = RouteKind::badTarget;
        return route;
    }
    // The query is cut off before decoding, so an escaped "%3f" remains part of the name.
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
    // Must come before cleanPath, which refuses a bare "/" for its empty part.
    if (path == "/") path = "/index.html";
    // Tests the decoded text, so dots or slashes written as escapes meet the same rules as plain
    // ones.
    if (!cleanPath(path)) {
        route.kind = RouteKind::notFound;
        return route;
    }
    route.kind = RouteKind::file;
    route.path = path;
    return route;
}

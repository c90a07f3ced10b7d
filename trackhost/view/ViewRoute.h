// Where a request to the live view goes, decided from its method, target and Host header
// alone. The view is read-only: GET and HEAD only, and no target changes anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class RouteKind {
    file,              // a file of the page: path is the clean path to look up
    events,            // the event stream (GET /events)
    badTarget,         // not an origin-form target, a bad escape, or too long: 400
    notFound,          // a path that can name no file of the page (dot parts, "\\", NUL): 404
    methodNotAllowed,  // anything but GET and HEAD: 405
    hostRefused,       // a Host header with a name the view does not answer to: 421
};

struct Route {
    RouteKind kind = RouteKind::badTarget;
    std::string path;       // for file: "/index.html" for "/", else the decoded path
    bool headOnly = false;  // HEAD: headers without the body
};

// The names a view answers to in the Host header (with or without its port), so that a page
// of another site cannot read the stream by pointing a name of its own at this machine (DNS
// rebinding). A numeric address cannot be rebound, so a view on every address of the machine
// answers to any of them.
struct RoutePolicy {
    std::vector<std::string> names;  // lower case, an IPv6 address in brackets
    bool anyNumericAddress = false;  // any IPv4 address or bracketed IPv6 address
    uint16_t port = 0;               // the bound port
};

// The policy of a view bound to address (as the user gave it) and port: the loopback names
// (127.0.0.1, localhost, [::1]), the address itself, and the extra names (the machine's own
// name and those of --view-host). On 0.0.0.0 or :: any numeric address too.
RoutePolicy viewHostPolicy(const std::string& address, uint16_t port,
                           const std::vector<std::string>& extraNames);

constexpr size_t kMaxTargetLength = 2048;

Route routeRequest(const std::string& method, const std::string& target, const std::string& host,
                   const RoutePolicy& policy);

// Where a request to the live view goes, decided from its method, target and Host header
// alone. The view is read-only: GET and HEAD only, and no target changes anything.
#pragma once

#include <cstdint>
#include <string>

enum class RouteKind {
    file,              // a file of the page: path is the clean path to look up
    events,            // the event stream (GET /events)
    badTarget,         // not an origin-form target, a bad escape, or too long: 400
    notFound,          // a path that can name no file of the page (dot parts, "\\", NUL): 404
    methodNotAllowed,  // anything but GET and HEAD: 405
    hostRefused,       // a Host header that names another machine while the view is local: 421
};

struct Route {
    RouteKind kind = RouteKind::badTarget;
    std::string path;       // for file: "/index.html" for "/", else the decoded path
    bool headOnly = false;  // HEAD: headers without the body
};

struct RoutePolicy {
    // A view bound to this machine only answers requests whose Host header names this
    // machine (127.0.0.1, localhost or [::1], with or without the port), so that a page of
    // another site cannot read the stream by pointing its own name at 127.0.0.1.
    bool localHostsOnly = true;
    uint16_t port = 0;
};

constexpr size_t kMaxTargetLength = 2048;

Route routeRequest(const std::string& method, const std::string& target, const std::string& host,
                   const RoutePolicy& policy);

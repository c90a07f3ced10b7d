// Where the view's requests go: only GET and HEAD, only clean paths of the page's files,
// only the Host names of the machine the view is bound to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trackhost/view/ViewRoute.h"

namespace {

const RoutePolicy local = viewHostPolicy("127.0.0.1", 8090, {});

TEST(ViewRoute, TargetsAndTheirPaths) {
    struct Case {
        const char* target;
        RouteKind kind;
        // Compared for files only; in the other cases the empty string just fills the place.
        const char* path;
    };
    // Escapes are decoded before the path is judged: /view%2Ejs becomes /view.js and is served,
    // while /%2E%2E%2Fsecret.txt becomes /../secret.txt and is not found. Query and fragment are
    // cut off first. A broken escape, or a target that does not start with a slash, is a bad
    // target instead.
    const Case cases[] = {
        {"/", RouteKind::file, "/index.html"},
        {"/index.html", RouteKind::file, "/index.html"},
        {"/three/build/three.module.js", RouteKind::file, "/three/build/three.module.js"},
        {"/view.js?v=2#top", RouteKind::file, "/view.js"},
        {"/view%2Ejs", RouteKind::file, "/view.js"},
        {"/events", RouteKind::events, ""},
        {"/events?since=4", RouteKind::events, ""},
        // Whatever a request says, no path leaves the page's files.
        {"/../secret.txt", RouteKind::notFound, ""},
        {"/three/../../secret.txt", RouteKind::notFound, ""},
        {"/%2e%2e/secret.txt", RouteKind::notFound, ""},
        {"/%2E%2E%2Fsecret.txt", RouteKind::notFound, ""},
        {"/three/%2e%2e%2f%2e%2e%2fsecret.txt", RouteKind::notFound, ""},
        {"/..%5csecret.txt", RouteKind::notFound, ""},
        {"/.secret", RouteKind::notFound, ""},
        {"/./index.html", RouteKind::notFound, ""},
        {"/three//build", RouteKind::notFound, ""},
        {"/three/", RouteKind::notFound, ""},
        {"/C:/Windows/win.ini", RouteKind::notFound, ""},
        {"/index.html%00.png", RouteKind::notFound, ""},
        {"/a%0Ab", RouteKind::notFound, ""},
        {"/bad%zzescape", RouteKind::badTarget, ""},
        {"/cut%2", RouteKind::badTarget, ""},
        {"http://127.0.0.1:8090/", RouteKind::badTarget, ""},
        {"*", RouteKind::badTarget, ""},
        {"", RouteKind::badTarget, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const Route route = routeRequest("GET", c.target, "127.0.0.1:8090", local);
        EXPECT_EQ(route.kind, c.kind);
        if (c.kind == RouteKind::file) {
            EXPECT_EQ(route.path, c.path);
        }
        EXPECT_FALSE(route.headOnly);
    }
    // The slash makes this target one character longer than kMaxTargetLength. Its characters are
    // all harmless, so length alone causes the refusal.
    EXPECT_EQ(
        routeRequest("GET", "/" + std::string(kMaxTargetLength, 'a'), "localhost", local).kind,
        RouteKind::badTarget);
}

TEST(ViewRoute, ReadOnlyMethods) {
    EXPECT_EQ(routeRequest("GET", "/", "localhost", local).kind, RouteKind::file);
    const Route head = routeRequest("HEAD", "/", "localhost", local);
    EXPECT_EQ(head.kind, RouteKind::file);
    EXPECT_TRUE(head.headOnly);
    // Methods are case-sensitive, so get is refused like any unknown word. /events is a target
    // that GET may ask for, which leaves the method as the reason.
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS", "CONNECT", "get", ""}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(routeRequest(method, "/events", "localhost", local).kind,
                  RouteKind::methodNotAllowed);
    }
}

TEST(ViewRoute, HostNamesOfALocalView) {
    struct Case {
        const char* host;
        bool accepted;
    };
    const Case cases[] = {
        {"127.0.0.1:8090", true},
        {"127.0.0.1", true},
        {"localhost:8090", true},
        {"localhost", true},
        {"LocalHost:8090", true},
        {"[::1]:8090", true},
        {"[::1]", true},
        {"evil.example", false},
        {"evil.example:8090", false},
        {"127.0.0.1:8091", false},
        {"", false},
        {"127.0.0.1.evil:8090", false},
        {"127.0.0.2:8090", false},
        {"10.0.0.5:8090", false},
        {"127.0.0.1:", false},
        {":8090", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        // An accepted host only has to give something other than hostRefused; the kind of route is
        // checked in the tests above.
        EXPECT_EQ(routeRequest("GET", "/", c.host, local).kind == RouteKind::hostRefused,
                  !c.accepted);
    }
}

// Which names a view answers to, by the address it is bound to: always the loopback names,
// the bound address itself, the extra names; any numeric address on a view bound to every
// address, never a name that only DNS could make point here.
TEST(ViewRoute, HostNamesByTheBoundAddress) {
    struct Case {
        const char* bound;
        // Names are given without a port and match in any case, but as a whole: tracking-pc does
        // not admit tracking-pc.evil.
        std::vector<std::string> extra;
        const char* host;
        bool accepted;
    };
    const Case cases[] = {
        {"127.0.0.2", {}, "127.0.0.2:8090", true},
        {"127.0.0.2", {}, "127.0.0.1:8090", true},
        {"127.0.0.2", {}, "127.0.0.3:8090", false},
        {"::1", {}, "[::1]:8090", true},
        {"192.168.1.20", {}, "192.168.1.20:8090", true},
        {"192.168.1.20", {}, "192.168.1.21:8090", false},
        {"192.168.1.20", {}, "rebound.example:8090", false},
        {"192.168.1.20", {"tracking-pc"}, "Tracking-PC:8090", true},
        {"192.168.1.20", {"tracking-pc"}, "tracking-pc.evil:8090", false},
        {"0.0.0.0", {}, "10.1.2.3:8090", true},
        {"0.0.0.0", {}, "10.1.2.3:8091", false},
        {"0.0.0.0", {}, "[fe80::1]:8090", true},
        {"0.0.0.0", {}, "10.1.2.300:8090", false},
        {"0.0.0.0", {}, "rebound.example:8090", false},
        {"0.0.0.0", {"tracking-pc", "lab.example"}, "lab.example", true},
        {"::", {}, "[2001:db8::5]:8090", true},
        {"tracking-pc.lab", {}, "tracking-pc.lab:8090", true},
        {"tracking-pc.lab", {}, "10.1.2.3:8090", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bound) + " " + c.host);
        const RoutePolicy policy = viewHostPolicy(c.bound, 8090, c.extra);
        EXPECT_EQ(routeRequest("GET", "/", c.host, policy).kind == RouteKind::hostRefused,
                  !c.accepted);
    }
}

}  // namespace

// Fuzz target: a request to trackhost's live view, as raw bytes, through the same header
// parser and limits as the server and then the view's routing. Beside the sanitizers'
// findings it stops when a route to a file could leave the page's folder (a dot part, a
// backslash, an empty part, a path not from the root) or when a method other than GET and
// HEAD is routed anywhere but to its refusal.
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "trackhost/view/ViewRoute.h"
#include "trackhost/view/ViewServer.h"
#include "trackhost/view/ViewSettings.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;

[[noreturn]] void fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "ViewRequestFuzzer: %s (%s)\n", what, path.c_str());
    std::abort();
}

void checkFilePath(const std::string& path) {
    if (path.empty() || path[0] != '/') fail("a file path not from the root", path);
    if (path.find('\\') != std::string::npos) fail("a backslash in a file path", path);
    if (path.find("//") != std::string::npos) fail("an empty part in a file path", path);
    if (path.find("/.") != std::string::npos) fail("a dot part in a file path", path);
    if (path.find('\0') != std::string::npos) fail("a NUL in a file path", path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    http::request_parser<http::empty_body> parser;
    parser.header_limit(ViewServer::Limits{}.headerLimit);
    parser.eager(true);
    beast::error_code error;
    parser.put(boost::asio::buffer(data, size), error);
    if (error || !parser.is_header_done()) return 0;
    const auto& request = parser.get();
    const std::string method(request.method_string());
    const std::string target(request.target());
    const std::string host(request[http::field::host]);
    // A view on loopback, and one on every address with a name of --view-host.
    static const RoutePolicy policies[] = {
        viewHostPolicy("127.0.0.1", ViewSettings::defaultPort, {}),
        viewHostPolicy("0.0.0.0", ViewSettings::defaultPort, {"tracker-room"})};
    for (const RoutePolicy& policy : policies) {
        const Route route = routeRequest(method, target, host, policy);
        if (method != "GET" && method != "HEAD" && route.kind != RouteKind::methodNotAllowed) {
            fail("a method that changes things was routed", method);
        }
        if (route.kind == RouteKind::file) checkFilePath(route.path);
        if (route.kind != RouteKind::file && !route.path.empty())
            fail("a path without a file", route.path);
    }
    return 0;
}

// The live view's HTTP server: the page's files and the event stream at /events, on one
// thread of its own. Built on Boost.Beast over Boost.Asio; nothing of them shows here.
//
// Safe by default: it listens on the address of the settings (127.0.0.1 unless the user
// names another), answers GET and HEAD only, serves only the files loaded into ViewFiles,
// answers only to the names of the machine that it was bound to (against DNS rebinding),
// limits the request header, the connections and the event streams, and drops a request
// that is not complete in time and a stream whose viewer stops reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "trackhost/view/ViewBoard.h"
#include "trackhost/view/ViewFiles.h"
#include "trackhost/view/ViewSettings.h"

class ViewServer {
public:
    struct Limits {
        size_t maxConnections = 32;         // beyond: the longest idle one closes, or 503
        size_t maxEventStreams = 8;         // beyond: 503
        size_t headerLimit = 8 * 1024;      // request line and header fields, bytes: beyond 431
        uint32_t requestTimeoutMs = 10000;  // for a whole request to arrive
        uint32_t writeTimeoutMs = 5000;     // for one write to be taken by the viewer
        uint32_t healthEveryMs = 250;       // health and run figures to every stream
    };

    ViewServer(const ViewFiles& files, ViewBoard& board, const ViewSettings& settings,
               const std::string& device, const Limits& limits);
    ViewServer(const ViewFiles& files, ViewBoard& board, const ViewSettings& settings,
               const std::string& device);
    ~ViewServer();
    ViewServer(const ViewServer&) = delete;
    ViewServer& operator=(const ViewServer&) = delete;

    // Binds, listens and starts the server's thread. False, with problem set (such as
    // "127.0.0.1:8090 is in use by another program"), when it cannot listen.
    bool start(std::string& problem);
    // Sends what is new to the streams one last time, then closes everything.
    void stop();

    uint16_t port() const;  // the port it listens on (the chosen one for port 0)
    // The machine's own name when the view faces the network and answers to it; else empty.
    const std::string& machineName() const;
    size_t openConnections() const;
    size_t openEventStreams() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};

// What --view, --view-room, --view-up and --view-host ask for: where the live view listens,
// the names it answers to, the room it draws and which axis of the host's frame is up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ViewSettings {
    static constexpr uint16_t defaultPort = 8090;
    static constexpr const char* defaultAddress = "127.0.0.1";

    bool enabled = false;  // --view was given
    std::string address = defaultAddress;
    bool addressGiven = false;       // the user named an address: the view may face the network
    uint16_t port = defaultPort;     // 0: any free port (tests)
    bool roomGiven = false;          // --view-room was given
    double roomWidth = 0;            // feet, along x
    double roomHeight = 0;           // feet, along y (up)
    double roomDepth = 0;            // feet, along z
    std::string up = "+y";           // the host frame's axis that points up: +x, -x, ... -z
    bool upGiven = false;            // --view-up was given
    std::vector<std::string> hosts;  // --view-host: more names the view answers to
};

// "+y", "-z", "x" (that is +x) ...: one axis of the host's frame, with its sign. Sets
// settings.up to the signed form ("+x"); false, changing nothing, for other text.
bool parseViewUp(const std::string& text, ViewSettings& settings);

// A host name (letters, digits, dots and hyphens) that the view should answer to; false for
// other text.
bool parseViewHost(const std::string& text, ViewSettings& settings);

// "[ADDRESS:]PORT": a port from 0 to 65535, optionally after an IPv4 address, a host name
// or an IPv6 address in brackets ("[::1]:8090"). False, changing nothing, for other text.
bool parseViewAddress(const std::string& text, ViewSettings& settings);

// "W,H,D": three lengths in feet, each above 0 and at most 1000. False for other text.
bool parseViewRoom(const std::string& text, ViewSettings& settings);

// True for an address that only this machine reaches (127.x.x.x, ::1, localhost).
bool isLoopbackAddress(const std::string& address);

// "http://ADDRESS:PORT/" for the address the user opens; an IPv6 address gets brackets.
std::string viewUrl(const std::string& address, uint16_t port);

// The host's configuration table together with the strings it points to. trackhost fills
// it from a configuration file and hands table() to createDev; it must outlive init.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "frame/CConfigH.h"

class HostConfig {
public:
    HostConfig();  // an empty table named ""
    HostConfig(const HostConfig&) = delete;
    HostConfig& operator=(const HostConfig&) = delete;

    void setDeviceName(const std::string& name);
    // Appends one option line. False, with nothing changed, when the table already holds
    // kMaxConfigOptions lines or args holds more than kMaxConfigArgs strings.
    bool addOption(uint32_t lineNumber, const std::string& keyword,
                   const std::vector<std::string>& args);

    CConfigH* table() { return &config; }
    const CConfigH& content() const { return config; }

private:
    const char* keep(const std::string& text);

    CConfigH config;
    // The strings the table points to; a deque never moves its elements when it grows.
    std::deque<std::string> strings;
};

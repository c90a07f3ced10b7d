#include "trackhost/HostConfig.h"

#include <cstring>

HostConfig::HostConfig() {
    // The host's own words and every unused record are zero, as a host that clears its
    // table before filling it leaves them.
    std::memset(&config, 0, sizeof config);
    config.deviceName = keep("");
}

void HostConfig::setDeviceName(const std::string& name) { config.deviceName = keep(name); }

bool HostConfig::addOption(uint32_t lineNumber, const std::string& keyword,
                           const std::vector<std::string>& args) {
    if (config.optionCount >= kMaxConfigOptions || args.size() > kMaxConfigArgs) return false;
    ConfigOption& option = config.options[config.optionCount];
    option.lineNumber = lineNumber;
    option.name = keep(keyword);
    for (size_t i = 0; i < args.size(); ++i) option.args[i] = keep(args[i]);
    option.argCount = static_cast<uint32_t>(args.size());
    option.consumed = 0;
    ++config.optionCount;
    return true;
}

const char* HostConfig::keep(const std::string& text) {
    strings.push_back(text);
    return strings.back().c_str();
}

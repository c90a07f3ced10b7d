#include "tests/performance/PerfHost.h"

#include <sstream>

#include "platform/ByteOrder.h"

namespace perf {

namespace {

uint32_t bitCount(uint32_t networkWord) {
    uint32_t value = platform::networkToHost32(networkWord);
    uint32_t count = 0;
    for (; value != 0; value &= value - 1) ++count;
    return count;
}

}  // namespace

uint32_t HostSide::changedTrackers() const { return bitCount(masks[0]); }

uint32_t HostSide::changedControllers() const { return bitCount(masks[1]); }

OptionTable::OptionTable(const char* deviceName) : table(new CConfigH{}) {
    words.emplace_back(deviceName);
    table->deviceName = words.back().c_str();
}

bool OptionTable::add(const std::string& line) {
    const uint32_t index = table->optionCount;
    if (index >= kMaxConfigOptions) return false;
    ConfigOption& option = table->options[index];
    option.lineNumber = index + 1;
    std::istringstream split(line);
    std::string word;
    bool first = true;
    while (split >> word) {
        words.push_back(word);
        if (first) {
            option.name = words.back().c_str();
            first = false;
        } else if (option.argCount < kMaxConfigArgs) {
            option.args[option.argCount++] = words.back().c_str();
        }
    }
    table->optionCount = index + 1;
    return true;
}

}  // namespace perf

#include "tests/support/ConfigTable.h"

#include <gtest/gtest.h>

#include <sstream>

namespace testhost {

ConfigTable::ConfigTable(const char* deviceName) : table_(new CConfigH{}) {
    strings_.emplace_back(deviceName);
    table_->deviceName = strings_.back().c_str();
}

ConfigTable& ConfigTable::add(const std::string& line, uint32_t lineNumber) {
    const uint32_t index = table_->optionCount;
    if (index >= kMaxConfigOptions) {
        ADD_FAILURE() << "the host's table holds 32 lines";
        return *this;
    }
    ConfigOption& option = table_->options[index];
    option.lineNumber = lineNumber != 0 ? lineNumber : index + 1;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        strings_.push_back(word);
        if (option.name == nullptr) {
            option.name = strings_.back().c_str();
        } else if (option.argCount < kMaxConfigArgs) {
            // The host's table holds 64 arguments a line; the rest are not passed on.
            option.args[option.argCount++] = strings_.back().c_str();
        }
    }
    table_->optionCount = index + 1;
    return *this;
}

}  // namespace testhost

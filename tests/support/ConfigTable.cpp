#include "tests/support/ConfigTable.h"

#include <gtest/gtest.h>

#include <sstream>

namespace testhost {

ConfigTable::ConfigTable(const char* deviceName) : table_(new CConfigH{}) {
    strings_.emplace_back(deviceName);
    table_->deviceName = strings_.back().c_str();
}

ConfigTable& ConfigTable::add(const std::string& line, uint32_t lineNumber) {
    std::istringstream text(line);
    std::vector<std::string> words;
    for (std::string word; text >> word;) words.push_back(word);
    add(lineNumber != 0 ? lineNumber : table_->optionCount + 1, words);
    return *this;
}

ConfigOption& ConfigTable::add(uint32_t lineNumber, const std::vector<std::string>& words) {
    static ConfigOption overflow;  // what a line beyond the table's 32 is written into
    const uint32_t index = table_->optionCount;
    if (index >= kMaxConfigOptions) {
        ADD_FAILURE() << "the host's table holds 32 lines";
        overflow = ConfigOption{};
        return overflow;
    }
    ConfigOption& option = table_->options[index];
    option.lineNumber = lineNumber;
    for (const std::string& word : words) {
        strings_.push_back(word);
        if (option.name == nullptr) {
            option.name = strings_.back().c_str();
        } else if (option.argCount < kMaxConfigArgs) {
            option.args[option.argCount++] = strings_.back().c_str();
        }
    }
    table_->optionCount = index + 1;
    return option;
}

ConfigOption& ConfigTable::add(uint32_t lineNumber, const std::string& keyword,
                               const std::vector<std::string>& args) {
    std::vector<std::string> words = {keyword};
    words.insert(words.end(), args.begin(), args.end());
    return add(lineNumber, words);
}

}  // namespace testhost

#include "tests/support/ConfigTable.h"

#include <gtest/gtest.h>

namespace testhost {

ConfigTable::ConfigTable(const char* deviceName) : table_(deviceName) {}

ConfigTable& ConfigTable::add(const std::string& line, uint32_t lineNumber) {
    add(lineNumber != 0 ? lineNumber : table_.get()->optionCount + 1, wordsOf(line));
    return *this;
}

ConfigOption& ConfigTable::add(uint32_t lineNumber, const std::vector<std::string>& words) {
    static ConfigOption overflow;  // what a line beyond the table's 32 is written into
    if (ConfigOption* option = table_.add(lineNumber, words)) return *option;
    ADD_FAILURE() << "the host's table holds 32 lines";
    overflow = ConfigOption{};
    return overflow;
}

ConfigOption& ConfigTable::add(uint32_t lineNumber, const std::string& keyword,
                               const std::vector<std::string>& args) {
    std::vector<std::string> words = {keyword};
    words.insert(words.end(), args.begin(), args.end());
    return add(lineNumber, words);
}

}  // namespace testhost

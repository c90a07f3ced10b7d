/*
 * Builds an option table through chained add calls, which all end in the word-list form, where a
 * full table is reported.
 */
#include "tests/support/ConfigTable.h"

#include <gtest/gtest.h>

namespace testhost {

ConfigTable::ConfigTable(const char* deviceName) : table_(deviceName) {}

ConfigTable& ConfigTable::add(const std::string& line, uint32_t lineNumber) {
    // Zero means the next number, taken from the lines held: after a single line numbered 10, the
    // next gets 2.
    add(lineNumber != 0 ? lineNumber : table_.get()->optionCount + 1, wordsOf(line));
    return *this;
}

ConfigTable& ConfigTable::add(uint32_t lineNumber, const std::vector<std::string>& words) {
    if (!table_.add(lineNumber, words)) ADD_FAILURE() << "the host's table holds 32 lines";
    return *this;
}

ConfigTable& ConfigTable::add(uint32_t lineNumber, const std::string& keyword,
                              const std::vector<std::string>& args) {
    std::vector<std::string> words = {keyword};
    words.insert(words.end(), args.begin(), args.end());
    return add(lineNumber, words);
}

}  // namespace testhost

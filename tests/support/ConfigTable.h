// The host's option table for the tests, built from lines such as "wands 1 0 0 0 0 0 0 0"
// (OptionTable.h), with a line beyond the table's 32 reported as a test failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/CConfigH.h"
#include "tests/support/OptionTable.h"

namespace testhost {

class ConfigTable {
public:
    explicit ConfigTable(const char* deviceName = "tracker1");
    ConfigTable(const ConfigTable&) = delete;
    ConfigTable& operator=(const ConfigTable&) = delete;

    // Splits line at blanks into keyword and arguments; line numbers count from 1 unless
    // given. A line beyond the table's 32 is a test failure.
    ConfigTable& add(const std::string& line, uint32_t lineNumber = 0);
    // One line from its words, the keyword first (arguments beyond the table's 64 are not
    // passed on). A line beyond the table's 32 is a test failure.
    ConfigTable& add(uint32_t lineNumber, const std::vector<std::string>& words);
    // Likewise from the keyword and its arguments.
    ConfigTable& add(uint32_t lineNumber, const std::string& keyword,
                     const std::vector<std::string>& args);
    CConfigH* get() { return table_.get(); }
    bool consumed(uint32_t index) const { return table_.get()->options[index].consumed != 0; }

private:
    OptionTable table_;
};

}  // namespace testhost

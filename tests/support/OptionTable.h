// The host's option table built line by line, as a host hands it to the device: the device
// name, then up to 32 option lines, each a keyword and up to 64 arguments. Free of
// GoogleTest, so that fuzz targets and benchmarks may use it; the tests' ConfigTable
// reports a full table as a test failure on top of it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "frame/CConfigH.h"

namespace testhost {

class OptionTable {
public:
    explicit OptionTable(const char* deviceName = "tracker1");
    OptionTable(const OptionTable&) = delete;
    OptionTable& operator=(const OptionTable&) = delete;

    // One line from its words, the keyword first (arguments beyond the table's 64 are
    // dropped; no words: a line without a keyword); false when the table holds its 32 lines
    // already.
    bool add(uint32_t lineNumber, const std::vector<std::string>& words);
    // Splits line at blanks into keyword and arguments, numbered next after the lines
    // already there; false when the table is full.
    bool add(const std::string& line);
    // Keeps text for as long as the table lives, for a caller that rewrites a word.
    const char* keep(std::string text);

    CConfigH* get() { return table.get(); }
    const CConfigH* get() const { return table.get(); }

private:
    std::deque<std::string> strings;  // the table's strings; a deque never moves them
    std::unique_ptr<CConfigH> table;
};

// The words of line, split at blanks (runs of blanks and tabs give no empty words).
std::vector<std::string> wordsOf(const std::string& line);

}  // namespace testhost

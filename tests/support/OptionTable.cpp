/*
 * Fills a CConfigH whose name and argument pointers refer to strings owned by the same object, so
 * they are valid only while the OptionTable lives.
 */
#include "tests/support/OptionTable.h"

#include <sstream>
#include <utility>

namespace testhost {

OptionTable::OptionTable(const char* deviceName) : table(new CConfigH{}) {
    table->deviceName = keep(deviceName);
}

bool OptionTable::add(uint32_t lineNumber, const std::vector<std::string>& words) {
    const uint32_t index = table->optionCount;
    if (index >= kMaxConfigOptions) return false;
    ConfigOption& option = table->options[index];
    option.lineNumber = lineNumber;
    for (const std::string& word : words) {
        // A null name marks that no word has been taken yet: "wands 1 0" sets the name to wands,
        // then stores two arguments.
        if (option.name == nullptr) {
            option.name = keep(word);
        } else if (option.argCount < kMaxConfigArgs) {
            option.args[option.argCount++] = keep(word);
        }
    }
    table->optionCount = index + 1;
    return true;
}

bool OptionTable::add(const std::string& line) {
    return add(table->optionCount + 1, wordsOf(line));
}

const char* OptionTable::keep(std::string text) {
    strings.push_back(std::move(text));
    return strings.back().c_str();
}

// Stream extraction skips leading whitespace, so a blank line gives an empty vector.
std::vector<std::string> wordsOf(const std::string& line) {
    std::istringstream text(line);
    std::vector<std::string> words;
    for (std::string word; text >> word;) words.push_back(word);
    return words;
}

}  // namespace testhost

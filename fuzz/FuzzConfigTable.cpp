#include "fuzz/FuzzConfigTable.h"

#include <vector>

#include "frame/ParseHelpers.h"

namespace fuzz {

namespace {

int hexDigit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The words of one line; "\xHH" is decoded after splitting, so it can hold a blank.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(line[i]);
        if (c == ' ') {
            words.emplace_back();
        } else if (c == '\\' && i + 3 < line.size() && line[i + 1] == 'x' &&
                   hexDigit(static_cast<uint8_t>(line[i + 2])) >= 0 &&
                   hexDigit(static_cast<uint8_t>(line[i + 3])) >= 0) {
            words.back() += static_cast<char>(hexDigit(static_cast<uint8_t>(line[i + 2])) * 16 +
                                              hexDigit(static_cast<uint8_t>(line[i + 3])));
            i += 3;
        } else {
            words.back() += static_cast<char>(c);
        }
    }
    return words;
}

// The lines of the input; the text after the last line end is a line only when there is some.
std::vector<std::string> linesOf(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += static_cast<char>(data[i]);
        }
    }
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

}  // namespace

FuzzConfigTable::FuzzConfigTable(const uint8_t* data, size_t size)
    : FuzzConfigTable(linesOf(data, size)) {}

// The device name is taken as it stands, escapes included; the table takes its 32 lines.
FuzzConfigTable::FuzzConfigTable(const std::vector<std::string>& lines) : table(lines[0].c_str()) {
    for (size_t l = 1; l < lines.size(); ++l) {
        if (!table.add(static_cast<uint32_t>(l), splitWords(lines[l]))) break;
    }
}

void FuzzConfigTable::confineCalibrationLibraries(const char* examplePath) {
    CConfigH& config = *table.get();
    for (uint32_t i = 0; i < config.optionCount; ++i) {
        ConfigOption& option = config.options[i];
        if (option.argCount == 0 || (compareNoCase(option.name, "calibration") != 0 &&
                                     compareNoCase(option.name, "calib") != 0)) {
            continue;
        }
        std::string name = option.args[0];
        if (name == "example" && examplePath != nullptr) {
            name = examplePath;
        } else if (!name.empty()) {
            // No file name begins with this byte, and a path below it has no folder.
            name[0] = '\x01';
        }
        option.args[0] = table.keep(name);
    }
}

}  // namespace fuzz

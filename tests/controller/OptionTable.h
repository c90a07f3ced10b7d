// A host option table built in a test: keyword, arguments and line number per line, with
// the strings kept alive for the table's life.
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "frame/CConfigH.h"

class OptionTable {
public:
    OptionTable() { std::memset(&config, 0, sizeof config); }
    OptionTable(const OptionTable&) = delete;
    OptionTable& operator=(const OptionTable&) = delete;

    ConfigOption& add(uint32_t lineNumber, const std::string& name,
                      const std::vector<std::string>& args = {}) {
        ConfigOption& option = config.options[config.optionCount++];
        option.lineNumber = lineNumber;
        option.name = keep(name);
        for (const std::string& arg : args) {
            option.args[option.argCount++] = keep(arg);
        }
        return option;
    }

    CConfigH config;

private:
    const char* keep(const std::string& text) {
        texts.push_back(text);  // a deque keeps earlier strings in place
        return texts.back().c_str();
    }

    std::deque<std::string> texts;
};

// Shared helpers of the tracker tests: a deterministic printer, a host option table built
// line by line, standard-output capture and matrix comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "frame/CConfigH.h"
#include "frame/CMessageH.h"
#include "tracker/Matrix4.h"

// No date, time or thread identifier, so every line is deterministic. A debugLevel of 3
// turns DEBUG on in the component printers (componentLevel 3).
inline CMessageH quietPrinter(int32_t debugLevel = 0) {
    CMessageH printer;
    printer.setDefaults();
    printer.setName("VADizav");
    printer.showDate = 0;
    printer.showTime = 0;
    printer.showThreadId = 0;
    printer.debugLevel = debugLevel;
    return printer;
}

// A host table whose strings live as long as the table.
class ConfigTable {
public:
    ConfigTable() : config(new CConfigH) { std::memset(config.get(), 0, sizeof(CConfigH)); }

    // words[0] is the keyword, the rest its arguments.
    ConfigOption& add(uint32_t lineNumber, const std::vector<std::string>& words) {
        ConfigOption& option = config->options[config->optionCount++];
        option.lineNumber = lineNumber;
        option.name = keep(words.at(0));
        for (size_t i = 1; i < words.size(); ++i) {
            option.args[option.argCount++] = keep(words[i]);
        }
        return option;
    }

    CConfigH* get() { return config.get(); }
    bool consumed(uint32_t index) const { return config->options[index].consumed != 0; }

private:
    const char* keep(const std::string& text) {
        texts.push_back(text);  // a deque keeps earlier strings in place
        return texts.back().c_str();
    }

    std::unique_ptr<CConfigH> config;
    std::deque<std::string> texts;
};

// Runs body with standard output captured and returns what it wrote.
template <typename Body>
std::string captureOutput(Body body) {
    testing::internal::CaptureStdout();
    body();
    std::cout.flush();
    return testing::internal::GetCapturedStdout();
}

// std::cout back to its initial number format, so summaries start alike in every test.
inline void resetNumberFormat() {
    std::cout.unsetf(std::ios::floatfield);
    std::cout.precision(6);
}

inline void expectMatrixNear(const Matrix4& actual, const Matrix4& expected,
                             float tolerance = 1e-6f) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance)
            << "element [" << i / 4 << "][" << i % 4 << "]";
    }
}

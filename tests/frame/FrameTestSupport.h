// Small helpers of the frame tests: captured standard output and deterministic printers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "frame/CMessageH.h"
#include "platform/Platform.h"
#include "tests/support/TestHost.h"

namespace frametest {

// Runs action and returns what it wrote to standard output.
template <typename Action>
std::string captureOutput(Action&& action) {
    testing::internal::CaptureStdout();
    std::forward<Action>(action)();
    return testing::internal::GetCapturedStdout();
}

// A default printer named name whose lines carry no date, time or thread id.
using testhost::quietPrinter;

// The local time of t formatted as the printer's header does with format.
inline std::string stampAt(std::time_t t, const char* format) {
    std::tm local{};
    char buffer[100] = "";
    if (!platform::toLocalTime(t, local) ||
        std::strftime(buffer, sizeof buffer, format, &local) == 0) {
        return std::string();
    }
    return buffer;
}

// Checks a line whose header stamp was taken between before and after (the clock may
// tick over between the two readings): the line is prefix-less text after one of them.
inline void expectStampedLine(const std::string& line, const char* format, std::time_t before,
                              std::time_t after, const std::string& rest) {
    const std::string first = stampAt(before, format) + rest;
    const std::string second = stampAt(after, format) + rest;
    EXPECT_TRUE(line == first || line == second)
        << "line:     " << line << "expected: " << first << "      or: " << second;
}

}  // namespace frametest

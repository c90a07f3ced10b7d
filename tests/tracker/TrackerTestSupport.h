// Shared helpers of the tracker tests: the device's deterministic printer, the host option
// table of tests/support, standard-output capture and matrix comparison.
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
#include "tests/support/ConfigTable.h"
#include "tests/support/TestHost.h"
#include "tracker/Matrix4.h"

using testhost::ConfigTable;

// The components' printer named as the device's: no date, time or thread identifier, so
// every line is deterministic. A debugLevel of 3 turns DEBUG on in the component printers
// (componentLevel 3).
inline CMessageH quietPrinter(int32_t debugLevel = 0) {
    return testhost::quietPrinter("VADizav", debugLevel);
}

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

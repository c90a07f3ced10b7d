// The components' printer named as the device's, with deterministic lines (no date, time or
// thread identifier).
#pragma once

#include "tests/support/TestHost.h"

inline CMessageH quietPrinter(int32_t debugLevel = 0) {
    return testhost::quietPrinter("VADizav", debugLevel);
}

// The host's side of a data cycle for the performance guards and the benchmarks: the shared
// host of the tests with clear change masks and a count of the records each marks, and the
// option table that reports a full table by its result (the benchmarks run without
// GoogleTest).
#pragma once

#include <cstdint>

#include "tests/support/OptionTable.h"
#include "tests/support/TestHost.h"

namespace perf {

using testhost::quietPrinter;

// Everything DeviceInitInfo points to, and the change masks of the cycle.
struct HostSide : testhost::Host {
    HostSide() : testhost::Host(0, 0) {}  // masks clear (network order)

    // Records marked in the two masks of the last cycle.
    uint32_t changedTrackers() const;
    uint32_t changedControllers() const;
};

// The host's option table (GoogleTest-free, for the benchmarks).
using testhost::OptionTable;

}  // namespace perf

// The host's side of a data cycle for the performance guards and the benchmarks: the shared
// host of the tests with clear change masks and a count of the records each marks, and an
// option table that reports a full table by its result (the benchmarks run without
// GoogleTest).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "frame/CConfigH.h"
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

// The host's option table, built from lines such as "wands 1 1 0 0 0 0 0 0".
class OptionTable {
public:
    explicit OptionTable(const char* deviceName);
    OptionTable(const OptionTable&) = delete;
    OptionTable& operator=(const OptionTable&) = delete;

    // Splits line at blanks into keyword and arguments; false when the table is full.
    bool add(const std::string& line);
    CConfigH* get() { return table.get(); }

private:
    std::deque<std::string> words;  // stable storage for the table's pointers
    std::unique_ptr<CConfigH> table;
};

}  // namespace perf

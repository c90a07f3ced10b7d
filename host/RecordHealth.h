// Health of the device's records over a run: for each record, how many cycles updated it,
// the updates per second, and the longest time without an update (between two updates, or
// since the last one). Times are the host's monotonic microseconds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/CDataStorage.h"

class RecordHealth {
public:
    enum Kind { tracker = 0, controller = 1 };

    // Forgets everything; the run's clock starts at now.
    void start(uint64_t now);
    void noteCycle() { ++cycles; }
    // Record n (1 to 32) of kind was updated at now.
    void noteUpdate(Kind kind, uint32_t n, uint64_t now);

    uint64_t updates(Kind kind, uint32_t n) const;
    uint64_t cycleCount() const { return cycles; }

    // One line per record: trackers 1 to trackerCount, then controllers 1 to
    // controllerCount, such as "tracker 1: 98 updates in 100 cycles, 49.3 per second,
    // longest gap 0.021 s" or "controller 2: no update in 100 cycles".
    std::vector<std::string> report(uint32_t trackerCount, uint32_t controllerCount,
                                    uint64_t now) const;

private:
    struct Entry {
        uint64_t updates = 0;
        uint64_t last = 0;     // time of the last update
        uint64_t longest = 0;  // longest time between two updates
    };

    std::string line(Kind kind, uint32_t n, uint64_t now) const;

    uint64_t startTime = 0;
    uint64_t cycles = 0;
    std::array<std::array<Entry, kMaxStorageRecords>, 2> entries{};
};

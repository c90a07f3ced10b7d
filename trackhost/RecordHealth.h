// Health of the device's records over a run: for each record, in how many cycles it
// changed, the changes per second, and the longest time without a change (between two
// changes, or since the last one). A device delivers a record only when it changes, so a
// still tracker shows few changes; a record never delivered had no data at all. Times are
// the host's monotonic microseconds.
#pragma once

#include <algorithm>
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

    // The records first to last of one kind (numbers from 1; first > last: none).
    struct Range {
        uint32_t first;
        uint32_t last;
        // The part of the range that a storage can hold: numbers 1 to kMaxStorageRecords.
        Range clamped() const { return {std::max(first, 1u), std::min(last, kMaxStorageRecords)}; }
    };
    // One line per record of the two ranges, trackers first, such as "tracker 1: changed
    // in 98 of 100 cycles, 49.3 per second, at most 0.021 s without a change" or
    // "controller 2: nothing delivered in 100 cycles". Records of other devices, which
    // the host's storages hold before the device's, are left out by the ranges.
    std::vector<std::string> report(Range trackers, Range controllers, uint64_t now) const;
    // The health of one record in a few words for a live line, such as "98 changes in 100
    // cycles, none for 0.021 s" or "nothing delivered".
    std::string brief(Kind kind, uint32_t n, uint64_t now) const;
    // Whether every record of the two ranges was delivered at least once.
    bool allDelivered(Range trackers, Range controllers) const;

    // The figures of one record's line, as numbers: updates, updates per second since the
    // start, the longest gap (including the time since the last update) and the time since
    // the last update, in seconds. All 0 for a record without an update.
    struct Figures {
        uint64_t updates = 0;
        double perSecond = 0;
        double longestGap = 0;
        double sinceLast = 0;
    };
    Figures figures(Kind kind, uint32_t n, uint64_t now) const;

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

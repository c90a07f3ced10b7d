// How often each record changed over the last second, from the update counts that the view's
// server reads a few times a second. The run's average says little once a replay has ended
// or a station has gone still; this says what happens now.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "frame/CDataStorage.h"
#include "trackhost/RecordHealth.h"

class LastSecondRates {
public:
    // The update counts of every record at now (monotonic microseconds); the counts of a
    // snapshot's health figures.
    void take(uint64_t now, const std::array<RecordHealth::Figures, kMaxStorageRecords>& trackers,
              const std::array<RecordHealth::Figures, kMaxStorageRecords>& controllers);
    // Updates a second of record n (1-based) of kind between the oldest count of the last
    // second and the newest; 0 before two counts were taken.
    double perSecond(RecordHealth::Kind kind, uint32_t n) const;

private:
    struct Counts {
        uint64_t at = 0;
        std::array<std::array<uint64_t, kMaxStorageRecords>, 2> updates{};
    };
    std::deque<Counts> counts;  // oldest first; the oldest is a second or more before now
};

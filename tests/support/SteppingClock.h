// A monotonic clock for the tests that moves only when it is read: every reading is one
// step later than the one before, starting at 0. While an object lives it replaces the
// platform's monotonic clock for the whole process, so that a time limit of the device is
// reached after a known number of readings instead of after real time (allocation-free,
// like the sleep hooks).
#pragma once

#include <cstdint>

namespace testhost {

class SteppingClock {
public:
    explicit SteppingClock(uint64_t stepMicroseconds);
    ~SteppingClock();
    SteppingClock(const SteppingClock&) = delete;
    SteppingClock& operator=(const SteppingClock&) = delete;

    uint64_t readings() const;     // readings so far
    uint64_t lastReading() const;  // the time the last reading gave (0 before any)
};

}  // namespace testhost

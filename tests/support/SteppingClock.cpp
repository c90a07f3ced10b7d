/*
 * Derives the time from a process-wide count of readings instead of from real time. The step and
 * the count are set before the hook goes in, so the device's first reading is 0.
 */
#include "tests/support/SteppingClock.h"

#include <atomic>

#include "platform/Platform.h"

namespace testhost {

namespace {

std::atomic<uint64_t> clockStep{0};
std::atomic<uint64_t> clockReadings{0};

uint64_t readSteppingClock() {
    // The first reading gives 0, the next one step, and so on.
    return clockReadings.fetch_add(1) * clockStep.load();
}

}  // namespace

SteppingClock::SteppingClock(uint64_t stepMicroseconds) {
    clockStep.store(stepMicroseconds);
    clockReadings.store(0);
    platform::setMonotonicClockHook(readSteppingClock);
}

SteppingClock::~SteppingClock() { platform::setMonotonicClockHook(nullptr); }

uint64_t SteppingClock::readings() const { return clockReadings.load(); }

uint64_t SteppingClock::lastReading() const {
    const uint64_t count = clockReadings.load();
    // The count is one ahead of the last reading's index: three readings with a step of 1000 gave
    // 0, 1000 and 2000. Asking here does not advance the clock.
    return count == 0 ? 0 : (count - 1) * clockStep.load();
}

}  // namespace testhost

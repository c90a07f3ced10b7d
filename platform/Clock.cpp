// A clock reading, put together from the system's wall clock and its local zone.
#include <atomic>
#include <climits>
#include <cstdint>

#include "platform/Platform.h"
#include "platform/SystemClock.h"

namespace platform {

namespace {

// Working out the local zone is most of a reading's cost (a server call under Wine), and
// the zone's offset and daylight saving change only at whole seconds: the zone of the last
// second worked out is kept for the readings of that second, shared by every thread
// without a lock. A change of the zone itself so shows within a second.
// Aligned as one 64-bit word, so that clang too loads and stores it in one instruction
// instead of calling the atomic library.
struct alignas(8) ZoneOfSecond {
    int32_t second;
    int16_t minutesWest;
    int16_t daylightSaving;
};
static_assert(std::atomic<ZoneOfSecond>::is_always_lock_free, "the zone needs no lock");
std::atomic<ZoneOfSecond> lastZone{{INT32_MIN, 0, 0}};  // no clock reads INT32_MIN

}  // namespace

ClockReading readClock() {
    ClockReading reading{};
    // Whole seconds since 1970 and the millisecond within, both rounded down as the system
    // clocks give them: before 1970 a negative remainder borrows one second.
    const int64_t microseconds = wallClockMicroseconds();
    int64_t seconds = microseconds / 1000000;
    int64_t withinSecond = microseconds % 1000000;
    if (withinSecond < 0) {
        seconds -= 1;
        withinSecond += 1000000;
    }
    reading.seconds = static_cast<int32_t>(seconds);
    reading.milliseconds = static_cast<uint16_t>(withinSecond / 1000);
    ZoneOfSecond zone = lastZone.load(std::memory_order_relaxed);
    if (zone.second != reading.seconds) {
        zone.second = reading.seconds;
        readLocalZone(reading.seconds, zone.minutesWest, zone.daylightSaving);
        lastZone.store(zone, std::memory_order_relaxed);
    }
    reading.minutesWest = zone.minutesWest;
    reading.daylightSaving = zone.daylightSaving;
    return reading;
}

}  // namespace platform

// The two clock primitives each system's implementation supplies to platform/Clock.cpp,
// which puts one reading together from them. Not for use outside platform/.
#pragma once

#include <cstdint>

namespace platform {

// The wall clock: seconds since 1970-01-01 00:00:00 UTC and the millisecond within.
void readWallClock(int32_t& seconds, uint16_t& milliseconds);

// The local zone at that second: standard-time offset in minutes west of UTC and the
// daylight-saving flag (1 while in force).
void readLocalZone(int32_t second, int16_t& minutesWest, int16_t& daylightSaving);

}  // namespace platform

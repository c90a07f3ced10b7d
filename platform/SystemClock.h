// The clock primitive each system's implementation supplies to platform/Clock.cpp, which
// puts one reading together from it and wallClockMicroseconds. Not for use outside
// platform/.
#pragma once

#include <cstdint>

namespace platform {

// The local zone at second (since 1970-01-01 00:00:00 UTC): standard-time offset in
// minutes west of UTC and the daylight-saving flag (1 while in force).
void readLocalZone(int32_t second, int16_t& minutesWest, int16_t& daylightSaving);

}  // namespace platform

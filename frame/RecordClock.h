// The clock reading stored at the end of every shared record, in the machine's byte order.
#pragma once

#include <cstdint>

struct RecordClock {
    int32_t seconds;         // since 1970-01-01 00:00:00 UTC
    uint16_t milliseconds;   // 0 to 999
    int16_t minutesWest;     // time-zone offset, minutes west of UTC
    int16_t daylightSaving;  // non-zero while daylight-saving time is in force
    uint8_t padding[2];      // not written
};
static_assert(sizeof(RecordClock) == 12, "RecordClock is 12 bytes");

// Reads the system clock into clock and sets the record's two network-order time-stamp
// words from that one reading (microseconds = milliseconds * 1000).
void stampRecord(RecordClock& clock, uint32_t& seconds, uint32_t& microseconds);

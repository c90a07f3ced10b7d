// One tracker's pose as the host receives it: 56 bytes, words in network byte order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/RecordClock.h"

struct TraData {
    TraData();  // a new record: every word from id to roll is 0, the clock cleared until filled

    float getX() const;
    float getY() const;
    float getZ() const;
    float getAzim() const;
    float getElev() const;
    float getRoll() const;

    uint32_t id;            // record number 1 to 32 (network order)
    uint32_t reserved1;     // written as 0
    uint32_t seconds;       // time stamp, seconds (network order)
    uint32_t microseconds;  // time stamp, microseconds (network order)
    uint32_t reserved4;     // written as 0
    uint32_t x;             // feet, fixed point 0.00001 (network order)
    uint32_t y;
    uint32_t z;
    uint32_t azim;  // degrees, fixed point 0.00001 (network order)
    uint32_t elev;
    uint32_t roll;
    RecordClock clock;  // the clock reading, machine order
};

static_assert(sizeof(TraData) == 56, "TraData is 56 bytes");
static_assert(offsetof(TraData, x) == 20, "TraData layout");
static_assert(offsetof(TraData, roll) == 40, "TraData layout");
static_assert(offsetof(TraData, clock) == 44, "TraData layout");

// True when the six decoded pose values are equal; id, time stamp and clock are ignored.
bool sameRecord(const TraData& first, const TraData& second);
// Sets the record's number and its six pose words (feet and degrees, fixed point 0.00001);
// the time stamp is left as it is.
void setTrackerPose(TraData& record, uint32_t id, float x, float y, float z, float azim, float elev,
                    float roll);

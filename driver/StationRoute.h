// Where one station's records go and what they are built from: settled at the end of init,
// and again by configure where it drops the fixed position, so that the data cycle only
// reads it.
#pragma once

#include <cstdint>

struct ControllerEntry;
struct TrackerEntry;

struct StationRoute {
    // The record numbers the cycle's DEBUG lines show: the row's output number after the
    // records already in the host's storage, 0 when the station delivers no such record.
    uint32_t trackerNumber = 0;
    uint32_t controllerNumber = 0;
    // The rows the records are built from; null when none is built (the station delivers
    // no such record, or its number lies beyond what a storage holds). A station with a
    // controller row is a wand.
    const TrackerEntry* tracker = nullptr;
    const ControllerEntry* controller = nullptr;
    // The "position" option's position in feet (host axes) where it applies; null: the
    // unit's measured position.
    const float* fixedPositionFeet = nullptr;
};

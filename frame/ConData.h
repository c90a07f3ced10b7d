// One controller's valuators and buttons as the host receives them: 184 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/RecordClock.h"

constexpr uint32_t kMaxValuators = 32;
constexpr uint32_t kMaxButtons = 32;

struct ConData {
    ConData();  // a new record: counts 0, valuators 0, buttons clear, buttonBytes 4

    uint32_t id;         // record number 1 to 32 (network order)
    uint32_t reserved1;  // written as 0
    uint32_t seconds;    // time stamp (network order)
    uint32_t microseconds;
    uint32_t reserved4;                 // written as 0
    uint32_t valuatorCount;             // valuators in use, 0 to 32 (network order)
    uint32_t buttonCount;               // buttons in use, 0 to 32 (network order)
    uint32_t valuatorOffset;            // always 36 (network order)
    uint32_t buttonOffset;              // 36 + 4 * valuatorCount (network order)
    uint32_t valuators[kMaxValuators];  // fixed point 0.001 (network order)
    uint8_t buttons[4];                 // button n is bit (n-1) mod 8 of byte (n-1) div 8
    uint32_t buttonBytes;               // bytes in buttons: 4 (machine order)
    RecordClock clock;                  // the clock reading, machine order
};

static_assert(sizeof(ConData) == 184, "ConData is 184 bytes");
static_assert(offsetof(ConData, valuatorCount) == 20, "ConData layout");
static_assert(offsetof(ConData, valuators) == 36, "ConData layout");
static_assert(offsetof(ConData, buttons) == 164, "ConData layout");
static_assert(offsetof(ConData, buttonBytes) == 168, "ConData layout");
static_assert(offsetof(ConData, clock) == 172, "ConData layout");

// The value of valuatorOffset: where the valuators begin in the record.
constexpr uint32_t kValuatorOffset = offsetof(ConData, valuators);

// Equal counts, equal decoded valuators and equal button bytes (walking first's counts).
bool sameRecord(const ConData& first, const ConData& second);
// The record's number and layout: id, valuatorOffset, valuatorCount (kept when the given
// count exceeds 32), buttonOffset after the valuators in use, buttonCount (likewise kept).
void setControllerLayout(ConData& record, uint32_t id, uint32_t valuatorCount,
                         uint32_t buttonCount);
// Stores value as valuator n (1 to the record's valuatorCount, at most 32), fixed point
// 0.001; any other n changes nothing and gives false.
bool setValuator(ConData& record, uint32_t n, float value);
// Sets (value > 0) or clears button n (1 to 32) within buttonBytes and buttonCount.
bool setButton(ConData& record, uint32_t n, int32_t value);

// The controller record.
#include "frame/ConData.h"

#include <cstring>

#include "frame/FixedPoint.h"
#include "platform/ByteOrder.h"

namespace {
constexpr uint32_t kButtonBytes = sizeof(ConData::buttons);
}

ConData::ConData() {
    // Offsets and clock get their values when the record is filled; they start cleared so
    // that the record's bytes are defined from the start.
    std::memset(this, 0, sizeof *this);
    // Set after the clearing, which would wipe it; while it is 0, setButton refuses every button.
    buttonBytes = kButtonBytes;
}

bool sameRecord(const ConData& first, const ConData& second) {
    const uint32_t valuatorCount = platform::networkToHost32(first.valuatorCount);
    if (valuatorCount != platform::networkToHost32(second.valuatorCount)) return false;
    if (platform::networkToHost32(first.buttonCount) !=
        platform::networkToHost32(second.buttonCount)) {
        return false;
    }
    // Counts come from records the host can see; never walk past the arrays.
    const uint32_t valuators = valuatorCount < kMaxValuators ? valuatorCount : kMaxValuators;
    for (uint32_t k = 0; k < valuators; ++k) {
        // Decoding passes through float, so counts above 16777216 may differ and still match:
        // 16777217 decodes like 16777216.
        if (decodeValuator(first.valuators[k]) != decodeValuator(second.valuators[k])) {
            return false;
        }
    }
    // Whole bytes compare, so bits beyond buttonCount take part.
    const uint32_t bytes = first.buttonBytes < kButtonBytes ? first.buttonBytes : kButtonBytes;
    for (uint32_t i = 0; i < bytes; ++i) {
        // A byte beyond second's buttonBytes reads as 0, so a shorter second still matches where
        // first has no button set there.
        const uint8_t other = i < second.buttonBytes ? second.buttons[i] : 0;
        if (first.buttons[i] != other) return false;
    }
    return true;
}

// A new record has buttonCount 0, so setControllerLayout must run first or every button is
// refused.
bool setButton(ConData& record, uint32_t n, int32_t value) {
    if (n == 0 || n > kMaxButtons) return false;
    const uint32_t byte = (n - 1) / 8;
    if (byte >= record.buttonBytes) return false;
    if (platform::networkToHost32(record.buttonCount) < n) return false;
    // Button 10 gives byte 1 and mask 0x02; the other seven bits of the byte keep their state.
    const uint8_t bit = static_cast<uint8_t>(1u << ((n - 1) % 8));
    if (value > 0) {
        record.buttons[byte] = static_cast<uint8_t>(record.buttons[byte] | bit);
    } else {
        record.buttons[byte] = static_cast<uint8_t>(record.buttons[byte] & ~bit);
    }
    return true;
}

void setControllerLayout(ConData& record, uint32_t id, uint32_t valuatorCount,
                         uint32_t buttonCount) {
    record.id = platform::hostToNetwork32(id);
    record.valuatorOffset = platform::hostToNetwork32(kValuatorOffset);
    if (valuatorCount <= kMaxValuators) {
        record.valuatorCount = platform::hostToNetwork32(valuatorCount);
    }
    // Read back from the record, since a refused count leaves the old one in force: with 6 stored
    // and 40 given, buttonOffset stays 36 + 4 * 6 = 60.
    const uint32_t valuatorsInUse = platform::networkToHost32(record.valuatorCount);
    record.buttonOffset = platform::hostToNetwork32(kValuatorOffset + 4 * valuatorsInUse);
    if (buttonCount <= kMaxButtons) record.buttonCount = platform::hostToNetwork32(buttonCount);
}

bool setValuator(ConData& record, uint32_t n, float value) {
    const uint32_t count = platform::networkToHost32(record.valuatorCount);
    // setControllerLayout never stores a count above 32, but the field is public, so the array's
    // own bound is checked as well.
    if (n == 0 || n > count || n > kMaxValuators) return false;
    record.valuators[n - 1] = encodeValuator(value);
    return true;
}

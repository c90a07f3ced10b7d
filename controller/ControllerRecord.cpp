// The controller record of one station.
#include "controller/ControllerRecord.h"

namespace {

constexpr int16_t kAnalogMin = 0;
constexpr int16_t kAnalogMax = 255;
constexpr int16_t kAnalogCentre = 127;

}  // namespace

float normaliseAnalog(int16_t value) {
    if (value < kAnalogMin) value = kAnalogMin;
    if (value > kAnalogMax) value = kAnalogMax;
    const float centred = static_cast<float>(value - kAnalogCentre);
    return value > kAnalogCentre ? centred / 128.0f : centred / 127.0f;
}

void fillControllerRecord(const StationSample& sample, const CConCommonH& settings,
                          uint32_t station, const ControllerEntry& entry, uint32_t recordNumber,
                          ConData& record) {
    setControllerLayout(record, recordNumber, entry.valuatorCount, entry.buttonCount);
    for (uint32_t j = 0; j < entry.buttonCount && j < kMaxButtons; ++j) {
        // Buttons past the unit's eight are never pressed.
        const bool pressed = j < StationSample::kButtons && sample.pressed[j];
        setButton(record, entry.buttonOrder[j], pressed ? 1 : 0);
    }
    // Only the unit's analog values exist, whatever the row's count says.
    for (uint32_t k = 1; k <= entry.valuatorCount && k <= StationSample::kAnalogValues; ++k) {
        const float value = normaliseAnalog(sample.analog[k - 1]);
        setValuator(record, entry.valuatorOrder[k - 1], settings.scaleValuator(station, k, value));
    }
}

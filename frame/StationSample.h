// One station's sample as the tracking unit delivered it, decoded from the vendor's data
// block (driver/unitclient/StationDecoder.h) before any rule of the device is applied.
#pragma once

#include <cstdint>

struct StationSample {
    static constexpr uint32_t kButtons = 8;
    static constexpr uint32_t kAnalogValues = 2;

    bool newData = false;                // the unit delivered a new sample since the last fetch
    float anglesDegrees[3] = {};         // azimuth, elevation, roll in the unit's axes
    float positionMetres[3] = {};        // x, y, z in the unit's axes
    bool pressed[kButtons] = {};         // the unit's buttons 1 to 8
    int16_t analog[kAnalogValues] = {};  // as delivered; 0 to 255 expected, anything possible
};

// One station's sample as a pure function of the unit's sample counter.
#pragma once

#include <cstdint>
#include <string>

#include "sim/Scenario.h"

namespace isdsim {

// The pose, buttons and analog values of a station at sample n, before writeStationRecord
// puts them into the data block (which the driver decodes into its own StationSample).
struct SimulatedSample {
    float position[3];  // metres
    float angles[3];    // degrees: azimuth (within -180 to 180), elevation, roll
    int32_t buttons[isd::kButtonCount];
    int16_t analog[isd::kAnalogCount];
};

// Computes the sample of station number (1 to 8) at n >= 0 in the unit's room.
// headingOffset (degrees) is subtracted from the azimuth, as a heading reset leaves it.
SimulatedSample sampleAt(const StationScenario& station, const RoomScenario& room, int32_t number,
                         int64_t n, float headingOffset);

// Writes the sample into a station record of the data block (isd::kStationDataSize
// bytes), clearing the record first; newData becomes the new-data byte.
void writeStationRecord(const SimulatedSample& sample, bool newData, unsigned char* record);

// The stations of a data block (isd::kDataBlockSize bytes) whose new-data byte is set, as
// the journal writes them: "1,2", or "none".
std::string freshStations(const unsigned char* block);

}  // namespace isdsim

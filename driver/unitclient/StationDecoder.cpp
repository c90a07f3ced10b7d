// Decoding a station's record of the vendor's data block.
#include "driver/unitclient/StationDecoder.h"

#include "driver/unitclient/IsdApi.h"

// The loops below run to the sample's own counts, so a differing vendor count must stop the build
// rather than misread the record.
static_assert(StationSample::kButtons == isd::kButtonCount, "a sample holds every button");
static_assert(StationSample::kAnalogValues == isd::kAnalogCount, "a sample holds every value");

StationSample decodeStation(const uint8_t* dataBlock, uint32_t station) {
    // Stations count from 1: station 3 starts at 136 * 2 = 272.
    const uint8_t* record = dataBlock + isd::stationDataOffset(static_cast<int32_t>(station));
    StationSample sample;
    // Only the value 1 marks a new sample, whereas any non-zero word marks a pressed button.
    sample.newData = record[isd::kNewDataOffset] == 1;
    for (uint32_t axis = 0; axis < 3; ++axis) {
        sample.anglesDegrees[axis] = isd::readField<float>(record, isd::kAnglesOffset + 4 * axis);
        sample.positionMetres[axis] =
            isd::readField<float>(record, isd::kPositionOffset + 4 * axis);
    }
    for (uint32_t j = 0; j < StationSample::kButtons; ++j) {
        sample.pressed[j] = isd::readField<int32_t>(record, isd::kButtonsOffset + 4 * j) != 0;
    }
    for (uint32_t k = 0; k < StationSample::kAnalogValues; ++k) {
        // Values are not clamped here to the expected 0 to 255.
        sample.analog[k] = isd::readField<int16_t>(record, isd::kAnalogOffset + 2 * k);
    }
    return sample;
}

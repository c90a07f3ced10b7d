// Decoding one station of a hand-made data block: each field from its own bytes, and each
// station from its own record.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/unitclient/IsdApi.h"
#include "driver/unitclient/StationDecoder.h"

namespace {

TEST(StationDecoder, EveryFieldOfTheStationsOwnRecord) {
    alignas(4) uint8_t block[isd::kDataBlockSize];
    std::memset(block, 0x5A, sizeof block);  // the other stations' bytes, never read
    // Station 3 lies between other stations, so 0x5A filler sits on both sides of its record and a
    // decoder using a neighbour's offset picks up values that match none of the expectations.
    const uint32_t station = 3;
    uint8_t* record = block + isd::stationDataOffset(station);
    std::memset(record, 0, isd::kStationDataSize);
    record[isd::kNewDataOffset] = 1;
    // Six different values, with negative ones among them, so a swapped axis or angles mixed up
    // with positions fails. The comparison below is exact because decoding has to hand the floats
    // on without rounding or conversion.
    const float angles[3] = {10.5f, -20.25f, 179.0f};
    const float position[3] = {1.0f, -2.5f, 0.125f};
    for (int i = 0; i < 3; ++i) {
        isd::writeField<float>(record, isd::kAnglesOffset + 4 * i, angles[i]);
        isd::writeField<float>(record, isd::kPositionOffset + 4 * i, position[i]);
    }
    // A button counts as pressed for any nonzero word: -7 and 2 must decode to true just as 1
    // does.
    const int32_t buttons[8] = {1, 0, -7, 0, 0, 0, 0, 2};
    for (int j = 0; j < 8; ++j) {
        isd::writeField<int32_t>(record, isd::kButtonsOffset + 4 * j, buttons[j]);
    }
    // Both values lie outside 0 to 255 and must come back unchanged, so the decoder reads signed
    // 16-bit words and leaves any clamping to its callers.
    isd::writeField<int16_t>(record, isd::kAnalogOffset, -5);
    isd::writeField<int16_t>(record, isd::kAnalogOffset + 2, 300);

    const StationSample sample = decodeStation(block, station);
    EXPECT_TRUE(sample.newData);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sample.anglesDegrees[i], angles[i]) << i;
        EXPECT_EQ(sample.positionMetres[i], position[i]) << i;
    }
    for (int j = 0; j < 8; ++j) EXPECT_EQ(sample.pressed[j], buttons[j] != 0) << j;
    EXPECT_EQ(sample.analog[0], -5);
    EXPECT_EQ(sample.analog[1], 300);

    // Only the flag changes; the rest of the record stays filled in, so newData has to follow this
    // byte alone.
    record[isd::kNewDataOffset] = 0;
    EXPECT_FALSE(decodeStation(block, station).newData);
    EXPECT_FALSE(decodeStation(block, 1).newData) << "station 1's byte 1 is 0x5A, not 1";
}

}  // namespace

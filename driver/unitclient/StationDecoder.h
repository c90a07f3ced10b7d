// The one reader of the vendor's data block: one station's record of the block that
// ISD_GetData fills, decoded into a StationSample.
#pragma once

#include <cstdint>

#include "frame/StationSample.h"

// Station 1 to 8 of a data block of isd::kDataBlockSize bytes.
StationSample decodeStation(const uint8_t* dataBlock, uint32_t station);

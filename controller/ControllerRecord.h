// The controller record of one station: the unit's buttons and analog values through the
// orders and scales of the station's row of the controller settings.
#pragma once

#include <cstdint>

#include "controller/CConCommonH.h"
#include "frame/ConData.h"
#include "frame/StationSample.h"

// The unit's 0 to 255 on -1 ... 1 with 127 as the centre; values outside are clamped first.
float normaliseAnalog(int16_t value);

// Fills record for real controller `station` (its row entry): number and layout, then
// setButton for each of the row's buttons by its order, then each of the row's valuators
// normalised, scaled and stored by its order. The record is not cleared first: what no
// order writes keeps its last value, as does a count beyond a record's 32.
void fillControllerRecord(const StationSample& sample, const CConCommonH& settings,
                          uint32_t station, const ControllerEntry& entry, uint32_t recordNumber,
                          ConData& record);

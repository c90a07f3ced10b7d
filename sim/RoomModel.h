// The room a scenario's unit measures: where a scripted survey's station stands, how a
// position in the room becomes the unit's raw position, and the distortion and noise the
// unit adds. Every result is a function of the scenario, the station and the sample number.
#pragma once

#include <cstdint>

#include "sim/Scenario.h"

namespace isdsim {

// Where the survey's station is at sample n, in the room (host's frame, feet): at point k
// during its dwell, on a smooth path to point k + 1 during the travel after it, and at the
// last point from its dwell on. Needs at least one point.
void surveyRoomPosition(const SurveyScript& survey, int64_t n, double feet[3]);

// Whether the survey's station holds its button 1 down at sample n: early in each dwell.
bool surveyButtonPressed(const SurveyScript& survey, int64_t n);

// The raw position (metres, the unit's own axes) the unit would report, without distortion
// or noise, for a position in the room.
void roomToUnitMetres(const RoomScenario& room, const double roomFeet[3], double metres[3]);

// Adds the static distortion to a raw position (metres, the unit's own axes): zero at the
// transmitter, growing with the square of the distance from it, its direction turning
// smoothly with the position; at most distortionFeet at distortionReach.
void distort(const RoomScenario& room, double metres[3]);

// Adds the noise of station (1 to 8) at sample n to a raw position: normal, independent
// per axis, its standard deviation noiseFeet, drawn from the seed, the station, the sample
// and the axis alone.
void addNoise(const RoomScenario& room, int32_t station, int64_t n, double metres[3]);

}  // namespace isdsim

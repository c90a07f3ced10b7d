// The host pose of one station: the unit's sample in feet and the host's axes, through the
// calibration library, the fixed position and the frames of the tracker settings.
#pragma once

#include "frame/StationSample.h"
#include "tracker/CTraCommonH.h"
#include "tracker/TrackerEntry.h"
#include "tracker/TrackerPose.h"

// Metres to feet: a single-precision factor (0x4051F948), applied in double precision.
constexpr float kFeetPerMetre = 3.28084f;

// The pose of sample in feet: the unit's axes, or the CAVE axes when the settings ask for
// them (x = P1, y = -P2, z = -P0, azimuth and roll negated).
TrackerPose unitPoseInFeet(const StationSample& sample, bool caveCoordinates);

// Writes the station's host pose into pose: unitPoseInFeet, then the settings' calibration
// library (when there is one), then the fixed position (feet, host axes; null: none), then
// the transmitter and sensor frames of entry when any of them is set. False, with pose
// unfinished, when the calibration library fails.
bool stationHostPose(const StationSample& sample, const CTraCommonH& settings,
                     const TrackerEntry& entry, const float* fixedPositionFeet, TrackerPose& pose);

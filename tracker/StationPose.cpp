// The host pose of one station.
#include "tracker/StationPose.h"

#include "tracker/PoseTransform.h"

namespace {

float toFeet(float metres) {
    return static_cast<float>(static_cast<double>(kFeetPerMetre) * static_cast<double>(metres));
}

}  // namespace

TrackerPose unitPoseInFeet(const StationSample& sample, bool caveCoordinates) {
    const float* p = sample.positionMetres;
    const float* a = sample.anglesDegrees;
    // A sample at (1, 2, 3) m gives about x = 6.562, y = -9.843, z = -3.281 ft here; outside the
    // CAVE axes the order and signs stay as sampled.
    if (caveCoordinates) {
        return {toFeet(p[1]), -toFeet(p[2]), -toFeet(p[0]), -a[0], a[1], -a[2]};
    }
    return {toFeet(p[0]), toFeet(p[1]), toFeet(p[2]), a[0], a[1], a[2]};
}

bool stationHostPose(const StationSample& sample, const CTraCommonH& settings,
                     const TrackerEntry& entry, const float* fixedPositionFeet, TrackerPose& pose) {
    pose = unitPoseInFeet(sample, settings.caveCoordinates);
    if (settings.calib != nullptr && !settings.calib->evaluate(&pose)) return false;
    // This comes after the calibration, so the fixed position replaces even a calibrated one,
    // while the angles are kept.
    if (fixedPositionFeet != nullptr) {
        pose.x = fixedPositionFeet[0];
        pose.y = fixedPositionFeet[1];
        pose.z = fixedPositionFeet[2];
    }
    // The frames run last and so move a fixed position too. One flag is enough to pass everything,
    // because entry's transform is the identity and its translation zero until an option sets
    // them.
    if (settings.transmitterOffsetSet || settings.transmitterRotationSet || entry.sensorOffsetSet ||
        entry.sensorRotationSet || entry.sensorTranslationSet) {
        transformPose(pose, &settings.transmitterTransform, &entry.sensorTransform,
                      entry.sensorTranslation);
    }
    return true;
}

// The device's own road for a survey's output, in the tests: its tracker settings after
// option lines (parsed by its tracker option parser, CAVE axes on as the driver has them,
// the calibration library started as the driver starts it at the end of its init), and the
// unit's sample of a pose in the unit's frame.
#pragma once

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <iostream>
#include <string>
#include <vector>

#include "frame/CMessageH.h"
#include "frame/StationSample.h"
#include "tests/support/ConfigTable.h"
#include "tests/support/TestHost.h"
#include "tracker/CTraCommonH.h"
#include "tracker/StationPose.h"

namespace surveytest {

// The unit's sample whose pose in the unit's frame (feet, after the CAVE axes) is p with
// the angles (azimuth, elevation, roll, degrees): the CAVE exchange undone.
inline StationSample sampleFor(const Eigen::Vector3d& p, const Eigen::Vector3d& angles) {
    StationSample sample;
    sample.positionMetres[0] = static_cast<float>(-p.z() / kFeetPerMetre);
    sample.positionMetres[1] = static_cast<float>(p.x() / kFeetPerMetre);
    sample.positionMetres[2] = static_cast<float>(-p.y() / kFeetPerMetre);
    sample.anglesDegrees[0] = static_cast<float>(-angles[0]);
    sample.anglesDegrees[1] = static_cast<float>(angles[1]);
    sample.anglesDegrees[2] = static_cast<float>(-angles[2]);
    return sample;
}

inline Eigen::Vector3d positionOf(const TrackerPose& pose) { return {pose.x, pose.y, pose.z}; }

class DeviceSettings {
public:
    explicit DeviceSettings(const std::vector<std::string>& lines) : settings(&printer) {
        settings.allocateTrackers(8);
        settings.setTracker(1, 1, nullptr, nullptr, nullptr);
        settings.caveCoordinates = true;
        for (const std::string& line : lines) config.add(line);
        parsed = settings.updateLookUpTable(config.get());
        if (settings.calib != nullptr) {
            testing::internal::CaptureStdout();
            calibrationStarted =
                settings.calib->init(settings.calibArgs, int32_t(settings.calibArgCount));
            std::cout.flush();
            calibrationOutput = testing::internal::GetCapturedStdout();
        }
    }

    // The host pose the device delivers for sample (station 1).
    TrackerPose hostPose(const StationSample& sample) const {
        TrackerPose pose{};
        EXPECT_TRUE(stationHostPose(sample, settings, *settings.tracker(1), nullptr, pose));
        return pose;
    }

    CMessageH printer = testhost::quietPrinter("VADizav");
    testhost::ConfigTable config;
    CTraCommonH settings;
    bool parsed = false;
    bool calibrationStarted = false;  // a calibration line's library took calib_init
    std::string calibrationOutput;    // what calib_init printed
};

}  // namespace surveytest

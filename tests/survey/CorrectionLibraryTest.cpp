// The correction calibration library, loaded by the device's calibration adapter from the
// configuration's calibration line: with the alignment's transmitter lines the device must
// deliver what the survey's fit predicts; a bad file is one ERROR line and no correction.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "SurveyRoom.h"
#include "survey/CorrectionFile.h"
#include "survey/CorrectionFit.h"
#include "survey/TransmitterLines.h"
#include "tests/support/ConfigTable.h"
#include "tests/support/TestHost.h"
#include "tracker/CTraCommonH.h"
#include "tracker/PoseTransform.h"
#include "tracker/StationPose.h"

#ifndef CALIB_CORRECTION_PATH
#error "The build defines CALIB_CORRECTION_PATH, the built correction library."
#endif

namespace {

using Eigen::Vector3d;
using surveytest::Points;
using surveytest::SurveyRoom;

// The sample of the unit whose pose in the unit's frame (feet, CAVE axes) is p.
StationSample sampleAt(const Vector3d& p, float azim, float elev, float roll) {
    StationSample sample;
    sample.positionMetres[0] = static_cast<float>(-p.z() / kFeetPerMetre);
    sample.positionMetres[1] = static_cast<float>(p.x() / kFeetPerMetre);
    sample.positionMetres[2] = static_cast<float>(-p.y() / kFeetPerMetre);
    sample.anglesDegrees[0] = -azim;
    sample.anglesDegrees[1] = elev;
    sample.anglesDegrees[2] = -roll;
    return sample;
}

// The device's tracker settings after the lines, with the calibration library started as
// the driver starts it at the end of its init; init's output in initOutput.
class Device {
public:
    explicit Device(const std::vector<std::string>& lines) : settings(&printer) {
        settings.allocateTrackers(8);
        settings.setTracker(1, 1, nullptr, nullptr, nullptr);
        settings.caveCoordinates = true;
        for (const std::string& line : lines) config.add(line);
        parsed = settings.updateLookUpTable(config.get());
        testing::internal::CaptureStdout();
        started = settings.calib != nullptr &&
                  settings.calib->init(settings.calibArgs, int32_t(settings.calibArgCount));
        std::cout.flush();
        initOutput = testing::internal::GetCapturedStdout();
    }

    TrackerPose hostPose(const StationSample& sample) const {
        TrackerPose pose{};
        EXPECT_TRUE(stationHostPose(sample, settings, *settings.tracker(1), nullptr, pose));
        return pose;
    }

    CMessageH printer = testhost::quietPrinter("VADizav");
    testhost::ConfigTable config;
    CTraCommonH settings;
    bool parsed = false;
    bool started = false;
    std::string initOutput;
};

std::string calibrationLine(const std::string& file) {
    return std::string("calibration ") + CALIB_CORRECTION_PATH + " " + file;
}

TEST(CorrectionLibrary, TheDeviceDeliversTheSurveysFitOfEveryKind) {
    const SurveyRoom room;
    const Points host = SurveyRoom::grid(3);
    const Points measured = room.measureAll(host, 100);
    Points testHost;
    for (const Vector3d& p : SurveyRoom::grid(4)) testHost.push_back(0.9 * p + Vector3d(0, 0.4, 0));

    survey::CorrectionOptions grid;
    grid.kind = survey::CorrectionKind::Grid;
    grid.gridNodes = 8;
    survey::CorrectionOptions polynomial;
    for (const survey::CorrectionOptions& options : {polynomial, grid}) {
        SCOPED_TRACE(survey::describe(options));
        const survey::AlignedCorrection fit =
            survey::fitAlignedCorrection(measured, host, {}, options);
        ASSERT_TRUE(fit.good());
        const std::string file = testing::TempDir() + "survey-library-test.correction";
        std::string problem;
        ASSERT_TRUE(survey::writeCorrectionFile(file, fit.correction.field, {}, &problem))
            << problem;
        const survey::TransmitterLines lines = survey::transmitterLines(fit.alignment);
        const Device device({lines.offsetLine, lines.rotationLine, calibrationLine(file)});
        ASSERT_TRUE(device.parsed);
        ASSERT_TRUE(device.started);
        EXPECT_EQ(device.initOutput.rfind("calib_correction: INFO: " + file + ": ", 0), 0u)
            << device.initOutput;

        for (size_t i = 0; i < testHost.size(); ++i) {
            const Vector3d seen = room.measure(testHost[i], int(i));
            const StationSample sample = sampleAt(seen, 30, -10, 5);
            const TrackerPose unitPose = unitPoseInFeet(sample, true);
            const Vector3d unitFeet(unitPose.x, unitPose.y, unitPose.z);
            const TrackerPose delivered = device.hostPose(sample);
            const Vector3d deliveredFeet(delivered.x, delivered.y, delivered.z);
            // What the fit predicts, to the device's single precision.
            EXPECT_LT((deliveredFeet - fit.toHost(unitFeet)).norm(), 2e-5) << "point " << i;
            // The angles are the frame's only: the same as without the library.
            TrackerPose aligned = unitPose;
            transformPose(aligned, &device.settings.transmitterTransform,
                          &device.settings.tracker(1)->sensorTransform, nullptr);
            EXPECT_NEAR(delivered.azim, aligned.azim, 1e-4f);
            EXPECT_NEAR(delivered.elev, aligned.elev, 1e-4f);
            EXPECT_NEAR(delivered.roll, aligned.roll, 1e-4f);
        }
        EXPECT_TRUE(device.settings.calib->exit());
        std::remove(file.c_str());
    }
}

TEST(CorrectionLibrary, ABadFileIsOneErrorLineAndNoCorrection) {
    const std::string broken = testing::TempDir() + "survey-library-broken.correction";
    std::ofstream(broken) << "vadizav-correction 1\nkind polynomial\norder 7\n";
    const std::string missing = testing::TempDir() + "survey-library-missing.correction";
    struct BadCase {
        std::string calibrationLine;
        std::string output;
    };
    const BadCase cases[] = {
        {calibrationLine(broken),
         "calib_correction: ERROR: " + broken +
             " line 3: a polynomial's order is 2, 3 or 4. No correction is applied.\n"},
        {calibrationLine(missing), "calib_correction: ERROR: " + missing +
                                       ": cannot be opened for reading. No correction is "
                                       "applied.\n"},
        {std::string("calibration ") + CALIB_CORRECTION_PATH,
         "calib_correction: ERROR: expected one argument, the correction file (calibration "
         "calib_correction room.correction), found 0. No correction is applied.\n"},
        {calibrationLine(broken) + " extra",
         "calib_correction: ERROR: expected one argument, the correction file (calibration "
         "calib_correction room.correction), found 2. No correction is applied.\n"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.calibrationLine);
        const Device device({c.calibrationLine});
        ASSERT_TRUE(device.parsed);
        EXPECT_TRUE(device.started);
        EXPECT_EQ(device.initOutput, c.output);
        const StationSample sample = sampleAt(Vector3d(1, 2, 3), 10, 20, 30);
        const TrackerPose raw = unitPoseInFeet(sample, true);
        const TrackerPose delivered = device.hostPose(sample);
        EXPECT_EQ(delivered.x, raw.x);
        EXPECT_EQ(delivered.y, raw.y);
        EXPECT_EQ(delivered.z, raw.z);
        EXPECT_EQ(delivered.azim, raw.azim);
    }
    std::remove(broken.c_str());
}

}  // namespace

// The correction calibration library, loaded by the device's calibration adapter from the
// configuration's calibration line: with the alignment's transmitter lines the device must
// deliver what the survey's fit predicts; a bad file is one ERROR line and no correction.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "DeviceSettings.h"
#include "SurveyRoom.h"
#include "survey/CorrectionFile.h"
#include "survey/CorrectionFit.h"
#include "survey/TransmitterLines.h"
#include "tests/support/AllocationCounter.h"
#include "tracker/PoseTransform.h"
#include "tracker/StationPose.h"

#ifndef CALIB_CORRECTION_PATH
#error "The build defines CALIB_CORRECTION_PATH, the built correction library."
#endif

namespace {

using Eigen::Vector3d;
using surveytest::Points;
using surveytest::SurveyRoom;
using Device = surveytest::DeviceSettings;
using surveytest::sampleFor;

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
    survey::CorrectionOptions withAlignment;
    withAlignment.withAlignment = true;
    for (const survey::CorrectionOptions& options : {polynomial, withAlignment, grid}) {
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
        ASSERT_TRUE(device.calibrationStarted);
        EXPECT_EQ(device.calibrationOutput.rfind("calib_correction: INFO: " + file + ": ", 0), 0u)
            << device.calibrationOutput;

        for (size_t i = 0; i < testHost.size(); ++i) {
            const Vector3d seen = room.measure(testHost[i], int(i));
            const StationSample sample = sampleFor(seen, Vector3d(30, -10, 5));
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

TEST(CorrectionLibrary, CorrectingAPoseAllocatesNothing) {
    // The library runs in the device's cycle, which allocates nothing after its first. The
    // test's counting operator new sees the library's allocations where the system resolves
    // the library's operator new to the program's (Linux); on Windows the library keeps its
    // own, and the count covers the adapter's road.
    const SurveyRoom room;
    const Points host = SurveyRoom::grid(3);
    const Points measured = room.measureAll(host, 100);
    for (const survey::CorrectionOptions& options : survey::correctionCandidates()) {
        SCOPED_TRACE(survey::describe(options));
        const survey::AlignedCorrection fit =
            survey::fitAlignedCorrection(measured, host, {}, options);
        if (!fit.good()) continue;  // the orders a 27-point survey cannot carry
        const std::string file = testing::TempDir() + "survey-library-allocation.correction";
        std::string problem;
        ASSERT_TRUE(survey::writeCorrectionFile(file, fit.correction.field, {}, &problem));
        const Device device({calibrationLine(file)});
        ASSERT_TRUE(device.calibrationStarted);
        // The adapter looks calib_evaluate up at its first call, as the device's first
        // cycle does; the library's own work is what follows.
        TrackerPose pose = {0, 4, 1, 10, 20, 30};
        device.settings.calib->evaluate(&pose);
        testhost::startCountingAllocations();
        for (int i = 0; i < 50; ++i) {
            pose = {-6.0f + 0.25f * float(i), 4, 1, 10, 20, 30};
            device.settings.calib->evaluate(&pose);
        }
        EXPECT_EQ(testhost::stopCountingAllocations(), 0u);
        EXPECT_NE(pose.x, -6.0f + 0.25f * 49);  // corrected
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
        EXPECT_TRUE(device.calibrationStarted);
        EXPECT_EQ(device.calibrationOutput, c.output);
        const StationSample sample = sampleFor(Vector3d(1, 2, 3), Vector3d(10, 20, 30));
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

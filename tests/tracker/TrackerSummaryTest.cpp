// The tracker settings summary, compared as whole output.
#include <gtest/gtest.h>

#include <string>

#include "TrackerTestSupport.h"
#include "tracker/CTraCommonH.h"
#include "tracker/PoseTransform.h"

namespace {

// Eight rows, with trackers 1 and 2 output as themselves, are the starting point for each test.
// The tests change a few settings and compare the complete text, so an extra line, a lost space or
// a changed order of sections fails.
class TrackerSummary : public testing::Test {
protected:
    void SetUp() override {
        // A summary can leave the stream in fixed notation. Resetting before and after each test
        // keeps the expected numbers independent of the order in which tests run.
        resetNumberFormat();
        settings.allocateTrackers(8);
        // The other six rows keep output 0 and so stay out of the order line.
        settings.setTracker(1, 1, nullptr, nullptr, nullptr);
        settings.setTracker(2, 2, nullptr, nullptr, nullptr);
        settings.caveCoordinates = true;
    }
    void TearDown() override { resetNumberFormat(); }

    std::string summary(bool printCave = true) {
        bool result = false;
        std::string output = captureOutput([&] { result = settings.printInfo(printCave); });
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns a string.
        EXPECT_TRUE(result);
        return output;
    }

    CMessageH printer = quietPrinter();
    CTraCommonH settings{&printer};
};

const std::string kOrderHeader =
    "VADizav: INFO: TRACKER ORDER         : <Real tra> -> <Output tra>\n";

TEST_F(TrackerSummary, FreshSettingsShowCaveAndOrderOnly) {
    EXPECT_EQ(summary(), "VADizav: INFO: CAVE COORDINATES      : Used\n" + kOrderHeader +
                             "VADizav: INFO:                       : 1->1 2->2\n");
}

TEST_F(TrackerSummary, OrderAddsTheOutputBaseAndTheCaveLineIsOptional) {
    // The base is added to each output number when printing: 1 + 3 gives 4 and 2 + 3 gives 5.
    settings.outputBase = 3;
    settings.caveCoordinates = false;
    EXPECT_EQ(summary(), "VADizav: INFO: CAVE COORDINATES      : Unused\n" + kOrderHeader +
                             "VADizav: INFO:                       : 1->4 2->5\n");
    // Output 0 means not output, so these trackers disappear instead of showing as 0 + 3. The
    // title and the empty order line are still printed.
    settings.setTracker(1, 0, nullptr, nullptr, nullptr);
    settings.setTracker(2, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(summary(false), kOrderHeader + "VADizav: INFO:                       :\n");
}

TEST_F(TrackerSummary, TransmitterRotationShowsRotationAndTransform) {
    // A quarter turn about z puts 1 at [0][1] and -1 at [1][0], so a row vector (1, 0, 0) times
    // this matrix becomes (0, 1, 0).
    settings.setTransmitterRotation(makeAxisAngleMatrix(0, 0, 1, 90));
    // One text serves both sections: only the 3x3 part is printed, and that part of the transform
    // is the rotation. The first row continues the title line, and the block ends with an empty
    // line that has no prefix.
    const std::string rows =
        " [0][0]: 0.000 [0][1]: 1.000 [0][2]: 0.000\n"
        "VADizav: INFO:                       : [1][0]:-1.000 [1][1]: 0.000 [1][2]: 0.000\n"
        "VADizav: INFO:                       : [2][0]: 0.000 [2][1]: 0.000 [2][2]: 1.000\n"
        "\n";
    EXPECT_EQ(summary(false), "VADizav: INFO: TRANSMITTER ROTATION  :" + rows +
                                  "VADizav: INFO: TRANSMITTER TRANSFORM :" + rows + kOrderHeader +
                                  "VADizav: INFO:                       : 1->1 2->2\n");
}

TEST_F(TrackerSummary, TinyNegativeElementPrintsAsMinusZero) {
    // cos(270 degrees) with the device's constant is about -5e-7.
    settings.setTransmitterRotation(makeAxisAngleMatrix(0, 0, 1, 270));
    // The test depends on this sign. About -5e-7 rounds to zero at three decimals but keeps its
    // minus; a zero or positive element would print with a blank there.
    ASSERT_LT(settings.transmitterRotation.at(0, 0), 0.0f);
    const std::string rows =
        " [0][0]:-0.000 [0][1]:-1.000 [0][2]: 0.000\n"
        "VADizav: INFO:                       : [1][0]: 1.000 [1][1]:-0.000 [1][2]: 0.000\n"
        "VADizav: INFO:                       : [2][0]: 0.000 [2][1]: 0.000 [2][2]: 1.000\n"
        "\n";
    EXPECT_EQ(summary(false), "VADizav: INFO: TRANSMITTER ROTATION  :" + rows +
                                  "VADizav: INFO: TRANSMITTER TRANSFORM :" + rows + kOrderHeader +
                                  "VADizav: INFO:                       : 1->1 2->2\n");
}

TEST_F(TrackerSummary, OffsetValuesTakeTheFixedFormatOfEarlierMatrices) {
    settings.setTransmitterOffset(makeOffsetMatrix(1.5f, 2, -3));
    const Matrix4 sensorOffset = makeOffsetMatrix(0.25f, 0, -1);
    // The output number 2 has to be given again, since the call sets the whole row and a 0 would
    // take tracker 2 out of the summary.
    settings.setTracker(2, 2, &sensorOffset, nullptr, nullptr);
    // The transmitter offset is part of the transform, but it sits in row 3, which is not printed,
    // so an identity block is all that shows.
    const std::string identity =
        " [0][0]: 1.000 [0][1]: 0.000 [0][2]: 0.000\n"
        "VADizav: INFO:                       : [1][0]: 0.000 [1][1]: 1.000 [1][2]: 0.000\n"
        "VADizav: INFO:                       : [2][0]: 0.000 [2][1]: 0.000 [2][2]: 1.000\n"
        "\n";
    // Sensor matrices repeat the tracker number on each row, unlike the transmitter ones.
    const std::string sensorIdentity =
        " 2 [0][0]: 1.000 [0][1]: 0.000 [0][2]: 0.000\n"
        "VADizav: INFO:                       : 2 [1][0]: 0.000 [1][1]: 1.000 [1][2]: 0.000\n"
        "VADizav: INFO:                       : 2 [2][0]: 0.000 [2][1]: 0.000 [2][2]: 1.000\n"
        "\n";
    // This part is the same in both summaries. The sensor offset comes after a matrix, which has
    // already switched the stream to fixed notation, so 0.25 reads 0.250 even the first time.
    const std::string rest = "VADizav: INFO: TRANSMITTER TRANSFORM :" + identity + kOrderHeader +
                             "VADizav: INFO:                       : 1->1 2->2\n" +
                             "VADizav: INFO: SENSOR OFFSET         : 2 X:0.250 Y:0.000 Z:-1.000\n" +
                             "VADizav: INFO: SENSOR TRANSFORM      :" + sensorIdentity;

    // The first summary starts in the stream's default format: no rotation lines, and the
    // transmitter offset written before any matrix element.
    EXPECT_EQ(summary(false), "VADizav: INFO: TRANSMITTER OFFSET    : X:1.5 Y:2 Z:-3\n" + rest);
    // The fixed notation stays in force, so the next summary shows it from the start.
    EXPECT_EQ(summary(false),
              "VADizav: INFO: TRANSMITTER OFFSET    : X:1.500 Y:2.000 Z:-3.000\n" + rest);
}

TEST_F(TrackerSummary, SensorFramesOnlyForOutputTrackers) {
    const Matrix4 offset = makeOffsetMatrix(1, 2, 3);
    const Matrix4 rotation = makeAxisAngleMatrix(1, 0, 0, 90);
    const float translation[3] = {7, 8, 9};
    // Tracker 1 has a rotation but no offset, so its rotation and transform sections show the same
    // 3x3 block.
    settings.setTracker(1, 1, nullptr, &rotation, translation);
    settings.setTracker(3, 0, &offset, &rotation, nullptr);    // not output: never shown
    settings.setTracker(2, 2, nullptr, nullptr, translation);  // translations are not shown

    const std::string rows =
        " 1 [0][0]: 1.000 [0][1]: 0.000 [0][2]: 0.000\n"
        "VADizav: INFO:                       : 1 [1][0]: 0.000 [1][1]: 0.000 [1][2]: 1.000\n"
        "VADizav: INFO:                       : 1 [2][0]: 0.000 [2][1]:-1.000 [2][2]: 0.000\n"
        "\n";
    EXPECT_EQ(summary(), "VADizav: INFO: CAVE COORDINATES      : Used\n" + kOrderHeader +
                             "VADizav: INFO:                       : 1->1 2->2\n" +
                             "VADizav: INFO: SENSOR ROTATION       :" + rows +
                             "VADizav: INFO: SENSOR TRANSFORM      :" + rows);
}

TEST_F(TrackerSummary, CalibrationLibraryWithItsArguments) {
    ConfigTable table;
    table.add(1, {"calibration", "no_such_summary_lib", "first", "2nd"});
    // Capturing keeps whatever the update prints out of the test log. A failed ASSERT in here
    // leaves only the lambda, and the test would go on to the comparison.
    captureOutput([&] { ASSERT_TRUE(settings.updateLookUpTable(table.get())); });
    // The word after the keyword is the library name, and the words after that are numbered from
    // 0. The order line still shows both trackers, although the table has only a calibration
    // entry.
    EXPECT_EQ(summary(false),
              kOrderHeader + "VADizav: INFO:                       : 1->1 2->2\n" +
                  "VADizav: INFO: CALIBRATION LIBRARY   : name:no_such_summary_lib\n" +
                  "VADizav: INFO:                       : arg[0]:first\n" +
                  "VADizav: INFO:                       : arg[1]:2nd\n");
}

}  // namespace

// The settings model: matrix builders, the look-up table and the object's defaults.
#include <gtest/gtest.h>

#include "TrackerTestSupport.h"
#include "tracker/CTraCommonH.h"

namespace {

// Sixteen different non-zero values, stored row by row, so an element that a builder leaves
// unwritten or takes from the wrong place shows up in the comparison. Element [r][c] is number 4 *
// r + c: row 3 holds 13 to 16.
const Matrix4 kNumbered = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};

TEST(MatrixBuilders, FillWholeMatricesAndRefuseNull) {
    Matrix4 m = kNumbered;
    EXPECT_TRUE(setZero(&m));
    expectMatrixNear(m, kZeroMatrix, 0.0f);
    // Refilled because m is all zeros by now; a setIdentity that wrote only the diagonal would
    // otherwise pass.
    m = kNumbered;
    EXPECT_TRUE(setIdentity(&m));
    expectMatrixNear(m, kIdentityMatrix, 0.0f);
    EXPECT_FALSE(setZero(nullptr));
    EXPECT_FALSE(setIdentity(nullptr));
}

TEST(MatrixBuilders, OffsetAndRotationKindsKeepTheirZeros) {
    // The three offsets land in column 3, at [0][3], [1][3] and [2][3], and [3][3] stays 0.
    // Neither kind is a complete transform by itself; makeTransform supplies the 1.
    expectMatrixNear(makeOffsetMatrix(1.5f, -2, 3),
                     {{0, 0, 0, 1.5f, 0, 0, 0, -2, 0, 0, 0, 3, 0, 0, 0, 0}}, 0.0f);
    const float values[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The nine values fill the upper left 3x3 block row by row, so the fourth one goes to [1][0]
    // and not to [0][3].
    expectMatrixNear(makeRotationMatrix(values), {{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 0}},
                     0.0f);
}

TEST(MatrixBuilders, TransformCopiesRotationRowsAndMovesOffsetIntoRowThree) {
    // Column 3 of the rotation rows is copied as it is; row 3 comes from the offset's
    // column 3 and [3][3] is always 1.
    const Matrix4 transform = makeTransform(kNumbered, makeOffsetMatrix(-1, -2, -3));
    // The 4, 8 and 12 of column 3 survive, while 13 to 16 give way to the offset: -1 moves from
    // [0][3] to [3][0].
    expectMatrixNear(transform, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -1, -2, -3, 1}}, 0.0f);
}

class TrackerTable : public testing::Test {
protected:
    // Must stay declared before settings, whose initialiser takes its address; members are built
    // in this order and destroyed in reverse.
    CMessageH printer = quietPrinter();
    CTraCommonH settings{&printer};
};

TEST_F(TrackerTable, FreshObjectHasDefaultsAndNoTable) {
    EXPECT_EQ(settings.trackers, nullptr);
    EXPECT_EQ(settings.trackerCount, 0u);
    // Without a table even row 1 is refused, so allocateTrackers has to come first.
    EXPECT_FALSE(settings.setTracker(1, 1, nullptr, nullptr, nullptr));
    EXPECT_TRUE(settings.inputConnector);
    EXPECT_FALSE(settings.caveCoordinates);
    EXPECT_FALSE(settings.transmitterOffsetSet);
    EXPECT_FALSE(settings.transmitterRotationSet);
    expectMatrixNear(settings.transmitterOffset, kZeroMatrix, 0.0f);
    // The rotation starts as the identity but the offset as all zeros. Together they give the
    // identity transform expected below, because the 1 at [3][3] does not come from the offset.
    expectMatrixNear(settings.transmitterRotation, kIdentityMatrix, 0.0f);
    expectMatrixNear(settings.transmitterTransform, kIdentityMatrix, 0.0f);
    EXPECT_EQ(settings.calib, nullptr);
    EXPECT_EQ(settings.calibArgCount, 0u);
    EXPECT_EQ(settings.outputBase, 0u);
    EXPECT_EQ(settings.outputTrackerCount, 0u);
}

TEST_F(TrackerTable, AllocateRefusesZeroAndOtherwiseDiscardsEarlierRows) {
    ASSERT_TRUE(settings.allocateTrackers(8));
    const Matrix4 offset = makeOffsetMatrix(1, 2, 3);
    ASSERT_TRUE(settings.setTracker(3, 5, &offset, nullptr, nullptr));

    // A count of zero is refused before anything is given up: the eight rows and the contents of
    // row 3 are still there.
    EXPECT_FALSE(settings.allocateTrackers(0));
    EXPECT_EQ(settings.trackerCount, 8u);
    EXPECT_EQ(settings.tracker(3)->outputId, 5u);
    EXPECT_TRUE(settings.tracker(3)->sensorOffsetSet);

    ASSERT_TRUE(settings.allocateTrackers(4));
    EXPECT_EQ(settings.trackerCount, 4u);
    // Rows are numbered from 1. Row 3 is the telling one, since it held output 5 and an offset
    // before the new allocation.
    for (uint32_t i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        const TrackerEntry& row = *settings.tracker(i);
        EXPECT_EQ(row.outputId, 0u);
        EXPECT_FALSE(row.sensorOffsetSet || row.sensorRotationSet || row.sensorTranslationSet);
        expectMatrixNear(row.sensorOffset, kZeroMatrix, 0.0f);
        expectMatrixNear(row.sensorTransform, kIdentityMatrix, 0.0f);
    }
    // Row 5 existed in the table of eight, so a null here shows that the limit follows the new
    // count.
    EXPECT_EQ(settings.tracker(5), nullptr);
}

TEST_F(TrackerTable, SetTrackerRefusesRowsOutsideTheTable) {
    ASSERT_TRUE(settings.allocateTrackers(8));
    EXPECT_FALSE(settings.setTracker(0, 1, nullptr, nullptr, nullptr));
    EXPECT_FALSE(settings.setTracker(9, 1, nullptr, nullptr, nullptr));
    // The last valid row equals the count; 0 and 9 are the nearest numbers outside on either side.
    EXPECT_TRUE(settings.setTracker(8, 1, nullptr, nullptr, nullptr));
    EXPECT_EQ(settings.tracker(8)->outputId, 1u);
}

TEST_F(TrackerTable, SetTrackerStoresGivenSettingsAndResetsTheOthers) {
    ASSERT_TRUE(settings.allocateTrackers(8));
    const Matrix4 offset = makeOffsetMatrix(1, 2, 3);
    const float values[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};  // [3][3] is 0
    const Matrix4 rotation = makeRotationMatrix(values);
    const float translation[3] = {0.5f, -0.5f, 2};

    ASSERT_TRUE(settings.setTracker(2, 7, &offset, &rotation, translation));
    const TrackerEntry& row = *settings.tracker(2);
    EXPECT_EQ(row.outputId, 7u);
    EXPECT_TRUE(row.sensorOffsetSet && row.sensorRotationSet && row.sensorTranslationSet);
    EXPECT_EQ(row.sensorTranslation[0], 0.5f);
    EXPECT_EQ(row.sensorTranslation[1], -0.5f);
    EXPECT_EQ(row.sensorTranslation[2], 2.0f);
    // Rows 0 to 2 come from the rotation and row 3 from the offset 1, 2, 3. The translation is
    // stored but has no part in this matrix.
    expectMatrixNear(row.sensorTransform, {{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}},
                     0.0f);

    // Only an offset: the rotation goes back to the identity, the translation to zero.
    ASSERT_TRUE(settings.setTracker(2, 1, &offset, nullptr, nullptr));
    // The reference taken before the second call sees the new values, because setTracker rewrites
    // the row in place.
    EXPECT_TRUE(row.sensorOffsetSet);
    EXPECT_FALSE(row.sensorRotationSet || row.sensorTranslationSet);
    EXPECT_EQ(row.sensorTranslation[0], 0.0f);
    expectMatrixNear(row.sensorTransform, {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}}, 0.0f);
}

TEST_F(TrackerTable, TransmitterSettersRebuildTheTransform) {
    const float values[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    // The rotation is set while the offset is still zero, then the offset follows. The final
    // matrix holds both, so each setter has to combine its value with the one already stored.
    settings.setTransmitterRotation(makeRotationMatrix(values));
    settings.setTransmitterOffset(makeOffsetMatrix(4, 5, 6));
    EXPECT_TRUE(settings.transmitterOffsetSet && settings.transmitterRotationSet);
    expectMatrixNear(settings.transmitterTransform,
                     {{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 4, 5, 6, 1}}, 0.0f);
}

TEST(TrackerSettingsPrinter, CopiesTheGivenPrinterOrNamesItsOwn) {
    const CMessageH host = quietPrinter();
    {
        CTraCommonH settings(&host);
        EXPECT_STREQ(settings.printer->name, "VADizav");
        EXPECT_EQ(settings.printer->componentLevel, 3);
        EXPECT_EQ(settings.printer->showDate, 0);
    }
    // With no printer to take a name from, the object uses its class name; the component level is
    // 3 either way.
    CTraCommonH own;
    EXPECT_STREQ(own.printer->name, "CTraCommonH");
    EXPECT_EQ(own.printer->componentLevel, 3);
}

TEST(TrackerSettingsPrinter, AnnouncesConstructionAndDestructionInDebugMode) {
    const CMessageH host = quietPrinter(3);
    // The object lives only inside the lambda, so its destructor also runs while output is being
    // captured.
    const std::string output = captureOutput([&] { CTraCommonH settings(&host); });
    EXPECT_EQ(output,
              "VADizav: DEBUG: CTraCommonH: \"constructor\" called.\n"
              "VADizav: DEBUG: CTraCommonH: \"destructor\" called.\n");
}

}  // namespace

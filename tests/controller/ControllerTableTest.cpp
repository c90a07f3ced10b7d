// The controller look-up table: allocation, defaults, emulation records and scaling.
#include <gtest/gtest.h>

#include <string>

#include "TestPrinter.h"
#include "controller/CConCommonH.h"
#include "tests/support/ConfigTable.h"

namespace {

// Exercises the controller look-up table of a CConCommonH from allocation to release. A fixture
// test starts with a settings object that has no table, so it allocates rows first, fills them
// through setController, setTrackerEmulation or option lines, and reads the result back through
// controller(id) or scaleValuator. Refused calls are followed by a look at the rows, since a
// refusal must leave them as they were. The two tests at the end stand outside the fixture because
// they need their own printer, or none, and capture standard output.
const TrackerEmulation::Pose kPose = {1.0f, 2.0f, 3.0f, 10.0f, 20.0f, 30.0f};
// Differs from the second assignment of the overwrite test on five of the six axes, so a record
// that was not rewritten shows up there.
const uint32_t kAssign[TrackerEmulation::kAxisCount] = {1, 2, 0, 0, 0, 0};

// With the coefficients 0, 0, 1, 0 the cubic reduces to x itself. Exact comparison is fine here
// because the values are stored, not computed. The reference to an array fixes the length, so a
// bare pointer does not compile.
void expectIdentity(const float (&scale)[kScaleCoefficients]) {
    EXPECT_EQ(scale[kScaleA], 0.0f);
    EXPECT_EQ(scale[kScaleB], 0.0f);
    EXPECT_EQ(scale[kScaleC], 1.0f);
    EXPECT_EQ(scale[kScaleD], 0.0f);
}

class ControllerTable : public testing::Test {
protected:
    // Must stay declared before settings: members are built in order and destroyed in reverse, and
    // settings holds this printer's address and may still print from its destructor.
    CMessageH printer = quietPrinter();
    CConCommonH settings{&printer};
};

TEST_F(ControllerTable, FreshTableDeliversNothingWithIdentityScales) {
    EXPECT_EQ(settings.controllerCount(), 0u);
    EXPECT_EQ(settings.controllers(), nullptr);
    EXPECT_TRUE(settings.limitIdsToCounts());
    EXPECT_TRUE(settings.inputConnector);
    EXPECT_EQ(settings.outputControllerCount, 0u);
    EXPECT_EQ(settings.outputBase, 0u);

    // The flag was true before the call, so passing false proves that allocation stores its second
    // argument as limitIdsToCounts.
    ASSERT_TRUE(settings.allocateControllers(8, false));
    EXPECT_EQ(settings.controllerCount(), 8u);
    EXPECT_FALSE(settings.limitIdsToCounts());
    for (uint32_t id = 1; id <= 8; ++id) {
        SCOPED_TRACE(id);
        const ControllerEntry* e = settings.controller(id);
        ASSERT_NE(e, nullptr);
        // Ids count from 1 and rows from 0: id 1 is row 0 and id 8 is row 7.
        EXPECT_EQ(e, &settings.controllers()[id - 1]);
        EXPECT_EQ(e->outputId, 0u);
        EXPECT_EQ(e->valuatorCount, 0u);
        EXPECT_EQ(e->buttonCount, 0u);
        for (uint32_t k = 0; k < 32; ++k) {
            EXPECT_EQ(e->valuatorOrder[k], 0u);
            EXPECT_EQ(e->buttonOrder[k], 0u);
            expectIdentity(e->valuatorScale[k]);
        }
        EXPECT_EQ(e->emulation, nullptr);
    }
    // Ids 0 and 9 lie just outside 1 to 8 and give a null pointer rather than a neighbouring row.
    EXPECT_EQ(settings.controller(0), nullptr);
    EXPECT_EQ(settings.controller(9), nullptr);
}

TEST_F(ControllerTable, AllocatingZeroRowsKeepsTheExistingTable) {
    ASSERT_TRUE(settings.allocateControllers(3, true));
    ASSERT_TRUE(settings.setController(2, 5, 2, 8));
    const ControllerEntry* before = settings.controllers();

    // The refused call passes false while the table holds true, so a flag written before the row
    // count is checked would be noticed below.
    EXPECT_FALSE(settings.allocateControllers(0, false));
    EXPECT_EQ(settings.controllers(), before);
    EXPECT_EQ(settings.controllerCount(), 3u);
    EXPECT_TRUE(settings.limitIdsToCounts());
    EXPECT_EQ(settings.controller(2)->outputId, 5u);
}

TEST_F(ControllerTable, SetControllerGivesOwnOrderAndIdentityScales) {
    ASSERT_TRUE(settings.allocateControllers(8, true));
    ASSERT_TRUE(settings.setController(3, 1, 2, 8));
    const ControllerEntry& e = *settings.controller(3);
    EXPECT_EQ(e.outputId, 1u);
    EXPECT_EQ(e.valuatorCount, 2u);
    EXPECT_EQ(e.buttonCount, 8u);
    // Runs over all 32 slots, not just the counted ones. For k = 3 the valuator slot must be 0, as
    // only 2 are counted, while the button slot holds 3.
    for (uint32_t k = 1; k <= 32; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(e.valuatorOrder[k - 1], k <= 2 ? k : 0u);
        EXPECT_EQ(e.buttonOrder[k - 1], k <= 8 ? k : 0u);
        expectIdentity(e.valuatorScale[k - 1]);
    }
    EXPECT_EQ(settings.controller(1)->outputId, 0u);
}

TEST_F(ControllerTable, SetControllerResetsOnlyTheCountedElements) {
    ASSERT_TRUE(settings.allocateControllers(1, false));
    ASSERT_TRUE(settings.setController(1, 1, 4, 8));
    testhost::ConfigTable table;
    // Factor 3 goes to every valuator of controller 1, also those beyond its count of 4, which
    // gives the next setController call something to reset.
    table.add(1, "valuatorscale", {"1", "3", "all"});
    ASSERT_TRUE(settings.updateLookUpTable(table.get()));

    ASSERT_TRUE(settings.setController(1, 2, 2, 4));
    const ControllerEntry& e = *settings.controller(1);
    EXPECT_EQ(e.valuatorCount, 2u);
    EXPECT_EQ(e.buttonCount, 4u);
    // The second call rewrites slots 1 and 2 only; 3 and 4 remain from the first call with its 4
    // valuators, and the fifth is still 0 from allocation.
    const uint32_t valuatorOrder[5] = {1, 2, 3, 4, 0};
    for (uint32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(e.valuatorOrder[k], valuatorOrder[k]) << k;
    }
    EXPECT_EQ(e.buttonOrder[7], 8u);
    expectIdentity(e.valuatorScale[0]);
    expectIdentity(e.valuatorScale[1]);
    // Scales follow the same rule as the order: the first two are back to identity, the third to
    // the last keep the factor 3.
    EXPECT_EQ(e.valuatorScale[2][kScaleC], 3.0f);
    EXPECT_EQ(e.valuatorScale[31][kScaleC], 3.0f);
}

TEST_F(ControllerTable, SetControllerRefusesWhatTheTableCannotHold) {
    struct Case {
        uint32_t id, valuators, buttons;
    };
    // Ids on both sides of 1 to 8, then each count one above 32. The largest uint32_t catches a
    // range check that wraps round or turns negative.
    const Case refused[] = {{0, 2, 8}, {9, 2, 8}, {1, 33, 8}, {1, 2, 33}, {1, 0xFFFFFFFFu, 0}};

    EXPECT_FALSE(settings.setController(1, 1, 2, 8));  // no table yet
    ASSERT_TRUE(settings.allocateControllers(8, true));
    for (const Case& c : refused) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.valuators << " " << c.buttons);
        EXPECT_FALSE(settings.setController(c.id, 7, c.valuators, c.buttons));
        // Looks at every row, not just the one addressed. For {1, 2, 33} the valuator count alone
        // would be acceptable, so a 2 found here would mean it was written before the button count
        // was checked.
        for (uint32_t id = 1; id <= 8; ++id) {
            EXPECT_EQ(settings.controller(id)->outputId, 0u);
            EXPECT_EQ(settings.controller(id)->valuatorCount, 0u);
            EXPECT_EQ(settings.controller(id)->buttonCount, 0u);
        }
    }
    // The limits themselves are allowed: the last id together with 32 valuators and 32 buttons.
    EXPECT_TRUE(settings.setController(8, 1, 32, 32));
    EXPECT_EQ(settings.controller(8)->valuatorOrder[31], 32u);
    EXPECT_EQ(settings.controller(8)->buttonOrder[31], 32u);
}

TEST_F(ControllerTable, SecondEmulationOverwritesTheFirstInPlace) {
    EXPECT_FALSE(settings.setTrackerEmulation(1, 0, kPose, kAssign, 0));  // no table yet
    ASSERT_TRUE(settings.allocateControllers(2, true));
    EXPECT_FALSE(settings.setTrackerEmulation(0, 0, kPose, kAssign, 0));
    EXPECT_FALSE(settings.setTrackerEmulation(3, 0, kPose, kAssign, 0));

    ASSERT_TRUE(settings.setTrackerEmulation(2, 4, kPose, kAssign, 3));
    // A borrowed pointer; the row keeps ownership. It is kept to show below that the second call
    // reuses the same record instead of replacing it.
    const TrackerEmulation* first = settings.controller(2)->emulation.get();
    ASSERT_NE(first, nullptr);

    const TrackerEmulation::Pose second = {-1.0f, -2.0f, -3.0f, 45.0f, -45.0f, 90.0f};
    const uint32_t assign[TrackerEmulation::kAxisCount] = {0, 0, 0, 1, 2, 1};
    // Tracker id and reset button go from 4 and 3 to 0, so a zero argument must be stored and not
    // be taken as "leave unchanged".
    ASSERT_TRUE(settings.setTrackerEmulation(2, 0, second, assign, 0));
    const TrackerEmulation& e = *settings.controller(2)->emulation;
    EXPECT_EQ(&e, first);
    EXPECT_EQ(e.trackerId, 0u);
    EXPECT_EQ(e.initialPose.x, -1.0f);
    EXPECT_EQ(e.initialPose.y, -2.0f);
    EXPECT_EQ(e.initialPose.z, -3.0f);
    EXPECT_EQ(e.initialPose.azim, 45.0f);
    EXPECT_EQ(e.initialPose.elev, -45.0f);
    EXPECT_EQ(e.initialPose.roll, 90.0f);
    for (uint32_t axis = 0; axis < TrackerEmulation::kAxisCount; ++axis) {
        EXPECT_EQ(e.valuatorAssign[axis], assign[axis]) << axis;
    }
    EXPECT_EQ(e.resetButton, 0u);
    EXPECT_EQ(e.reserved, 0.0);
    EXPECT_EQ(settings.controller(1)->emulation, nullptr);
}

// Under the leak checker a missed emulation record fails the run.
TEST_F(ControllerTable, ReallocatingAndFreeingDropEmulationRecords) {
    EXPECT_FALSE(settings.freeControllers());
    ASSERT_TRUE(settings.allocateControllers(2, true));
    ASSERT_TRUE(settings.setTrackerEmulation(1, 0, kPose, kAssign, 0));
    ASSERT_TRUE(settings.setTrackerEmulation(2, 0, kPose, kAssign, 0));

    // Allocating over an existing table starts afresh: rows 1 and 2 lose their records although
    // the new table is larger.
    ASSERT_TRUE(settings.allocateControllers(4, true));
    EXPECT_EQ(settings.controllerCount(), 4u);
    for (uint32_t id = 1; id <= 4; ++id) {
        EXPECT_EQ(settings.controller(id)->emulation, nullptr) << id;
    }

    ASSERT_TRUE(settings.setTrackerEmulation(4, 0, kPose, kAssign, 0));
    EXPECT_TRUE(settings.freeControllers());
    EXPECT_EQ(settings.controllers(), nullptr);
    EXPECT_EQ(settings.controllerCount(), 0u);
    EXPECT_EQ(settings.controller(1), nullptr);
    EXPECT_FALSE(settings.freeControllers());

    // The destructor frees a table that is still there.
    ASSERT_TRUE(settings.allocateControllers(1, true));
    ASSERT_TRUE(settings.setTrackerEmulation(1, 0, kPose, kAssign, 0));
}

TEST_F(ControllerTable, ScaleValuatorAppliesTheCubic) {
    ASSERT_TRUE(settings.allocateControllers(2, true));
    ASSERT_TRUE(settings.setController(1, 1, 4, 8));
    ASSERT_TRUE(settings.setController(2, 2, 2, 8));
    testhost::ConfigTable table;
    // The arguments are the controller, the coefficients from the cubic term down to the constant,
    // and the valuator. A single number, as in the last line, is a linear factor.
    table.add(1, "valuatorscale", {"1", "[0,0,2,0.5]", "2"});
    table.add(2, "valuatorscale", {"1", "[1,0,0,0]", "3"});
    table.add(3, "valuatorscale", {"1", "[0.5,-1,0.25,2]", "4"});
    table.add(4, "valuatorscale", {"2", "-4", "1"});
    ASSERT_TRUE(settings.updateLookUpTable(table.get()));

    struct Case {
        uint32_t id, valuator;
        float x, expected;
    };
    // Worked example for controller 1, valuator 4 at x = -0.5: 0.5 * -0.125 - 0.25 + 0.25 * -0.5 +
    // 2 = 1.5625.
    const Case cases[] = {
        {1, 1, 0.75f, 0.75f},  // identity
        {1, 1, -1.0f, -1.0f},
        {1, 2, -1.0f, -1.5f},  // 2x + 0.5
        {1, 2, 0.25f, 1.0f},
        {1, 3, 0.5f, 0.125f},  // x^3
        {1, 3, -1.0f, -1.0f},
        {1, 4, 1.0f, 1.75f},  // 0.5x^3 - x^2 + 0.25x + 2
        {1, 4, -0.5f, 1.5625f},
        {1, 4, 0.0f, 2.0f},
        {2, 1, 0.5f, -2.0f},  // pure factor on the second controller
        {2, 2, 0.5f, 0.5f},
        {1, 32, 0.25f, 0.25f},  // beyond the count, still a valuator of the table
        {1, 0, 0.5f, 0.0f},     // out of range: 0.0
        {1, 33, 0.5f, 0.0f},
        {0, 1, 0.5f, 0.0f},
        {3, 1, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << "/" << c.valuator << " x=" << c.x);
        EXPECT_FLOAT_EQ(settings.scaleValuator(c.id, c.valuator, c.x), c.expected);
    }

    ASSERT_TRUE(settings.freeControllers());
    // Without a table the result is 0.0, not the unscaled input.
    EXPECT_EQ(settings.scaleValuator(1, 1, 0.5f), 0.0f);
}

TEST(ControllerTablePrinter, AnnouncesConstructionAndDestruction) {
    // Level 3 opens DEBUG output only in printers of component level 3.
    CMessageH printer = quietPrinter(3);
    printer.debugThreshold = 5;
    // Capturing starts before the object exists, and the braces end its life before the text is
    // fetched, so both messages fall inside.
    testing::internal::CaptureStdout();
    { CConCommonH settings(&printer); }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "VADizav: DEBUG: CConCommonH: \"constructor\" called.\n"
              "VADizav: DEBUG: CConCommonH: \"destructor\" called.\n");

    // The device printer's level 1 does not open the component's DEBUG output.
    CMessageH devicePrinter = quietPrinter(1);
    devicePrinter.debugThreshold = 2;
    devicePrinter.componentLevel = 1;
    testing::internal::CaptureStdout();
    { CConCommonH settings(&devicePrinter); }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ControllerTablePrinter, WithoutAPrinterItNamesItself) {
    CConCommonH settings;
    testing::internal::CaptureStdout();
    settings.printInfo();
    const std::string out = testing::internal::GetCapturedStdout();
    // Only the parts around the brackets are compared; what stands between them is left open.
    EXPECT_NE(out.find("CConCommonH["), std::string::npos) << out;
    EXPECT_NE(out.find("]: INFO: CONTROLLER ORDER      : <Real con> -> <Output con>\n"),
              std::string::npos)
        << out;
}

}  // namespace

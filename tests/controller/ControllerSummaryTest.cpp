// The controller summary, compared line by line with the expected text.
#include <gtest/gtest.h>

#include <ios>
#include <iostream>
#include <string>

#include "TestPrinter.h"
#include "controller/CConCommonH.h"
#include "tests/support/ConfigTable.h"

namespace {

// Each title includes its padding up to the colon. data() puts its colon in the same column, so
// both have to change together.
const char* const kOrderTitle = "CONTROLLER ORDER      : <Real con> -> <Output con>";
const char* const kValuatorTitle = "VALUATOR ORDER(SCALE) : <Real val> -> <Output val>";
const char* const kButtonTitle = "BUTTON ORDER          : <Real but> -> <Output but>";
// Each element starts with a blank, so the list can follow a controller tag such as " 1:" or stand
// directly behind the colon.
const char* const kDefaultButtons = " 1->1 2->2 3->3 4->4 5->5 6->6 7->7 8->8";

std::string title(const std::string& text) { return "VADizav: INFO: " + text + "\n"; }
std::string data(const std::string& tail) {
    return "VADizav: INFO:                       :" + tail + "\n";
}

class ControllerSummary : public testing::Test {
protected:
    // Ends the capture before checking the result, so a failure message does not end up in the
    // returned text.
    std::string summary() const {
        testing::internal::CaptureStdout();
        const bool result = settings.printInfo();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(result);
        return out;
    }

    // Feeds option lines through the parser, so the summary is tested on settings that it
    // produced. The captured reports are shown only if a line is refused.
    void apply(testhost::ConfigTable& table) {
        testing::internal::CaptureStdout();
        const bool applied = settings.updateLookUpTable(table.get());
        const std::string reports = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(applied) << reports;
    }

    // Must be declared before settings: members are initialised in this order, and settings takes
    // the printer's address.
    CMessageH printer = quietPrinter();
    CConCommonH settings{&printer};
};

TEST_F(ControllerSummary, DefaultWand) {
    ASSERT_TRUE(settings.allocateControllers(8, true));
    ASSERT_TRUE(settings.setController(1, 1, 2, 8));
    // The tag " 1:" appears although only one controller is set up, because the table has room for
    // eight. SingleControllerHasNoTags shows the other form.
    EXPECT_EQ(summary(), title(kOrderTitle) + data(" 1->1") + title(kValuatorTitle) +
                             data(" 1: 1->1(1X) 2->2(1X)") + title(kButtonTitle) +
                             data(std::string(" 1:") + kDefaultButtons));
}

TEST_F(ControllerSummary, ReorderedAndScaledControllersAfterTheHostsRecords) {
    ASSERT_TRUE(settings.allocateControllers(8, true));
    ASSERT_TRUE(settings.setController(2, 1, 2, 8));
    ASSERT_TRUE(settings.setController(5, 2, 2, 8));
    // The base is added to each output number in the order line: controller 2 at output 1 prints
    // as 4, controller 5 at output 2 as 5.
    settings.outputBase = 3;
    testhost::ConfigTable table;
    table.add(1, "valuatororder", {"5", "2", "1"});
    table.add(2, "valuatorscale", {"5", "[0,0,2,0.5]", "1"});
    table.add(3, "valuatorscale", {"5", "[1,-1,2,0]", "2"});
    table.add(4, "buttonorder", {"5", "2", "0", "1"});
    // Output 1 takes real button 2, output 2 stays empty and output 3 takes real button 1. The
    // summary lists by real button, hence 1->3 2->1.
    table.add(5, "buttonorder", {"2", "1"});
    table.add(6, "valuatororder", {"2"});
    // Clears the valuator order of controller 2, so its valuator title disappears along with the
    // data line.
    apply(table);

    // Controller 2 delivers no valuators any more and only its first button.
    EXPECT_EQ(summary(), title(kOrderTitle) + data(" 2->4 5->5") + title(kButtonTitle) +
                             data(" 2: 1->1") + title(kValuatorTitle) +
                             data(" 5: 1->2(2X+0.5) 2->1(1X^3-1X^2+2X)") + title(kButtonTitle) +
                             data(" 5: 1->3 2->1"));
}

TEST_F(ControllerSummary, NoDeliveredControllerPrintsOnlyTheOrderLines) {
    ASSERT_TRUE(settings.allocateControllers(8, true));
    const TrackerEmulation::Pose pose = {1, 2, 3, 4, 5, 6};
    const uint32_t assign[TrackerEmulation::kAxisCount] = {1, 0, 0, 0, 0, 0};
    // Controller 1 gets an emulation but no output, and that alone must not make it appear in the
    // summary.
    ASSERT_TRUE(settings.setTrackerEmulation(1, 0, pose, assign, 1));
    EXPECT_EQ(summary(), title(kOrderTitle) + data(""));

    // Without a table at all the same two lines remain.
    ASSERT_TRUE(settings.freeControllers());
    EXPECT_EQ(summary(), title(kOrderTitle) + data(""));
}

TEST_F(ControllerSummary, OrderListsShowEveryElementAlsoAboveTheCount) {
    ASSERT_TRUE(settings.allocateControllers(2, true));
    ASSERT_TRUE(settings.setController(1, 1, 4, 10));
    // The second call lowers the counts from 4 and 10 to 2 and 2, but the order elements of the
    // first remain, and the summary lists all of them.
    ASSERT_TRUE(settings.setController(1, 1, 2, 2));
    // Controller 2 keeps its valuator order elements but delivers none of them.
    ASSERT_TRUE(settings.setController(2, 2, 3, 3));
    // A count of 0 drops the valuator section entirely, whereas a button count of 2 still prints
    // all three remaining buttons.
    ASSERT_TRUE(settings.setController(2, 2, 0, 2));
    EXPECT_EQ(summary(), title(kOrderTitle) + data(" 1->1 2->2") + title(kValuatorTitle) +
                             data(" 1: 1->1(1X) 2->2(1X) 3->3(1X) 4->4(1X)") + title(kButtonTitle) +
                             data(" 1: 1->1 2->2 3->3 4->4 5->5 6->6 7->7 8->8 9->9 10->10") +
                             title(kButtonTitle) + data(" 2: 1->1 2->2 3->3"));
}

TEST_F(ControllerSummary, EmulationRecordWithTags) {
    ASSERT_TRUE(settings.allocateControllers(8, true));
    ASSERT_TRUE(settings.setController(1, 1, 2, 8));
    ASSERT_TRUE(settings.setController(3, 2, 2, 8));
    const TrackerEmulation::Pose pose = {1.5f, 0.0f, -2.0f, 90.0f, 0.0f, -12.25f};
    // Valuator 1 drives both X and roll, and valuator 2 drives Z. The summary lists them by axis,
    // so valuator 1 appears twice.
    const uint32_t assign[TrackerEmulation::kAxisCount] = {1, 0, 2, 0, 0, 1};
    ASSERT_TRUE(settings.setTrackerEmulation(3, 4, pose, assign, 3));
    const uint32_t none[TrackerEmulation::kAxisCount] = {0, 0, 0, 0, 0, 0};
    // Without assignments the Val Assign line is still printed, with an empty list, whereas reset
    // button 0 leaves out the Reset But line.
    ASSERT_TRUE(settings.setTrackerEmulation(1, 0, TrackerEmulation::Pose{}, none, 0));

    const std::string wand = title(kValuatorTitle) + data(" 1: 1->1(1X) 2->2(1X)") +
                             title(kButtonTitle) + data(std::string(" 1:") + kDefaultButtons);
    const std::string third = title(kValuatorTitle) + data(" 3: 1->1(1X) 2->2(1X)") +
                              title(kButtonTitle) + data(std::string(" 3:") + kDefaultButtons);
    EXPECT_EQ(summary(),
              title(kOrderTitle) + data(" 1->1 3->2") + wand +
                  title("TRACKER EMULATION     : 1->tracker[0]") +
                  data(" 1: Init Values: X=0 Y=0 Z=0") +
                  data(" 1: Init Values: Azim=0 Elev=0 Roll=0") + data(" 1: Val Assign :") + third +
                  title("TRACKER EMULATION     : 3->tracker[4]") +
                  data(" 3: Init Values: X=1.5 Y=0 Z=-2") +
                  data(" 3: Init Values: Azim=90 Elev=0 Roll=-12.25") +
                  data(" 3: Val Assign : 1->X 2->Z 1->Roll") + data(" 3: Reset But  : 3"));
}

TEST_F(ControllerSummary, SingleControllerHasNoTags) {
    // A table with room for one controller prints neither the number tags nor the controller in
    // front of the tracker.
    ASSERT_TRUE(settings.allocateControllers(1, true));
    ASSERT_TRUE(settings.setController(1, 1, 2, 8));
    settings.outputBase = 1;
    testhost::ConfigTable table;
    table.add(1, "emulatetracker", {"1", "[0,0,100,0,0,0]", "2", "1", "0", "0", "0", "0", "8"});
    apply(table);

    EXPECT_EQ(summary(),
              title(kOrderTitle) + data(" 1->2") + title(kValuatorTitle) +
                  data(" 1->1(1X) 2->2(1X)") + title(kButtonTitle) + data(kDefaultButtons) +
                  title("TRACKER EMULATION     : As tracker[0]") +
                  data(" Init Values: X=0 Y=0 Z=100") + data(" Init Values: Azim=0 Elev=0 Roll=0") +
                  data(" Val Assign : 2->X 1->Y") + data(" Reset But  : 8"));
}

// Zero coefficients are left out, a plus sign stands only between terms, and a leading minus is
// kept. The factor 0 leaves no term at all, so only the brackets remain.
TEST_F(ControllerSummary, PolynomialTerms) {
    struct Case {
        const char* coefficients;  // valuatorscale argument
        const char* printed;
    };
    const Case cases[] = {
        {"[0,0,2,0.5]", "(2X+0.5)"},
        {"[1,0,-1,0]", "(1X^3-1X)"},
        {"[0.5,0,0,-1]", "(0.5X^3-1)"},
        {"[1,-1,2,0]", "(1X^3-1X^2+2X)"},
        {"[-1,0,0,0]", "(-1X^3)"},
        {"[0,2,0,1]", "(2X^2+1)"},
        {"[0,0,0,-3]", "(-3)"},
        {"[0,0,-0.25,0.125]", "(-0.25X+0.125)"},
        {"1.5", "(1.5X)"},
        {"0", "()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coefficients);
        // Allocating anew in each round starts from a fresh table. One valuator and no buttons
        // keep the button section out of the expected text.
        ASSERT_TRUE(settings.allocateControllers(1, true));
        ASSERT_TRUE(settings.setController(1, 1, 1, 0));
        testhost::ConfigTable table;
        table.add(1, "valuatorscale", {"1", c.coefficients, "1"});
        apply(table);
        EXPECT_EQ(summary(), title(kOrderTitle) + data(" 1->1") + title(kValuatorTitle) +
                                 data(std::string(" 1->1") + c.printed));
    }
}

// The summary writes floats in the format standard output already has, as it is left by
// the tracker summary printed before it.
TEST_F(ControllerSummary, FloatsFollowTheStreamsFormat) {
    ASSERT_TRUE(settings.allocateControllers(1, true));
    ASSERT_TRUE(settings.setController(1, 1, 1, 0));
    const TrackerEmulation::Pose pose = {0.0f, 0.5f, 100.0f, 0.0f, 0.0f, 0.0f};
    const uint32_t assign[TrackerEmulation::kAxisCount] = {1, 0, 0, 0, 0, 0};
    ASSERT_TRUE(settings.setTrackerEmulation(1, 0, pose, assign, 0));

    // std::cout is shared by the whole test program, so its format is saved here and put back once
    // the summary has been taken.
    const std::ios_base::fmtflags flags = std::cout.flags();
    const std::streamsize precision = std::cout.precision();
    // Fixed notation with three decimals turns the factor 1 into 1.000 and the pose value 0.5 into
    // 0.500, while controller, valuator and tracker numbers are integers and stay as they are.
    std::cout << std::fixed;
    std::cout.precision(3);
    const std::string out = summary();
    std::cout.flags(flags);
    std::cout.precision(precision);

    EXPECT_EQ(out, title(kOrderTitle) + data(" 1->1") + title(kValuatorTitle) +
                       data(" 1->1(1.000X)") + title("TRACKER EMULATION     : As tracker[0]") +
                       data(" Init Values: X=0.000 Y=0.500 Z=100.000") +
                       data(" Init Values: Azim=0.000 Elev=0.000 Roll=0.000") +
                       data(" Val Assign : 1->X"));
}

}  // namespace

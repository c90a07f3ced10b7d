// The controller options: every case runs a few option lines against a table of three
// delivered controllers (2 valuators, 8 buttons each) and compares the result, the
// report lines, the consumed flags and the look-up table afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "TestPrinter.h"
#include "controller/CConCommonH.h"
#include "tests/support/ConfigTable.h"

namespace {

// One option line as it goes into the config table. The arguments stay text, so number conversion
// and its failures are left to the code under test, and names may be written in mixed case to show
// that case does not matter.
struct Line {
    std::string name;
    std::vector<std::string> args;
};

// One row of the table below. The same row prepares two settings objects, of which only one gets
// the lines, so a row without a check demands that a refused or ignored line changes nothing.
struct ParserCase {
    const char* name;
    std::vector<Line> lines;  // numbered 7, 17, 27 ...
    bool result;
    std::vector<std::string> reports;  // report lines after the printer's "ERROR: "
    // One flag per entry of lines, in the same order: 1 where the line was taken, 0 where it was
    // refused or skipped. The length must match that of lines, otherwise the test stops with an
    // assertion.
    std::vector<int> consumed;
    std::function<void(CConCommonH&)> setup;        // before parsing; may be empty
    std::function<void(const CConCommonH&)> check;  // empty: the table is unchanged
};

// Test names in reports instead of the record's bytes.
void PrintTo(const ParserCase& c, std::ostream* out) { *out << c.name; }

// Index 0 gives 7, index 1 gives 17 and index 6 gives 67. The number never equals the index, so a
// report that printed the position in the table instead of the line number would fail.
uint32_t lineNumber(size_t index) { return static_cast<uint32_t>(7 + 10 * index); }

// Makes room for eight controllers but sets up only 1 to 3, each delivered at the output of its
// own number. IDs 4 to 8 are therefore in range without being delivered, while 0 and 9 are the
// first invalid ones. An ASSERT here leaves only this helper, not the test that called it.
void buildDefaults(CConCommonH& settings, bool limitIdsToCounts) {
    ASSERT_TRUE(settings.allocateControllers(8, limitIdsToCounts));
    for (uint32_t id = 1; id <= 3; ++id) {
        ASSERT_TRUE(settings.setController(id, id, 2, 8));
    }
    // Three outputs match the three controllers set above, so an order option can place each of
    // them. offConnectorTwoOutputs lowers the number to see the order cut short.
    settings.outputControllerCount = 3;
}

// Runs after prepare() has already built the defaults with the limit on, so the table is allocated
// and filled a second time, now with the limit off.
void limitOff(CConCommonH& settings) { buildDefaults(settings, false); }
// Controller order options take effect only with inputConnector off. With the default setting the
// same lines stay unconsumed and unreported, even one naming controller 9, so each case that
// expects an order to be applied needs this setup or the next.
void offConnector(CConCommonH& settings) { settings.inputConnector = false; }
void offConnectorTwoOutputs(CConCommonH& settings) {
    settings.inputConnector = false;
    settings.outputControllerCount = 2;
}

// The pointer is dereferenced without a null test, so id must lie within the allocated table,
// which buildDefaults makes 1 to 8.
const ControllerEntry& row(const CConCommonH& settings, uint32_t id) {
    return *settings.controller(id);
}

// The first elements of an order as given, all others 0.
void expectOrder(const uint32_t (&order)[32], const std::vector<uint32_t>& head) {
    // All 32 elements are compared, not just those in head, so an element left over from the
    // default order fails the case. With head {2, 1}, elements 2 to 31 must be 0.
    for (uint32_t k = 0; k < 32; ++k) {
        EXPECT_EQ(order[k], k < head.size() ? head[k] : 0u) << "element " << k;
    }
}

// The four values are the coefficients of X^3, X^2, X and the constant, in the order of a vector
// argument. A plain factor such as 2.5 is expected as 0, 0, 2.5, 0. The comparison is exact, so
// expected values need the f suffix where a double would differ.
void expectScale(const float (&scale)[kScaleCoefficients], float a, float b, float c, float d) {
    EXPECT_EQ(scale[kScaleA], a);
    EXPECT_EQ(scale[kScaleB], b);
    EXPECT_EQ(scale[kScaleC], c);
    EXPECT_EQ(scale[kScaleD], d);
}

// Takes the output of each controller, which is the inverse of the option's arguments: those name
// a controller for each output. Controllers beyond the end of the list must have output 0, so an
// empty list demands that none of the eight is delivered.
void expectOutputs(const CConCommonH& settings, const std::vector<uint32_t>& outputs) {
    for (uint32_t id = 1; id <= 8; ++id) {
        EXPECT_EQ(row(settings, id).outputId, id <= outputs.size() ? outputs[id - 1] : 0u)
            << "controller " << id;
    }
}

// Compares field by field and over all 32 order and scale elements, including those above the
// counts, so a refused line that had already written part of its values is noticed.
void expectSameTable(const CConCommonH& actual, const CConCommonH& expected) {
    // Asserted rather than expected because the loop reads rows of both tables up to this count.
    ASSERT_EQ(actual.controllerCount(), expected.controllerCount());
    for (uint32_t id = 1; id <= expected.controllerCount(); ++id) {
        SCOPED_TRACE(testing::Message() << "controller " << id);
        const ControllerEntry& a = row(actual, id);
        const ControllerEntry& e = row(expected, id);
        EXPECT_EQ(a.outputId, e.outputId);
        EXPECT_EQ(a.valuatorCount, e.valuatorCount);
        EXPECT_EQ(a.buttonCount, e.buttonCount);
        for (uint32_t k = 0; k < 32; ++k) {
            EXPECT_EQ(a.valuatorOrder[k], e.valuatorOrder[k]) << k;
            EXPECT_EQ(a.buttonOrder[k], e.buttonOrder[k]) << k;
            for (uint32_t c = 0; c < kScaleCoefficients; ++c) {
                EXPECT_EQ(a.valuatorScale[k][c], e.valuatorScale[k][c]) << k;
            }
        }
        // Only the presence of an emulation is compared. No setup in this file creates one, so a
        // refused emulatetracker line must leave the pointer null.
        EXPECT_EQ(a.emulation == nullptr, e.emulation == nullptr);
    }
}

// Order arguments: head, then count zeros, then tail.
std::vector<std::string> withZeros(std::vector<std::string> head, int count,
                                   const std::vector<std::string>& tail) {
    // The zeros go behind the controller number. withZeros({"1"}, 31, {"1"}) gives 33 arguments:
    // controller 1, 31 empty outputs, then real valuator 1 at output 32. The count must not be
    // negative, as the cast would turn it into a huge size.
    head.insert(head.end(), static_cast<size_t>(count), "0");
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The table is built once, on the first call, and returned by reference. The initialisers follow
// the field order of ParserCase: name, lines, result, reports, consumed, setup, check.
const std::vector<ParserCase>& parserCases() {
    static const std::vector<ParserCase> cases = {
        {"NoControllerOptionsConsumeNothing",
         {{"port", {"1"}}, {"verbose", {}}, {"position", {"1", "[0,0,0]"}}},
         true,
         {},
         {0, 0, 0},
         nullptr,
         nullptr},

        // Orders.
        {"ValuatorOrderSwapsTwoValuators",
         {{"valuatororder", {"1", "2", "1"}}},
         true,
         {},
         {1},
         nullptr,
         [](const CConCommonH& s) {
             // The arguments name the real valuator for each output, while valuatorOrder holds the
             // output for each real valuator. A swap looks the same both ways; ZerosMayRepeat
             // shows the difference.
             EXPECT_EQ(row(s, 1).valuatorCount, 2u);
             expectOrder(row(s, 1).valuatorOrder, {2, 1});
             expectOrder(row(s, 2).valuatorOrder, {1, 2});
         }},
        {"KeywordInCapitalsKeepsOnlyTheNamedValuator",
         {{"ValuatorORDER", {"2", "1"}}},
         true,
         {},
         {1},
         nullptr,
         [](const CConCommonH& s) {
             // One number behind the controller means one delivered valuator. Real valuator 2 is
             // not named, so its element falls from the default 2 to 0.
             EXPECT_EQ(row(s, 2).valuatorCount, 1u);
             expectOrder(row(s, 2).valuatorOrder, {1});
         }},
        {"ControllerAloneDeliversNoValuator",
         {{"valuatororder", {"1"}}},
         true,
         {},
         {1},
         nullptr,
         [](const CConCommonH& s) {
             // A controller number with nothing behind it is a complete line that clears the
             // order. Only a line without the controller number is reported as incomplete.
             EXPECT_EQ(row(s, 1).valuatorCount, 0u);
             expectOrder(row(s, 1).valuatorOrder, {});
         }},
        {"ButtonOrderZeroLeavesAnOutputEmpty",
         {{"buttonorder", {"2", "0", "1"}}},
         true,
         {},
         {1},
         nullptr,
         [](const CConCommonH& s) {
             // Real button 1 becomes output 2; real buttons 2 to 8 are no longer read.
             EXPECT_EQ(row(s, 2).buttonCount, 1u);
             // The count is the highest real button named, here 1, and not the number of outputs,
             // which is 2.
             expectOrder(row(s, 2).buttonOrder, {2});
             EXPECT_EQ(row(s, 1).buttonCount, 8u);
         }},
        {"ZerosMayRepeat",
         {{"valuatororder", {"1", "1", "0", "0", "2"}}},
         true,
         {},
         {1},
         nullptr,
         [](const CConCommonH& s) {
             // The arguments after the controller are outputs 1 to 4: real valuator 1, nothing,
             // nothing, real valuator 2. Element 1 therefore holds 4, while the count is 2. Zeros
             // are exempt from the check for duplicates.
             EXPECT_EQ(row(s, 1).valuatorCount, 2u);
             expectOrder(row(s, 1).valuatorOrder, {1, 4});
         }},
        {"SameIdTwiceIsRefused",
         {{"valuatororder", {"1", "1", "1"}}, {"buttonorder", {"2", "3", "0", "1", "3"}}},
         false,
         {"Same ID found more than once in Order option at line 7.",
          "Same ID found more than once in Order option at line 17."},
         {0, 0},
         nullptr,
         nullptr},
        {"SameIdIsFoundBeforeTheRange",
         {{"buttonorder", {"1", "9", "9"}}},
         false,
         {"Same ID found more than once in Order option at line 7."},
         {0},
         nullptr,
         nullptr},
        {"LimitOnRefusesNumbersAboveTheCount",
         {{"valuatororder", {"1", "1", "3"}}, {"buttonorder", {"1", "9"}}},
         false,
         {"Invalid ID found in Order option at line 7.",
          "Invalid ID found in Order option at line 17."},
         {0, 0},
         nullptr,
         nullptr},
        {"LimitOffAcceptsNumbersUpTo32",
         {{"valuatororder", {"1", "1", "3"}}, {"buttonorder", {"2", "32"}}},
         true,
         {},
         {1, 1},
         limitOff,
         [](const CConCommonH& s) {
             // Naming real valuator 3 raises the count from 2 to 3 when the limit is off. Valuator
             // 2 is not named and gets 0, and valuator 3 goes to output 2.
             EXPECT_EQ(row(s, 1).valuatorCount, 3u);
             expectOrder(row(s, 1).valuatorOrder, {1, 0, 2});
             // A single button is named, but the count follows its number, so it becomes 32.
             EXPECT_EQ(row(s, 2).buttonCount, 32u);
             std::vector<uint32_t> order(32, 0);
             // Index 31 belongs to real button 32, which is delivered at output 1.
             order[31] = 1;
             expectOrder(row(s, 2).buttonOrder, order);
         }},
        {"LimitOffRefuses33",
         {{"valuatororder", {"1", "33"}}},
         false,
         {"Invalid ID found in Order option at line 7."},
         {0},
         limitOff,
         nullptr},
        {"NegativeNumbersCountAsTooLarge",
         {{"valuatororder", {"1", "-1"}}, {"buttonorder", {"1", "1", "-2"}}},
         false,
         {"Invalid ID found in Order option at line 7.",
          "Invalid ID found in Order option at line 17."},
         {0, 0},
         limitOff,
         nullptr},
        {"WordAsOrderValueIsInvalidArg",
         {{"valuatororder", {"1", "x1"}}, {"buttonorder", {"1", "1", "two"}}},
         false,
         {"Invalid arg found for Order at line 7.", "Invalid arg found for Order at line 17."},
         {0, 0},
         nullptr,
         nullptr},
        {"OrderWithoutArgumentsIsIncomplete",
         {{"buttonorder", {}}, {"valuatororder", {}}},
         false,
         {"Incomplete option line found for Order at line 7.",
          "Incomplete option line found for Order at line 17."},
         {0, 0},
         nullptr,
         nullptr},
        {"OrderControllerOutOfRange",
         {{"valuatororder", {"0", "1"}}, {"buttonorder", {"9", "1"}}, {"buttonorder", {"-1"}}},
         false,
         {"Invalid controller ID found for Order option at line 7.",
          "Invalid controller ID found for Order option at line 17.",
          "Invalid controller ID found for Order option at line 27."},
         {0, 0, 0},
         nullptr,
         nullptr},
        {"RealValuatorNamedAtOutput32IsDelivered",
         {{"valuatororder", withZeros({"1"}, 31, {"1"})}},
         true,
         {},
         {1},
         limitOff,
         [](const CConCommonH& s) {
             // The 31 zeros take up outputs 1 to 31, so the valuator lands on output 32, the last
             // one there is. The count stays 1 because the real number is 1.
             EXPECT_EQ(row(s, 1).valuatorCount, 1u);
             expectOrder(row(s, 1).valuatorOrder, {32});
         }},
        // There is no output valuator 33 to deliver real valuator 1 to.
        {"RealValuatorNamedBeyondOutput32IsRefused",
         {{"valuatororder", withZeros({"1"}, 32, {"1"})},
          {"buttonorder", withZeros({"1"}, 40, {})}},
         false,
         {"Too many args found for Order at line 7."},
         {0, 1},
         limitOff,
         [](const CConCommonH& s) {
             // The refused line leaves the default order in place, not a cleared or half-written
             // one.
             expectOrder(row(s, 1).valuatorOrder, {1, 2});
             // Forty zeros also run past output 32, yet the line is taken, because no real button
             // is named there. The result is an order that delivers no button.
             EXPECT_EQ(row(s, 1).buttonCount, 0u);
             expectOrder(row(s, 1).buttonOrder, {});
         }},

        // Scales.
        {"FactorForAllValuators",
         {{"valuatorscale", {"1", "2.5", "all"}}},
         true,
         {},
         {1},
         nullptr,
         [](const CConCommonH& s) {
             // The word all reaches all 32 scale rows, not just the two valuators the controller
             // has. Controller 2 keeps the default factor 1.
             for (uint32_t k = 0; k < 32; ++k) {
                 SCOPED_TRACE(k);
                 expectScale(row(s, 1).valuatorScale[k], 0, 0, 2.5f, 0);
                 expectScale(row(s, 2).valuatorScale[k], 0, 0, 1, 0);
             }
         }},
        {"AllEndsTheScan",
         {{"valuatorscale", {"2", "[1,0,0,-0.5]", "1", "ALL", "99", "abc"}}},
         true,
         {},
         {1},
         nullptr,
         [](const CConCommonH& s) {
             // Whatever follows ALL is not looked at, so neither 99, which is above the valuator
             // count, nor the word abc causes a report.
             expectScale(row(s, 2).valuatorScale[0], 1, 0, 0, -0.5f);
             expectScale(row(s, 2).valuatorScale[31], 1, 0, 0, -0.5f);
         }},
        {"CoefficientVectorForChosenValuators",
         {{"valuatorscale", {"1", "[0.5,-1,2,0.25]", "2"}}},
         true,
         {},
         {1},
         nullptr,
         [](const CConCommonH& s) {
             // Valuator 2 is index 1. Valuator 1 is not named and keeps its default scale.
             expectScale(row(s, 1).valuatorScale[0], 0, 0, 1, 0);
             expectScale(row(s, 1).valuatorScale[1], 0.5f, -1, 2, 0.25f);
         }},
        {"AllZeroOrUnreadableVectorIsIncomplete",
         {{"valuatorscale", {"1", "[0,0,0,0]", "1"}}, {"valuatorscale", {"1", "[x]", "1"}}},
         false,
         {"Incomplete option line found for ValuatorScale at line 7.",
          "Incomplete option line found for ValuatorScale at line 17."},
         {0, 0},
         nullptr,
         nullptr},
        {"PlainZeroFactorSilencesTheValuator",
         {{"valuatorscale", {"1", "0", "1"}}},
         true,
         {},
         {1},
         nullptr,
         [](const CConCommonH& s) {
             // The plain factor 0 is a valid request, unlike the vector [0,0,0,0], which the case
             // above expects to be refused as incomplete.
             expectScale(row(s, 1).valuatorScale[0], 0, 0, 0, 0);
             expectScale(row(s, 1).valuatorScale[1], 0, 0, 1, 0);
             // The default scale would return 0.75 unchanged, so the 0 shows that the new
             // coefficients are the ones used for the conversion.
             EXPECT_EQ(s.scaleValuator(1, 1, 0.75f), 0.0f);
         }},
        {"WordAsFactorIsInvalidArg",
         {{"valuatorscale", {"1", "abc", "1"}}},
         false,
         {"Invalid arg found for ValuatorScale at line 7."},
         {0},
         nullptr,
         nullptr},
        // A plain factor is read as strtod reads it in the C locale.
        {"FactorsInEveryNotationOfStrtod",
         {{"valuatorscale", {"2", "0x2", "all"}},
          {"valuatorscale", {"1", "0x1p-1", "1"}},
          {"valuatorscale", {"1", "-1.5e1", "2"}}},
         true,
         {},
         {1, 1, 1},
         nullptr,
         [](const CConCommonH& s) {
             // The hexadecimal 0x2 is 2, 0x1p-1 is 1 times 2 to the power -1, or 0.5, and -1.5e1
             // is -15. Reading only the digits before the x would give 0, which is itself a valid
             // factor and would raise no error.
             expectScale(row(s, 2).valuatorScale[0], 0, 0, 2, 0);
             expectScale(row(s, 2).valuatorScale[31], 0, 0, 2, 0);
             expectScale(row(s, 1).valuatorScale[0], 0, 0, 0.5f, 0);
             // The second and third lines name the same controller but different valuators, so the
             // later one must not undo the earlier one.
             expectScale(row(s, 1).valuatorScale[1], 0, 0, -15, 0);
         }},
        // Infinities, NaNs and values beyond a float's range, as a factor or in a vector.
        {"NonFiniteScalesAreInvalidArgs",
         {{"valuatorscale", {"1", "inf", "1"}},
          {"valuatorscale", {"1", "-nan", "1"}},
          {"valuatorscale", {"1", "1e999", "1"}},
          {"valuatorscale", {"1", "-1e39", "1"}},
          {"valuatorscale", {"1", "[nan,0,1,0]", "1"}},
          {"valuatorscale", {"1", "[0,0,1,-inf]", "all"}},
          {"valuatorscale", {"1", "[1e999,0,0,0]", "1"}}},
         false,
         {"Invalid arg found for ValuatorScale at line 7.",
          "Invalid arg found for ValuatorScale at line 17.",
          "Invalid arg found for ValuatorScale at line 27.",
          "Invalid arg found for ValuatorScale at line 37.",
          "Invalid arg found for ValuatorScale at line 47.",
          "Invalid arg found for ValuatorScale at line 57.",
          "Invalid arg found for ValuatorScale at line 67."},
         {0, 0, 0, 0, 0, 0, 0},
         nullptr,
         nullptr},
        {"LargeFiniteCoefficientsAreTaken",
         {{"valuatorscale", {"1", "[1e30,0,0,-3.4e38]", "1"}}},
         true,
         {},
         {1},
         nullptr,
         [](const CConCommonH& s) {
             // The largest float is about 3.4028e38, so -3.4e38 still fits, while the -1e39 of the
             // case above does not.
             expectScale(row(s, 1).valuatorScale[0], 1e30f, 0, 0, -3.4e38f);
         }},
        {"ValuatorAboveTheCountChangesNothing",
         {{"valuatorscale", {"1", "[0,0,1,0.5]", "1", "3"}}, {"valuatorscale", {"1", "2", "0"}}},
         false,
         {"Invalid valuator ID found for ValuatorScale option at line 7.",
          "Invalid valuator ID found for ValuatorScale option at line 17."},
         {0, 0},
         nullptr,
         nullptr},
        {"ScaleArgumentCounts",
         {{"valuatorscale", {}},
          {"valuatorscale", {"9"}},
          {"valuatorscale", {"0", "2", "1"}},
          {"valuatorscale", {"4", "2"}}},
         false,
         {"Incomplete option line found for ValuatorScale at line 7.",
          "Invalid controller ID found for ValuatorScale option at line 17.",
          "Invalid controller ID found for ValuatorScale option at line 27.",
          "Incomplete option line found for ValuatorScale at line 37."},
         {0, 0, 0, 0},
         nullptr,
         nullptr},
        {"EarlierOrderLowersTheCountForALaterScale",
         {{"valuatororder", {"1", "1"}}, {"valuatorscale", {"1", "1.0", "2"}}},
         false,
         {"Invalid valuator ID found for ValuatorScale option at line 17."},
         {1, 0},
         nullptr,
         [](const CConCommonH& s) {
             EXPECT_EQ(row(s, 1).valuatorCount, 1u);
             expectOrder(row(s, 1).valuatorOrder, {1});
         }},
        {"LinesAfterAnErrorAreStillApplied",
         {{"buttonorder", {"0", "1"}}, {"buttonorder", {"2", "1"}}},
         false,
         {"Invalid controller ID found for Order option at line 7."},
         {0, 1},
         nullptr,
         [](const CConCommonH& s) {
             EXPECT_EQ(row(s, 2).buttonCount, 1u);
             expectOrder(row(s, 2).buttonOrder, {1});
             EXPECT_EQ(row(s, 1).buttonCount, 8u);
         }},

        // Tracker emulation.
        {"EmulationWithoutResetButton",
         {{"emulatetracker", {"1", "[0,0,100,0,0,0]", "1", "2", "0", "0", "0", "0"}}},
         true,
         {},
         {1},
         nullptr,
         [](const CConCommonH& s) {
             // The row keeps ownership of the emulation; e only borrows it. The ASSERT_NE leaves
             // the lambda when there is none, so the lines after it do not dereference null.
             const TrackerEmulation* e = row(s, 1).emulation.get();
             ASSERT_NE(e, nullptr);
             EXPECT_EQ(e->trackerId, 0u);
             EXPECT_EQ(e->initialPose.x, 0.0f);
             EXPECT_EQ(e->initialPose.z, 100.0f);
             EXPECT_EQ(e->initialPose.roll, 0.0f);
             // The six numbers behind the pose assign a valuator to X, Y, Z, azimuth, elevation
             // and roll in turn. Here valuator 1 drives X, valuator 2 drives Y, and 0 leaves an
             // axis without one.
             const uint32_t assign[6] = {1, 2, 0, 0, 0, 0};
             for (int axis = 0; axis < 6; ++axis) {
                 EXPECT_EQ(e->valuatorAssign[axis], assign[axis]) << axis;
             }
             // Leaving out the ninth argument stores 0, meaning no reset button. Writing that 0
             // explicitly is refused, as ResetButtonOutOfRangeIsIgnored shows.
             EXPECT_EQ(e->resetButton, 0u);
             EXPECT_EQ(row(s, 2).emulation, nullptr);
         }},
        {"EmulationWithResetButton",
         {{"EmulateTracker", {"2", "[1,2,3,4,5,6]", "0", "0", "0", "1", "2", "0", "8"}}},
         true,
         {},
         {1},
         nullptr,
         [](const CConCommonH& s) {
             const TrackerEmulation* e = row(s, 2).emulation.get();
             ASSERT_NE(e, nullptr);
             // Six different values make a swapped pair of components visible.
             EXPECT_EQ(e->initialPose.x, 1.0f);
             EXPECT_EQ(e->initialPose.y, 2.0f);
             EXPECT_EQ(e->initialPose.z, 3.0f);
             EXPECT_EQ(e->initialPose.azim, 4.0f);
             EXPECT_EQ(e->initialPose.elev, 5.0f);
             EXPECT_EQ(e->initialPose.roll, 6.0f);
             // The assignments are 0 0 0 1 2 0, so index 3, the azimuth, gets valuator 1 and index
             // 4, the elevation, gets valuator 2.
             EXPECT_EQ(e->valuatorAssign[3], 1u);
             EXPECT_EQ(e->valuatorAssign[4], 2u);
             // Button 8 is the highest the controller has; 9 is refused in the next case.
             EXPECT_EQ(e->resetButton, 8u);
         }},
        {"ResetButtonOutOfRangeIsIgnored",
         {{"emulatetracker", {"1", "[0,0,100,0,0,0]", "1", "2", "0", "0", "0", "0", "0"}},
          {"emulatetracker", {"1", "[0,0,100,0,0,0]", "1", "2", "0", "0", "0", "0", "9"}}},
         false,
         {"Invalid button ID found for EmulateTracker option at line 7. Ignored.",
          "Invalid button ID found for EmulateTracker option at line 17. Ignored."},
         {0, 0},
         nullptr,
         nullptr},
        {"PoseWithoutBracketsOrShortStaysZero",
         {{"emulatetracker", {"1", "5", "0", "0", "0", "0", "0", "0"}},
          {"emulatetracker", {"2", "[1.5,-2]", "0", "0", "0", "0", "0", "0"}}},
         true,
         {},
         {1, 1},
         nullptr,
         [](const CConCommonH& s) {
             // The argument 5 is not a bracketed vector. It is accepted all the same and
             // contributes nothing to the pose.
             const TrackerEmulation& first = *row(s, 1).emulation;
             EXPECT_EQ(first.initialPose.x, 0.0f);
             EXPECT_EQ(first.initialPose.roll, 0.0f);
             const TrackerEmulation& second = *row(s, 2).emulation;
             // The two numbers given fill x and y, and the remaining components stay 0.
             EXPECT_EQ(second.initialPose.x, 1.5f);
             EXPECT_EQ(second.initialPose.y, -2.0f);
             EXPECT_EQ(second.initialPose.z, 0.0f);
             EXPECT_EQ(second.initialPose.roll, 0.0f);
         }},
        {"NonFiniteEmulationPoseIsInvalidArg",
         {{"emulatetracker", {"1", "[0,inf,0,0,0,0]", "1", "2", "0", "0", "0", "0"}},
          {"emulatetracker", {"1", "[0,0,0,0,0,NaN]", "1", "2", "0", "0", "0", "0"}},
          {"emulatetracker", {"2", "[1e39,0,0,0,0,0]", "1", "2", "0", "0", "0", "0"}}},
         false,
         {"Invalid arg found for EmulateTracker at line 7.",
          "Invalid arg found for EmulateTracker at line 17.",
          "Invalid arg found for EmulateTracker at line 27."},
         {0, 0, 0},
         nullptr,
         nullptr},
        {"EmulationArgumentCounts",
         {{"emulatetracker", {}},
          {"emulatetracker", {"1"}},
          {"emulatetracker", {"1", "[0,0,0,0,0,0]", "1", "2", "0", "0", "0"}},
          {"emulatetracker", {"1", "[0,0,0,0,0,0]", "1", "2", "0", "0", "0", "0", "1", "1"}},
          {"emulatetracker", {"9", "[0,0,0,0,0,0]", "1", "2", "0", "0", "0", "0"}},
          {"emulatetracker", {"0"}}},
         false,
         {"Incomplete option line found for EmulateTracker at line 7.",
          "Incomplete option line found for EmulateTracker at line 17.",
          "Incomplete option line found for EmulateTracker at line 27.",
          "Too many args found for EmulateTracker at line 37.",
          "Invalid controller ID found for EmulateTracker option at line 47.",
          "Invalid controller ID found for EmulateTracker option at line 57."},
         {0, 0, 0, 0, 0, 0},
         nullptr,
         nullptr},
        {"EmulationValuatorOutOfRange",
         {{"emulatetracker", {"1", "[0,0,0,0,0,0]", "0", "0", "3", "0", "0", "0"}},
          {"emulatetracker", {"1", "[0,0,0,0,0,0]", "0", "0", "0", "0", "0", "-1"}}},
         false,
         {"Invalid valuator ID found for EmulateTracker option at line 7.",
          "Invalid valuator ID found for EmulateTracker option at line 17."},
         {0, 0},
         nullptr,
         nullptr},

        // Controller order.
        {"ControllerOrderIsLeftAloneOnAnInputConnector",
         {{"order", {"2", "1"}}, {"unitorder", {"9"}}, {"controllerorder", {}}},
         true,
         {},
         {0, 0, 0},
         nullptr,
         nullptr},
        {"ControllerOrderBoundByOutputCount",
         {{"order", {"2", "1", "3"}}},
         true,
         {},
         {1},
         offConnectorTwoOutputs,
         [](const CConCommonH& s) {
             // Output 1 takes controller 2 and output 2 takes controller 1. The third position
             // lies beyond the two outputs, so controller 3 is no longer delivered, and the line
             // is still consumed without a report.
             expectOutputs(s, {2, 1, 0});
         }},
        {"ControllerNamedTwiceKeepsTheLaterPosition",
         {{"UnitOrder", {"1", "1"}}},
         true,
         {},
         {1},
         offConnector,
         [](const CConCommonH& s) {
             // Controller 1 is first placed at output 1, then at output 2, and keeps the latter.
             // Controllers 2 and 3 are not named and lose the outputs they had by default.
             expectOutputs(s, {2, 0, 0});
         }},
        {"ControllerOrderWithoutArgumentsDeliversNone",
         {{"controllerorder", {}}},
         true,
         {},
         {1},
         offConnector,
         [](const CConCommonH& s) { expectOutputs(s, {}); }},
        {"ControllerOrderOutOfRange",
         {{"controllerorder", {"1", "9"}}, {"order", {"0"}}, {"unitorder", {"3", "2", "1"}}},
         false,
         {"Invalid controller ID found for Order option at line 7.",
          "Invalid controller ID found for Order option at line 17."},
         {0, 0, 1},
         offConnector,
         [](const CConCommonH& s) {
             expectOutputs(s, {3, 2, 1});
         }},
    };
    return cases;
}

class ControllerOptionParser : public testing::TestWithParam<ParserCase> {
protected:
    // The defaults come first so that a setup can change or rebuild them. The test calls this for
    // both settings objects, which keeps the reference equal to the starting state of the parsed
    // one.
    void prepare(CConCommonH& settings) const {
        buildDefaults(settings, true);
        // Calling an empty std::function throws, and rows without a setup hold nullptr here.
        if (GetParam().setup) {
            GetParam().setup(settings);
        }
    }

    // A fixture member outlives the settings objects in the test body, which are constructed with
    // its address.
    CMessageH printer = quietPrinter();
};

TEST_P(ControllerOptionParser, AppliesOrReportsEachLine) {
    const ParserCase& c = GetParam();
    CConCommonH settings(&printer);
    CConCommonH untouched(&printer);
    prepare(settings);
    prepare(untouched);

    testhost::ConfigTable table;
    for (size_t i = 0; i < c.lines.size(); ++i) {
        table.add(lineNumber(i), c.lines[i].name, c.lines[i].args);
    }

    // The capture encloses only the parsing and ends before the first EXPECT, because gtest writes
    // its own failure messages to standard output too.
    testing::internal::CaptureStdout();
    const bool result = settings.updateLookUpTable(table.get());
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(result, c.result);
    // The reports are joined into one text and compared exactly, so a missing, additional or
    // reordered line fails, and a row without reports demands silence.
    std::string expected;
    for (const std::string& report : c.reports) {
        expected += "VADizav: ERROR: " + report + "\n";
    }
    EXPECT_EQ(output, expected);
    // The loop below indexes consumed by line, so a list that is too short must stop the test
    // here.
    ASSERT_EQ(c.consumed.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
        EXPECT_EQ(table.get()->options[i].consumed, c.consumed[i]) << "line " << lineNumber(i);
    }
    if (c.check) {
        c.check(settings);
    } else {
        expectSameTable(settings, untouched);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ControllerOptionParser, testing::ValuesIn(parserCases()),
                         [](const testing::TestParamInfo<ParserCase>& info) {
                             // The names become part of the test names, so they must be unique and
                             // consist of letters, digits and underscores only.
                             return std::string(info.param.name);
                         });

TEST(ControllerOptionParserStart, MissingTablesAreReported) {
    const CMessageH printer = quietPrinter();
    CConCommonH settings(&printer);
    testhost::ConfigTable table;
    // The line itself is well formed, so its refusal can only come from the controller table that
    // was never allocated.
    table.add(1, "valuatororder", {"1", "1"});

    testing::internal::CaptureStdout();
    EXPECT_FALSE(settings.updateLookUpTable(table.get()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "VADizav: ERROR: CConCommonH: lookup Null\n");
    EXPECT_EQ(table.get()->options[0].consumed, 0);

    // With the table in place, the null config is the only reason left for a failure.
    ASSERT_TRUE(settings.allocateControllers(1, true));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(settings.updateLookUpTable(nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "VADizav: ERROR: CConCommonH: config empty\n");
}

}  // namespace

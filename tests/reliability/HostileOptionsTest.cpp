// Hostile option values: what a user may type into any option line (empty words, a lone
// "[", an unclosed vector, very long words, bytes beyond ASCII, "inf", "nan", hexadecimal
// floats, numbers beyond 32 bits, negative ids) against every keyword of the tracker and
// controller parsers and of the driver. Each gives the report its parser documents, or the
// documented reading of the value, and never a crash (the linux-debug build runs this
// under AddressSanitizer and UndefinedBehaviorSanitizer).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "controller/CConCommonH.h"
#include "driver/PluginEntry.h"
#include "frame/CBase.h"
#include "frame/CConfigH.h"
#include "frame/FixedPoint.h"
#include "tests/support/ConfigTable.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SimulatorHandle.h"
#include "tests/support/SleepHooks.h"
#include "tests/support/TestHost.h"
#include "tracker/CTraCommonH.h"

namespace {

using testhost::quietPrinter;

// The hostile values.
const std::string kEmpty;
// In a real position this reads as 0. As a scale vector it has no component and the line is
// reported as incomplete, while as an emulation pose it leaves a zero pose.
const std::string kLoneBracket = "[";
// Vector options take the components that are present, 1 and 2, and leave the rest at 0 despite
// the missing bracket. In a real position the whole word reads as 0.
const std::string kOpenVector = "[1,2";
// In an integer position it saturates instead of being refused, so the port case expects
// INT32_MAX, while a tracker number that large is out of range.
const std::string kLongNumber(10000, '7');  // beyond every float: refused as a real
// Being made of letters only, it is refused wherever a word is checked for letters. Its length
// shows that no report or copy depends on a short argument.
const std::string kLongWord(10000, 'x');
const std::string kNonAscii = "\xC3\xA9";  // "é" in UTF-8; not a letter to isalpha
const std::string kHighByte = "\xFF";
// strtod would accept this word and the next one, so the cases below prove that real options
// refuse them. The valuator numbers of an emulation have no such check and read them as 0.
const std::string kInf = "inf";
const std::string kNan = "nan";
// Decimal reals (tracker options): the leading 0; reals read as strtod reads them: 8;
// integers: 0x1 = 1.
const std::string kHexFloat = "0x1p3";
const std::string kBeyond32 = "4294967297";  // 2^32 + 1: saturates, never wraps to 1
const std::string kBelow32 = "-4294967295";  // -(2^32 - 1): saturates, never wraps to 1
const std::string kNegative = "-1";

// The line number given to each single-option table, and so the number the expected reports end
// with. The order report for the input connector and the unknown-option reports spell out 7 in
// their text, so a new value here must be carried over to them.
constexpr uint32_t kLine = 7;

// The parser tests compare the whole captured stdout, so the newline that ends the report belongs
// to the expected text.
std::string errorLine(const std::string& text) { return "host: ERROR: " + text + "\n"; }

std::vector<std::string> repeated(const std::string& word, size_t count) {
    return std::vector<std::string>(count, word);
}

// Takes its first list by value, so it can extend and return it without touching the shared
// constants. Nested calls build an option line from the left: controller, pose, valuators, reset
// button.
std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// One option line of a parser case: keyword and arguments, with its expected whole output
// (empty: applied, consumed, nothing printed) and what the settings hold afterwards.
template <typename Settings>
struct ParserCase {
    // Also becomes the GoogleTest parameter name, so it has to be unique within its table and hold
    // only letters, digits and underscores.
    const char* name;
    std::string keyword;
    std::vector<std::string> args;
    std::string output;
    // May be null: the tests call it only when it is set. Such a case still has its output, its
    // result and its consumed flag checked.
    std::function<void(const Settings&)> check;
    // The tests store the inverse of this in settings.inputConnector, so a case that leaves it out
    // runs on the input side, as the driver does.
    bool outputConnector = false;  // orders accepted; the driver's settings refuse them
};

// Passed to the suites as a plain function, so the settings type has to be named there: nothing
// lets the compiler deduce it.
template <typename Settings>
std::string caseName(const testing::TestParamInfo<ParserCase<Settings>>& info) {
    return info.param.name;
}

// Failures show the case's name rather than its bytes.
template <typename Settings>
void PrintTo(const ParserCase<Settings>& c, std::ostream* os) {
    *os << c.name;
}

// --- Tracker parser ----------------------------------------------------------------------

using TrackerCase = ParserCase<CTraCommonH>;

std::string trackerReport(const std::string& reason, const std::string& label) {
    return errorLine(reason + label + std::to_string(kLine) + ".");
}

// These openings are shared by the parsers' reports, and each keeps its trailing space because the
// label follows directly.
const std::string kInvalidArg = "Invalid arg found for ";
const std::string kInvalidTracker = "Invalid tracker ID found for ";
const std::string kInvalidString = "Invalid string found for ";
const std::string kInvalidUnit = "Invalid unit found for ";

// Serves both the refused lines and the accepted ones whose values sum to zero; the expected
// output tells the two apart.
void offsetUnchanged(const CTraCommonH& s) { EXPECT_FALSE(s.transmitterOffsetSet); }
void rowOneOffset(const CTraCommonH& s) { EXPECT_TRUE(s.tracker(1)->sensorOffsetSet); }
// Looks at the whole table rather than at one row, so a value stored under a wrapped or misread
// tracker number shows up too. Rows are numbered from 1, hence the inclusive upper bound.
void noRowTouched(const CTraCommonH& s) {
    for (uint32_t row = 1; row <= s.trackerCount; ++row) {
        EXPECT_FALSE(s.tracker(row)->sensorOffsetSet || s.tracker(row)->sensorRotationSet ||
                     s.tracker(row)->sensorTranslationSet)
            << "row " << row;
    }
}

// Each entry is one option line run on fresh settings. The table copies the string constants while
// it is initialised, which works because objects of one source file are initialised in the order
// they are defined; the constants have to stay above it.
const std::vector<TrackerCase> kTrackerCases = {
    // Empty words and vectors in real positions read as 0: the zero sum leaves no offset.
    {"OffsetEmptyWords", "transmitteroffset", {kEmpty, kEmpty, kEmpty}, "", offsetUnchanged},
    {"OffsetBracketsAndHexFloat",
     "transmitteroffset",
     {kLoneBracket, kOpenVector, kHexFloat},
     "",
     offsetUnchanged},
    {"OffsetInf",
     "transmitteroffset",
     {kInf, "0", "0"},
     trackerReport(kInvalidArg, "TransmitterOffset at line "),
     offsetUnchanged},
    {"OffsetNan",
     "transmitteroffset",
     {"0", kNan, "0"},
     trackerReport(kInvalidArg, "TransmitterOffset at line "),
     offsetUnchanged},
    {"OffsetNonAsciiReadsZero",
     "transmitteroffset",
     {kNonAscii, "1", "0"},
     "",
     [](const CTraCommonH& s) {
         // The first word holds no digits and reads as 0, and the second is 1, so the sum is not
         // zero and the offset counts as set. Column 3 of the matrix holds the translation, with x
         // in row 0 and y in row 1.
         EXPECT_TRUE(s.transmitterOffsetSet);
         EXPECT_EQ(s.transmitterOffset.at(0, 3), 0.0f);
         EXPECT_EQ(s.transmitterOffset.at(1, 3), 1.0f);
     }},
    // A number beyond a float's range has no float to keep.
    {"OffsetLongNumberIsRefused",
     "transmitteroffset",
     {kLongNumber, "0", "0"},
     trackerReport(kInvalidArg, "TransmitterOffset at line "),
     offsetUnchanged},
    {"OffsetLongUnit",
     "transmitteroffset",
     {"1", "2", "3", kLongWord},
     trackerReport(kInvalidString, "TransmitterOffset at line "),
     offsetUnchanged},
    {"OffsetEmptyUnit",
     "transmitteroffset",
     {"1", "2", "3", kEmpty},
     trackerReport(kInvalidString, "TransmitterOffset at line "),
     offsetUnchanged},
    {"RotationEmptyWords", "transmitterrotation", repeated(kEmpty, 4), "",
     [](const CTraCommonH& s) { EXPECT_TRUE(s.transmitterRotationSet); }},
    {"RotationInfAngle",
     "transmitterrotation",
     {"0", "1", "0", kInf},
     trackerReport(kInvalidArg, "TransmitterRotation at line "),
     [](const CTraCommonH& s) { EXPECT_FALSE(s.transmitterRotationSet); }},
    {"RotationLongWord",
     "transmitterrotation",
     {kLongWord, "1", "0", "90"},
     trackerReport(kInvalidArg, "TransmitterRotation at line "),
     nullptr},
    {"RotationMatrixNan", "transmitterrotationmatrix", repeated(kNan, 9),
     trackerReport(kInvalidArg, "TransmitterRotationMatrix at line "),
     [](const CTraCommonH& s) { EXPECT_FALSE(s.transmitterRotationSet); }},
    {"RotationMatrixBrackets", "transmitterrotationmatrix", repeated(kLoneBracket, 9), "",
     [](const CTraCommonH& s) {
         // Nine brackets read as nine zeros, and the line is accepted as it stands. The zero at
         // (0, 0) shows that the given matrix was stored, since an identity would hold 1 there.
         EXPECT_TRUE(s.transmitterRotationSet);
         EXPECT_EQ(s.transmitterRotation.at(0, 0), 0.0f);
     }},
    // Tracker numbers: 1 to 8, read in base 0 and never wrapped from beyond 32 bits.
    {"SensorOffsetEmptyId",
     "sensoroffset",
     {kEmpty, "0", "0", "1"},
     trackerReport(kInvalidTracker, "SensorOffset at line "),
     noRowTouched},
    {"SensorOffsetNegativeId",
     "sensoroffset",
     {kNegative, "0", "0", "1"},
     trackerReport(kInvalidTracker, "SensorOffset at line "),
     noRowTouched},
    {"SensorOffsetIdBeyond32Bits",
     "sensoroffset",
     {kBeyond32, "0", "0", "1"},
     trackerReport(kInvalidTracker, "SensorOffset at line "),
     noRowTouched},
    {"SensorOffsetIdBelow32Bits",
     "sensoroffset",
     {kBelow32, "0", "0", "1"},
     trackerReport(kInvalidTracker, "SensorOffset at line "),
     noRowTouched},
    {"SensorOffsetLongId",
     "sensoroffset",
     {kLongNumber, "0", "0", "1"},
     trackerReport(kInvalidTracker, "SensorOffset at line "),
     noRowTouched},
    {"SensorOffsetHighByteId",
     "sensoroffset",
     {kHighByte},
     trackerReport(kInvalidTracker, "SensorOffset at line "),
     noRowTouched},
    {"SensorOffsetHexFloatIdIsOne", "sensoroffset", {kHexFloat, "0", "0", "1"}, "", rowOneOffset},
    {"SensorOffsetNonAsciiUnit",
     "sensoroffset",
     {"1", "0", "0", "1", kNonAscii},
     trackerReport(kInvalidUnit, "SensorOffset at line "),
     noRowTouched},
    {"SensorOffsetInf",
     "sensoroffset",
     {"1", kInf, "0", "0"},
     trackerReport(kInvalidArg, "SensorOffset at line "),
     noRowTouched},
    {"SensorTranslationNan",
     "sensortranslation",
     {"1", kNan, "0", "0"},
     trackerReport(kInvalidArg, "SensorTranslation at line "),
     noRowTouched},
    {"SensorTranslationBrackets",
     "sensortranslation",
     {"1", kEmpty, kLoneBracket, kOpenVector},
     "",
     [](const CTraCommonH& s) { EXPECT_TRUE(s.tracker(1)->sensorTranslationSet); }},
    {"SensorRotationNanAngle",
     "sensorrotation",
     {"1", "0", "0", "1", kNan},
     trackerReport(kInvalidArg, "SensorRotation at line "),
     noRowTouched},
    {"SensorRotationNegativeId",
     "sensorrotation",
     {kNegative, "0", "0", "1", "90"},
     trackerReport(kInvalidTracker, "SensorRotation at line "),
     noRowTouched},
    {"SensorRotationMatrixInf", "sensorrotationmatrix", joined({"1"}, repeated(kInf, 9)),
     trackerReport(kInvalidArg, "SensorRotationMatrix at line "), noRowTouched},
    {"SensorRotationMatrixIdBeyond32Bits", "sensorrotationmatrix",
     joined({kBeyond32}, repeated("0", 9)),
     trackerReport(kInvalidTracker, "SensorRotationMatrix at line "), noRowTouched},
    // Library names: 255 characters fit the name field, 256 and more are refused before
    // anything is copied or loaded; an empty name is refused by the loader.
    {"CalibrationLongName",
     "calibration",
     {kLongWord},
     trackerReport(kInvalidArg, "Calibration at line "),
     [](const CTraCommonH& s) {
         // The length is checked first, so a refused name leaves neither a calibration object nor
         // a part of the name behind.
         EXPECT_EQ(s.calib, nullptr);
         EXPECT_STREQ(s.calibLibraryName, "");
     }},
    {"CalibrationName256",
     "calib",
     {std::string(256, 'c')},
     trackerReport(kInvalidArg, "Calibration at line "),
     [](const CTraCommonH& s) { EXPECT_EQ(s.calib, nullptr); }},
    {"CalibrationName255",
     "calib",
     {std::string(255, 'c')},
     errorLine("CDynamicLibH: Can not load the library " + std::string(255, 'c')),
     [](const CTraCommonH& s) {
         // The longest name that fits, 255 characters and the terminating null. The library does
         // not exist, so loading it fails, yet the object and the full name stay in the settings
         // and the line counts as applied.
         EXPECT_NE(s.calib, nullptr);
         EXPECT_EQ(std::string(s.calibLibraryName), std::string(255, 'c'));
     }},
    {"CalibrationEmptyName",
     "calibration",
     {kEmpty, kLongWord},
     errorLine("CDynamicLibH: Library name is empty."),
     [](const CTraCommonH& s) {
         // The arguments after the name are kept even though the loader refuses the empty name,
         // and the name's length limit does not apply to them. The count is asserted first because
         // the next line reads the first argument.
         ASSERT_EQ(s.calibArgCount, 1u);
         EXPECT_EQ(std::string(s.calibArgs[0]), kLongWord);
     }},
    // Orders: refused on the driver's settings whatever they hold, checked elsewhere.
    {"OrderOnInputConnector",
     "order",
     {kNegative},
     errorLine("Can not change the order on input connector at line 7."),
     nullptr},
    {"OrderNegativeId",
     "trackerorder",
     {kNegative},
     trackerReport(kInvalidTracker, "Order at line "),
     [](const CTraCommonH& s) { EXPECT_EQ(s.tracker(1)->outputId, 1u); },
     true},
    {"OrderIdBeyond32Bits",
     "unitorder",
     {kBeyond32, "1"},
     trackerReport(kInvalidTracker, "Order at line "),
     nullptr,
     true},
    {"OrderEmptyId",
     "order",
     {kEmpty},
     trackerReport(kInvalidTracker, "Order at line "),
     nullptr,
     true},
    {"OrderHexFloatIdIsOne",
     "order",
     {"2", kHexFloat},
     "",
     [](const CTraCommonH& s) {
         // The line lists the output number of each station in turn: station 1 gets 2, and station
         // 2 gets 0x1p3, which reads as 1. The two stations swap places.
         EXPECT_EQ(s.tracker(1)->outputId, 2u);
         EXPECT_EQ(s.tracker(2)->outputId, 1u);
     },
     true},
    {"CaveEmptyWord",
     "cavecoord",
     {kEmpty},
     trackerReport(kInvalidString, "CAVECoord at line "),
     [](const CTraCommonH& s) { EXPECT_TRUE(s.caveCoordinates); }},
    {"CaveNonAscii",
     "cavecoordinates",
     {"n" + kNonAscii},
     trackerReport(kInvalidString, "CAVECoord at line "),
     nullptr},
    {"CaveLongWord",
     "cavecoord",
     {kLongWord},
     trackerReport(kInvalidString, "CAVECoord at line "),
     nullptr},
};

class HostileTrackerOptions : public testing::TestWithParam<TrackerCase> {};

// Parses one hostile line into settings prepared as the driver prepares them, then compares the
// whole output, the return value and the consumed flag before the case's own check looks at the
// stored values. The setup comes before the capture, so that nothing but the parser's own output
// is compared.
TEST_P(HostileTrackerOptions, GivesTheDocumentedReport) {
    const TrackerCase& c = GetParam();
    const CMessageH printer = quietPrinter("host");
    CTraCommonH settings(&printer);
    // The driver's settings: eight rows, stations 1 and 2 output as 1 and 2, CAVE on.
    settings.allocateTrackers(8);
    // Gives stations 1 and 2 their own numbers as output, the state that a refused order line must
    // leave as it was.
    settings.setTracker(1, 1, nullptr, nullptr, nullptr);
    settings.setTracker(2, 2, nullptr, nullptr, nullptr);
    settings.outputTrackerCount = 2;
    // Starts switched on, so that the case with an empty word can show that a refused CAVE line
    // does not switch it off.
    settings.caveCoordinates = true;
    // The input side refuses an order line before it looks at the numbers, so the order cases that
    // expect an ID report or a new order have to run with this false.
    settings.inputConnector = !c.outputConnector;
    testhost::ConfigTable table;
    table.add(kLine, c.keyword, c.args);

    testing::internal::CaptureStdout();
    const bool result = settings.updateLookUpTable(table.get());
    const std::string output = testing::internal::GetCapturedStdout();

    // A line the parser applied is consumed and passes, whatever the loader said of it.
    const bool applied = c.output.empty() || c.output.find("CDynamicLibH") != std::string::npos;
    // Compares the text in full, so an extra report or a second line fails the case as surely as a
    // missing one.
    EXPECT_EQ(output, c.output);
    EXPECT_EQ(result, applied);
    // The table holds a single line, so option 0 is the one under test. A refused line must stay
    // unconsumed.
    EXPECT_EQ(table.get()->options[0].consumed, applied ? 1 : 0);
    if (c.check) c.check(settings);
}

INSTANTIATE_TEST_SUITE_P(Values, HostileTrackerOptions, testing::ValuesIn(kTrackerCases),
                         caseName<CTraCommonH>);

// --- Controller parser -------------------------------------------------------------------

using ControllerCase = ParserCase<CConCommonH>;

// The last parameter exists for the reset button reports of an emulation, which end in ".
// Ignored." rather than in a plain full stop.
std::string controllerReport(const std::string& problem, const std::string& label,
                             const std::string& end = ".") {
    return errorLine(problem + label + std::to_string(kLine) + end);
}

const std::string kInvalidController = "Invalid controller ID found for ";
const std::string kInvalidValuator = "Invalid valuator ID found for ";
const std::string kInvalidButton = "Invalid button ID found for ";
const std::string kInvalidId = "Invalid ID found in ";
const std::string kIncomplete = "Incomplete option line found for ";
const std::string kTooMany = "Too many args found for ";

// The whole pose is a single word, six components inside one pair of brackets, so it counts as one
// argument when the lines are joined.
const std::vector<std::string> kZeroPose = {"[0,0,0,0,0,0]"};
// The six valuator numbers that follow the pose in an emulation line. The first two name the
// wand's two valuators and 0 means none, so a line with this list is valid and a report must come
// from the word under test.
const std::vector<std::string> kAxes = {"1", "2", "0", "0", "0", "0"};

// The state setController leaves for a wand of two valuators: both delivered, in their own order.
// A refused order line has to leave exactly this, with no part of the new order applied.
void defaultValuators(const CConCommonH& s) {
    EXPECT_EQ(s.controller(1)->valuatorCount, 2u);
    EXPECT_EQ(s.controller(1)->valuatorOrder[0], 1u);
    EXPECT_EQ(s.controller(1)->valuatorOrder[1], 2u);
}
// A plain factor is stored in the linear coefficient, which is 1 when nothing has been scaled. Row
// 0 belongs to valuator 1.
void identityScale(const CConCommonH& s) {
    EXPECT_EQ(s.controller(1)->valuatorScale[0][kScaleC], 1.0f);
}
// The emulation exists only once a whole line has been accepted, so a null pointer proves that a
// refused line left nothing half built.
void noEmulation(const CConCommonH& s) { EXPECT_EQ(s.controller(1)->emulation, nullptr); }
// Takes the count as a second parameter, so the cases wrap it in a lambda to fit the signature of
// the check.
void valuatorCountIs(const CConCommonH& s, uint32_t count) {
    EXPECT_EQ(s.controller(1)->valuatorCount, count);
}

// The numbers here are chosen for the wands the test sets up, which have two valuators and eight
// buttons: valuators 1 and 2 and button 8 exist, and anything above is refused.
const std::vector<ControllerCase> kControllerCases =
    {
        {"OrderEmptyController",
         "valuatororder",
         {kEmpty, "1"},
         controllerReport(kInvalidController, "Order option at line "),
         defaultValuators},
        {"OrderNegativeController",
         "valuatororder",
         {kNegative, "1"},
         controllerReport(kInvalidController, "Order option at line "),
         defaultValuators},
        {"OrderControllerBeyond32Bits",
         "buttonorder",
         {kBeyond32, "1"},
         controllerReport(kInvalidController, "Order option at line "),
         nullptr},
        {"OrderControllerBelow32Bits",
         "valuatororder",
         {kBelow32, "1"},
         controllerReport(kInvalidController, "Order option at line "),
         defaultValuators},
        // Order values compare as unsigned: negative and saturated ones are too large.
        {"OrderNegativeValue",
         "valuatororder",
         {"1", kNegative},
         controllerReport(kInvalidId, "Order option at line "),
         defaultValuators},
        {"OrderValueBeyond32Bits",
         "valuatororder",
         {"1", kBeyond32},
         controllerReport(kInvalidId, "Order option at line "),
         defaultValuators},
        {"OrderLongValue",
         "buttonorder",
         {"1", kLongNumber},
         controllerReport(kInvalidId, "Order option at line "),
         nullptr},
        {"OrderInf",
         "valuatororder",
         {"1", kInf},
         controllerReport(kInvalidArg, "Order at line "),
         defaultValuators},
        {"OrderNanAfterValid",
         "buttonorder",
         {"1", "8", kNan},
         controllerReport(kInvalidArg, "Order at line "),
         nullptr},
        {"OrderEmptyValueIsNone",
         "valuatororder",
         {"1", kEmpty},
         "",
         [](const CConCommonH& s) { valuatorCountIs(s, 0); }},
        {"OrderNonAsciiValueIsNone",
         "valuatororder",
         {"1", kNonAscii, "2"},
         "",
         [](const CConCommonH& s) {
             // A word that reads as 0 still takes up its position, so valuator 2 lands in the
             // second one and the count is 2. In the case before, the 0 is the last word and the
             // count stays 0: empty positions at the end are not counted.
             valuatorCountIs(s, 2);
             EXPECT_EQ(s.controller(1)->valuatorOrder[1], 2u);
         }},
        {"OrderHexFloatValueIsOne",
         "valuatororder",
         {"1", kHexFloat},
         "",
         [](const CConCommonH& s) { valuatorCountIs(s, 1); }},
        // A real valuator named beyond the 32 output positions could not be delivered.
        {"OrderBeyond32Positions", "valuatororder", joined(joined({"1"}, repeated("0", 32)), {"1"}),
         controllerReport(kTooMany, "Order at line "), defaultValuators},
        {"ScaleLoneBracket",
         "valuatorscale",
         {"1", kLoneBracket, "1"},
         controllerReport(kIncomplete, "ValuatorScale at line "),
         identityScale},
        {"ScaleOpenVector",
         "valuatorscale",
         {"1", kOpenVector, "1"},
         "",
         [](const CConCommonH& s) {
             // The components fill the coefficients from the highest power down. The vector
             // replaces the whole polynomial, so the linear coefficient, 1 by default, becomes 0
             // because the open vector gives no third number.
             EXPECT_EQ(s.controller(1)->valuatorScale[0][kScaleA], 1.0f);
             EXPECT_EQ(s.controller(1)->valuatorScale[0][kScaleB], 2.0f);
             EXPECT_EQ(s.controller(1)->valuatorScale[0][kScaleC], 0.0f);
         }},
        // The vector is read with sscanf, which takes infinities and NaNs as they come;
        // the line refuses them.
        {"ScaleVectorInfNan",
         "valuatorscale",
         {"1", "[inf,nan,0,0]", "1"},
         controllerReport(kInvalidArg, "ValuatorScale at line "),
         identityScale},
        {"ScaleInfFactor",
         "valuatorscale",
         {"1", kInf, "1"},
         controllerReport(kInvalidArg, "ValuatorScale at line "),
         identityScale},
        {"ScaleNanFactor",
         "valuatorscale",
         {"1", kNan, "all"},
         controllerReport(kInvalidArg, "ValuatorScale at line "),
         identityScale},
        {"ScaleEmptyFactorIsZero",
         "valuatorscale",
         {"1", kEmpty, "1"},
         "",
         [](const CConCommonH& s) { EXPECT_EQ(s.controller(1)->valuatorScale[0][kScaleC], 0.0f); }},
        {"ScaleHexFloatFactorIsEight",
         "valuatorscale",
         {"1", kHexFloat, "2"},
         "",
         [](const CConCommonH& s) { EXPECT_EQ(s.controller(1)->valuatorScale[1][kScaleC], 8.0f); }},
        {"ScaleNegativeValuator",
         "valuatorscale",
         {"1", "2", kNegative},
         controllerReport(kInvalidValuator, "ValuatorScale option at line "),
         identityScale},
        {"ScaleValuatorBeyond32Bits",
         "valuatorscale",
         {"1", "2", kBeyond32},
         controllerReport(kInvalidValuator, "ValuatorScale option at line "),
         identityScale},
        {"ScaleEmptyValuator",
         "valuatorscale",
         {"1", "2", kEmpty},
         controllerReport(kInvalidValuator, "ValuatorScale option at line "),
         identityScale},
        {"ScaleLongWordValuator",
         "valuatorscale",
         {"1", "2", kLongWord},
         controllerReport(kInvalidValuator, "ValuatorScale option at line "),
         identityScale},
        {"EmulateLoneBracketPose", "emulatetracker", joined({"1", kLoneBracket}, kAxes), "",
         [](const CConCommonH& s) {
             // A failed ASSERT_NE returns from the lambda, which keeps the next line from
             // following a null pointer.
             ASSERT_NE(s.controller(1)->emulation, nullptr);
             EXPECT_EQ(s.controller(1)->emulation->initialPose.x, 0.0f);
         }},
        {"EmulateOpenVectorPose", "emulatetracker", joined({"1", kOpenVector}, kAxes), "",
         [](const CConCommonH& s) {
             ASSERT_NE(s.controller(1)->emulation, nullptr);
             // The x and y come from "[1,2"; z and the components after it have no number in the
             // word and stay 0.
             EXPECT_EQ(s.controller(1)->emulation->initialPose.x, 1.0f);
             EXPECT_EQ(s.controller(1)->emulation->initialPose.y, 2.0f);
             EXPECT_EQ(s.controller(1)->emulation->initialPose.z, 0.0f);
         }},
        {"EmulateNegativeController", "emulatetracker",
         joined({kNegative}, joined(kZeroPose, kAxes)),
         controllerReport(kInvalidController, "EmulateTracker option at line "), noEmulation},
        {"EmulateNegativeValuator", "emulatetracker",
         joined({"1"}, joined(kZeroPose, {kNegative, "0", "0", "0", "0", "0"})),
         controllerReport(kInvalidValuator, "EmulateTracker option at line "), noEmulation},
        {"EmulateValuatorBeyond32Bits", "emulatetracker",
         joined({"1"}, joined(kZeroPose, {"0", "0", kBeyond32, "0", "0", "0"})),
         controllerReport(kInvalidValuator, "EmulateTracker option at line "), noEmulation},
        // The valuator numbers of an emulation have no letter check: a word reads as 0, none.
        {"EmulateWordValuatorIsNone", "emulatetracker",
         joined({"1"}, joined(kZeroPose, {kInf, "0", "0", "0", "0", "0"})), "",
         [](const CConCommonH& s) {
             ASSERT_NE(s.controller(1)->emulation, nullptr);
             // Letters are not refused here, so "inf" ends up as valuator 0, which assigns
             // nothing, and the emulation is still created.
             EXPECT_EQ(s.controller(1)->emulation->valuatorAssign[0], 0u);
         }},
        {"EmulateNegativeResetButton", "emulatetracker",
         joined({"1"}, joined(kZeroPose, joined(kAxes, {kNegative}))),
         controllerReport(kInvalidButton, "EmulateTracker option at line ", ". Ignored."),
         noEmulation},
        {"EmulateEmptyResetButton", "emulatetracker",
         joined({"1"}, joined(kZeroPose, joined(kAxes, {kEmpty}))),
         controllerReport(kInvalidButton, "EmulateTracker option at line ", ". Ignored."),
         noEmulation},
        {"EmulateResetButtonBeyond32Bits", "emulatetracker",
         joined({"1"}, joined(kZeroPose, joined(kAxes, {kBeyond32}))),
         controllerReport(kInvalidButton, "EmulateTracker option at line ", ". Ignored."),
         noEmulation},
        {"ControllerOrderNegative",
         "controllerorder",
         {kNegative},
         controllerReport(kInvalidController, "Order option at line "),
         [](const CConCommonH& s) { EXPECT_EQ(s.controller(1)->outputId, 1u); },
         true},
        {"ControllerOrderBeyond32Bits",
         "order",
         {kBeyond32, "1"},
         controllerReport(kInvalidController, "Order option at line "),
         nullptr,
         true},
        {"ControllerOrderHexFloatIsOne",
         "unitorder",
         {"2", kHexFloat},
         "",
         [](const CConCommonH& s) {
             // Controller 1 is given output 2, and controller 2 gets 0x1p3, which reads as 1, so
             // the two wands swap places.
             EXPECT_EQ(s.controller(1)->outputId, 2u);
             EXPECT_EQ(s.controller(2)->outputId, 1u);
         },
         true},
};

class HostileControllerOptions : public testing::TestWithParam<ControllerCase> {};

// Runs like the tracker test, but with a simpler rule: none of these cases passes through a
// library loader, so printed text means a refused line, a false result and an unconsumed option,
// while silence means the opposite.
TEST_P(HostileControllerOptions, GivesTheDocumentedReport) {
    const ControllerCase& c = GetParam();
    const CMessageH printer = quietPrinter("host");
    CConCommonH settings(&printer);
    // The driver's settings: four wands of two valuators and eight buttons, two delivered.
    settings.allocateControllers(4, true);
    // Wands 1 and 2 get their own number as output, and wands 3 and 4 get 0, which keeps them
    // known to the parser but not delivered.
    for (uint32_t id = 1; id <= 4; ++id) settings.setController(id, id <= 2 ? id : 0, 2, 8);
    settings.outputControllerCount = 2;
    // Lines that set the order of the controllers themselves are examined only when this is false;
    // valuator and button orders are handled on the input side as well.
    settings.inputConnector = !c.outputConnector;
    testhost::ConfigTable table;
    table.add(kLine, c.keyword, c.args);

    // Starts after the settings and the table are built, so the captured text is the parser's
    // alone.
    testing::internal::CaptureStdout();
    const bool result = settings.updateLookUpTable(table.get());
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(output, c.output);
    EXPECT_EQ(result, c.output.empty());
    EXPECT_EQ(table.get()->options[0].consumed, c.output.empty() ? 1 : 0);
    if (c.check) c.check(settings);
}

INSTANTIATE_TEST_SUITE_P(Values, HostileControllerOptions, testing::ValuesIn(kControllerCases),
                         caseName<CConCommonH>);

// On the driver's settings the controller parser leaves every order line to the tracker
// parser and the final check, whatever it holds.
TEST(HostileControllerOrders, LeftAloneOnTheInputConnector) {
    // Tries each keyword for the order of controllers with the same three bad words. Success,
    // silence and an unconsumed line must come together: a report would blame the line too early,
    // and a consumed flag would hide it from whoever handles it next.
    const CMessageH printer = quietPrinter("host");
    CConCommonH settings(&printer);
    settings.allocateControllers(2, true);
    settings.inputConnector = true;
    testhost::ConfigTable table;
    for (const char* keyword : {"controllerorder", "unitorder", "order"}) {
        table.add(kLine, keyword, {kNegative, kLongWord, kEmpty});
    }
    testing::internal::CaptureStdout();
    EXPECT_TRUE(settings.updateLookUpTable(table.get()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Walks the table by its own count, so a keyword added to the list above is checked without
    // any change here.
    for (uint32_t i = 0; i < table.get()->optionCount; ++i) {
        EXPECT_EQ(table.get()->options[i].consumed, 0) << table.get()->options[i].name;
    }
}

// --- Driver: its own keywords and the whole init, against the simulated unit ------------

// An IS-900 with stations 1 and 2 active; the device answers on any port.
const char* const kUnit = "type 1\nmodel 3\nstations 4\nactive 1 2\n";

// One option line handed to a whole device. A case that leaves out the port expects init to fail
// before it opens the unit, while a case that names one expects exactly one open on that port,
// even when init fails later.
struct DriverCase {
    const char* name;
    std::string keyword;
    std::vector<std::string> args;
    // Either 1 or -1 in the table. DriverHost::init returns 0 when there is no device, so that
    // failure cannot be mistaken for an expected result.
    int32_t initResult;
    // Lines that must be in init's output, in this order (others may lie between).
    std::vector<std::string> lines;
    // The port the unit was opened on, when init opened it.
    int64_t port = -2;
};

// Unlike the parser reports this has no newline at its end, because the driver tests compare the
// output line by line.
std::string driverReport(const std::string& reason, const std::string& label,
                         const std::string& tail = ".") {
    return "host: ERROR: VADizav: " + reason + label + std::to_string(kLine) + tail;
}

// The driver's own line after the final check has reported an unknown keyword. That check comes
// after the unit has been opened, which is why the cases that expect this line also name port 0.
const std::string kUnknownFailed =
    "host: ERROR: VADizav: CConfigH::checkIfConfigCompleted() failed.";

// Where a case has no port option but init reaches the unit, the expected port is 0. The refused
// port, verbose, reset, position and wand lines name no port, since they stop init earlier.
const std::vector<DriverCase> kDriverCases = {
    // The port is read with toInteger and not range-checked; its text is echoed on its own
    // line. Only a word that reads 0 is refused.
    {"PortEmpty", "port", {kEmpty}, 1, {""}, 0},
    {"PortBeyond32Bits", "port", {kBeyond32}, 1, {kBeyond32}, INT32_MAX},
    {"PortBelow32Bits", "serialport", {kBelow32}, 1, {kBelow32}, INT32_MIN},
    {"PortNegative", "port", {kNegative}, 1, {kNegative}, -1},
    {"PortHexFloatIsOne", "port", {kHexFloat}, 1, {kHexFloat}, 1},
    {"PortLongNumber", "port", {kLongNumber}, 1, {kLongNumber}, INT32_MAX},
    {"PortNonAscii", "port", {kNonAscii}, 1, {kNonAscii}, 0},
    {"PortLongWord", "port", {kLongWord}, -1, {driverReport(kInvalidArg, "SerialPort at line ")}},
    {"PortInf", "serialport", {kInf}, -1, {driverReport(kInvalidArg, "SerialPort at line ")}},
    {"PortTwoEmptyWords",
     "serialport",
     {kEmpty, kEmpty},
     -1,
     {driverReport(kTooMany, "SerialPort at line ")}},
    {"VerboseEmpty", "verbose", {kEmpty}, -1, {driverReport(kInvalidString, "Verbose at line ")}},
    {"VerboseNonAscii",
     "verbose",
     {"on" + kNonAscii},
     -1,
     {driverReport(kInvalidString, "Verbose at line ")}},
    {"ResetLongWord", "reset", {kLongWord}, -1, {driverReport(kInvalidString, "Reset at line ")}},
    {"ResetHighByte", "reset", {kHighByte}, -1, {driverReport(kInvalidString, "Reset at line ")}},
    // Stations 1 to 8, never wrapped from beyond 32 bits; coordinates by the numeric rule.
    {"PositionNegativeStation",
     "position",
     {kNegative, "0", "0", "0"},
     -1,
     {driverReport(kInvalidArg, "Position at line ")}},
    {"PositionStationBeyond32Bits",
     "position",
     {kBeyond32, "0", "0", "0"},
     -1,
     {driverReport(kInvalidArg, "Position at line ")}},
    {"PositionStationBelow32Bits",
     "position",
     {kBelow32, "0", "0", "0"},
     -1,
     {driverReport(kInvalidArg, "Position at line ")}},
    {"PositionEmptyStation",
     "position",
     {kEmpty, "0", "0", "0"},
     -1,
     {driverReport(kInvalidArg, "Position at line ")}},
    {"PositionInf",
     "position",
     {"1", kInf, "0", "0"},
     -1,
     {driverReport(kInvalidArg, "Position at line ")}},
    {"PositionNan",
     "position",
     {"1", "0", "0", kNan},
     -1,
     {driverReport(kInvalidArg, "Position at line ")}},
    {"PositionBracketsReadZero",
     "position",
     {kHexFloat, kEmpty, kLoneBracket, kOpenVector},
     1,
     {},
     0},
    {"PositionLongNumber",
     "position",
     {"2", kLongNumber, kNonAscii, "0"},
     -1,
     {driverReport(kInvalidArg, "Position at line ")}},
    {"WandsBeyond32Bits",
     "wands",
     joined({kBeyond32}, repeated("0", 7)),
     -1,
     {driverReport(kInvalidArg, "Controller(s) at line ")}},
    {"WandsNegative",
     "wand",
     joined(repeated("0", 7), {kNegative}),
     -1,
     {driverReport(kInvalidArg, "Controller(s) at line ")}},
    {"WandsInf",
     "controllers",
     joined({kInf}, repeated("0", 7)),
     -1,
     {driverReport(kInvalidArg, "Controller(s) at line ")}},
    {"WandsEmptyWordsAreOff",
     "controller",
     repeated(kEmpty, 8),
     1,
     {"host: INFO: CONTROLLER(S)         : 1:OFF 2:OFF 3:OFF 4:OFF 5:OFF 6:OFF 7:OFF 8:OFF"},
     0},
    {"WandsHexFloatIsOn",
     "wands",
     joined({kHexFloat}, repeated(kOpenVector, 7)),
     1,
     {"host: INFO: CONTROLLER(S)         : 1:ON 2:OFF 3:OFF 4:OFF 5:OFF 6:OFF 7:OFF 8:OFF"},
     0},
    {"WandsTooManyEmptyWords",
     "wands",
     repeated(kEmpty, 64),
     -1,
     {driverReport(kTooMany, "Controller(s) at line ", ", requires 8 arguments.")}},
    // Keywords nobody knows are reported by the final check, as the host stored them.
    {"EmptyKeyword",
     "",
     {kEmpty},
     -1,
     {"host: ERROR: CConfigH: Unknown option \"\" found at line 7.", kUnknownFailed},
     0},
    {"LongKeyword",
     kLongWord,
     {},
     -1,
     {"host: ERROR: CConfigH: Unknown option \"" + kLongWord + "\" found at line 7.",
      kUnknownFailed},
     0},
    {"HighByteKeyword",
     kHighByte,
     {kLoneBracket},
     -1,
     {"host: ERROR: CConfigH: Unknown option \"" + kHighByte + "\" found at line 7.",
      kUnknownFailed},
     0},
};

std::string driverCaseName(const testing::TestParamInfo<DriverCase>& info) {
    return info.param.name;
}

void PrintTo(const DriverCase& c, std::ostream* os) { *os << c.name; }

// One device driven as a host drives it, against the simulated unit, waits not spent.
class DriverHost {
public:
    static const simtest::SimulatorHandle& sim() {
        // Loaded once and kept, so that the forwarders' load by bare name finds it.
        static const simtest::SimulatorHandle* loaded =
            new simtest::SimulatorHandle(simtest::loadSimulator());
        return *loaded;
    }

    // createDev and init with table; init's result, its output in lines.
    int32_t init(CConfigH* table, const std::string& unit) {
        // A scenario that does not load is reported with EXPECT, so the helper goes on and the
        // message appears next to whatever fails afterwards.
        std::string error;
        EXPECT_TRUE(sim().loadScenario(unit, &error)) << error;
        {
            // Swallows what createDev prints. The inner block ends this capture before the next
            // one starts, so that the stored lines come from init alone.
            testhost::OutputCapture quiet;
            device = createDev(table, &printer);
        }
        // ADD_FAILURE records the problem without leaving the function, as a fatal assertion could
        // not be used in a function that returns a value. The 0 then stops the calling test at its
        // own assertion.
        if (device == nullptr) {
            ADD_FAILURE() << "createDev gave no device";
            return 0;
        }
        DeviceInitInfo info = host.info();
        testhost::OutputCapture capture;
        const int32_t result = device->init(&info);
        // Read while the capture is still alive and kept in a member, so a test can examine init's
        // output after later calls have printed more.
        lines = capture.lines();
        return result;
    }

    // Needs a device, so init has to have succeeded first. The output is discarded, and the
    // results are read from the host's records.
    int32_t cycle() {
        testhost::OutputCapture quiet;
        return device->recvData(host.masks, 0);
    }

    // Deletes the device when a failed assertion ends a test early. This body runs before the
    // members are destroyed, so the printer and the host's storages that were handed to the device
    // still exist at that point.
    ~DriverHost() {
        if (device != nullptr) {
            testhost::OutputCapture quiet;
            deleteDev(device);
        }
    }

    testhost::Host host;
    // A member rather than a local, so that it covers the device's whole life, from createDev to
    // deleteDev.
    testhost::SleepRecorder sleeps;
    CMessageH printer = quietPrinter("host");
    // Null until init creates the device. A test that deletes the device itself has to set this
    // back to null, or the destructor would delete it a second time.
    CBase* device = nullptr;
    std::vector<std::string> lines;
};

class HostileDriverOptions : public testing::TestWithParam<DriverCase> {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no case goes on without
        // the simulator.
        ASSERT_TRUE(DriverHost::sim().isLoaded()) << DriverHost::sim().error();
        // All cases share one simulator, so what an earlier case left in it, such as its journal
        // of calls, has to go before the opens are counted.
        DriverHost::sim().reset();
    }
    void TearDown() override { DriverHost::sim().reset(); }
};

// Takes one option line through the device's life: create, init, stop if init succeeded, delete.
// It checks the result and the expected lines, and then uses the journal of vendor calls to tell
// whether and on which port the unit was opened.
TEST_P(HostileDriverOptions, GivesTheDocumentedReport) {
    const DriverCase& c = GetParam();
    testhost::ConfigTable table;
    table.add(kLine, c.keyword, c.args);
    // Declared after the table and so destroyed before it: the device never outlives the options
    // it was created from.
    DriverHost driver;

    ASSERT_EQ(driver.init(table.get(), kUnit), c.initResult);

    const bool isPort = c.keyword == "port" || c.keyword == "serialport";
    // Refused port lines are left out because they produce a report instead of the echo.
    if (isPort && c.initResult == 1) {
        // The port's text, as the user wrote it, is the first line init writes.
        ASSERT_FALSE(driver.lines.empty());
        EXPECT_EQ(driver.lines[0], c.args[0]);
    }
    // Searches for the expected lines in order. The position carries over between them: if the
    // first is found at index 4, the search for the next starts at 5, so one line of output cannot
    // satisfy two expectations. After a miss the position is at the end, and the remaining
    // expected lines fail as well.
    size_t from = 0;
    for (const std::string& expected : c.lines) {
        bool found = false;
        for (; from < driver.lines.size() && !found; ++from) found = driver.lines[from] == expected;
        // The text is cut to 200 characters because some expected lines contain a word of 10000.
        EXPECT_TRUE(found) << "missing, or out of order: " << expected.substr(0, 200);
    }
    const std::vector<std::string> opens =
        DriverHost::sim().journalLinesStartingWith("ISD_OpenTracker");
    // The marker is -2 because -1 and INT32_MIN are ports that cases really expect, and no case
    // opens port -2.
    if (c.port == -2) {
        // An option error is reported before the unit is touched.
        EXPECT_TRUE(opens.empty());
        // With the ordered search above, an equal count means that the output holds the expected
        // lines and nothing else.
        EXPECT_EQ(driver.lines.size(), c.lines.size());
    } else {
        ASSERT_EQ(opens.size(), 1u);
        // The spaces on both sides make the number match as a whole: without the last one, port=1
        // would also be found in port=10.
        EXPECT_NE(opens[0].find(" port=" + std::to_string(c.port) + " "), std::string::npos)
            << opens[0];
    }
    // Only a device whose init succeeded is stopped; after a failed init it goes straight to
    // deletion, and the open count below has to be 0 either way.
    if (c.initResult == 1) {
        testhost::OutputCapture quiet;
        EXPECT_TRUE(driver.device->stop());
    }
    deleteDev(driver.device);
    // Keeps the destructor of DriverHost from deleting the device again.
    driver.device = nullptr;
    // A failed init closes what it opened: nothing is left open for the next host.
    EXPECT_EQ(DriverHost::sim().control().openCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Values, HostileDriverOptions, testing::ValuesIn(kDriverCases),
                         driverCaseName);

// Values the parsers accept but no unit delivers: a fixed position at the ends of a float's
// range, and scaling polynomials that large. The data cycle encodes them without undefined
// behaviour (beyond the fixed-point range they saturate) and goes on.
TEST(HostileDriverCycle, AcceptedExtremesAreEncodedSaturated) {
    // This test has no fixture behind it, so it checks and resets the shared simulator itself,
    // here and again at its end.
    ASSERT_TRUE(DriverHost::sim().isLoaded()) << DriverHost::sim().error();
    DriverHost::sim().reset();
    testhost::ConfigTable table;
    // 3.4e38 lies just below the largest float, about 3.4028e38, so the parser accepts it where a
    // longer number would be refused.
    table.add(1, "position", {"1", "3.4e38", "-3.4e38", kHexFloat});
    // With CAVE coordinates off, the record holds x, y and z in the order and with the signs of
    // the position line, which the checks below rely on.
    table.add(2, "cavecoord", {"off"});
    // Makes station 1 a wand, so that there is a controller whose valuators the next two lines can
    // scale.
    table.add(3, "wands", joined({"1"}, repeated("0", 7)));
    // The coefficients run from the cube down. Valuator 1 gets a huge cubic term, which keeps the
    // sign of its input, and valuator 2 on the next line a huge square term, which is positive for
    // either stop.
    table.add(4, "valuatorscale", {"1", "[3.4e38,0,0,0]", "1"});
    table.add(5, "valuatorscale", {"1", "[0,3.4e38,0,0]", "2"});
    DriverHost driver;
    // An InertiaCube2 keeps fixed positions; its analog values are at the two stops.
    ASSERT_EQ(driver.init(table.get(), "type 1\nmodel 8\nstations 1\nactive 1\nanalog 1 0 255\n"),
              1);

    // The second cycle shows that the device keeps delivering after it has encoded saturated
    // values once.
    EXPECT_EQ(driver.cycle(), 1);
    EXPECT_EQ(driver.cycle(), 1);

    const TraData& pose = driver.host.trackers.traRecord(1);
    // The records hold their words in network byte order, so each is converted before it is
    // compared. The positive extreme ends at the top of the 32-bit range and the negative one at
    // the bottom.
    EXPECT_EQ(fromNetworkWord(pose.x), INT32_MAX);
    EXPECT_EQ(fromNetworkWord(pose.y), INT32_MIN);
    // An ordinary value between the two extremes is encoded exactly, 100000 units to the foot, so
    // the saturation of its neighbours does not spill over into it.
    EXPECT_EQ(fromNetworkWord(pose.z), 800000);  // 0x1p3 is 8 feet
    const ConData& wand = driver.host.controllers.conRecord(1);
    // Valuator 1: 3.4e38 * (-1)^3; valuator 2: 3.4e38 * 1^2.
    EXPECT_EQ(fromNetworkWord(wand.valuators[0]), INT32_MIN);
    // The analog values 0 and 255 become -1 and 1. The cube of -1 leaves -3.4e38, which saturates
    // at the bottom, and the square of 1 leaves 3.4e38, which saturates at the top.
    EXPECT_EQ(fromNetworkWord(wand.valuators[1]), INT32_MAX);
    {
        testhost::OutputCapture quiet;
        EXPECT_TRUE(driver.device->stop());
    }
    // Checked before the device is deleted, which shows that stop alone closes the unit. The
    // device itself is left to the destructor of DriverHost.
    EXPECT_EQ(DriverHost::sim().control().openCount(), 0);
    DriverHost::sim().reset();
}

}  // namespace

// The tracker option parser: keywords and aliases, argument shapes, units, tracker numbers,
// messages, consumed flags and what each line leaves in the settings.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "TrackerTestSupport.h"
#include "tracker/CTraCommonH.h"

namespace {

// Feeds option lines to CTraCommonH::updateLookUpTable and checks four results: the return value,
// the printed text, which lines were marked consumed and what the settings hold. Each ParserCase
// is one table of lines; the parameterised test readies fresh settings with prepare, fills a
// ConfigTable, parses under capture and ends with the case's own check. The checks come from small
// builders such as offsetIs, or are written in place where a case needs more. A last test covers
// two ways in which the table is refused as a whole.
struct Line {
    uint32_t number;
    std::vector<std::string> words;
};

// Decides which options apply: order lines are refused on Input, and cavecoord lines are passed
// over on Output without a message, even with a bad word.
enum class Connector { Input, Output };

using Check = std::function<void(const CTraCommonH&)>;

// A single failed line makes result false, but the lines after it are still applied, so a case can
// expect false together with changed settings.
struct ParserCase {
    const char* name;
    std::vector<Line> lines;
    Connector connector;
    bool result;
    // False stands for a refused line and also for one the parser passed over, such as port, so it
    // is read together with result and output.
    std::vector<bool> consumed;  // per line
    std::string output;          // the whole of standard output
    Check check;                 // what the settings hold afterwards
};

// Test names show the case name rather than its bytes.
void PrintTo(const ParserCase& c, std::ostream* os) { *os << c.name; }

std::string errorLine(const std::string& reason, const std::string& label, uint32_t number) {
    return "VADizav: ERROR: " + reason + label + std::to_string(number) + ".\n";
}

// These strings must stand above kCases: objects at namespace scope in one source file are built
// in order of definition, and the table joins them while it is built.
const std::string kIncomplete = "Incomplete option line found for ";
const std::string kTooMany = "Too many args found for ";
// Used for a value that does not read as a number or does not fit a float, and for a calibration
// name that is too long.
const std::string kInvalidArg = "Invalid arg found for ";
// The tracker number is checked before the number of words: "sensoroffset 99" has no values at all
// yet gets this message, while "sensoroffset 3" counts as incomplete.
const std::string kInvalidId = "Invalid tracker ID found for ";
// sensoroffset and sensortranslation report a bad unit this way; transmitteroffset uses
// kInvalidString for the same mistake.
const std::string kInvalidUnit = "Invalid unit found for ";
const std::string kInvalidString = "Invalid string found for ";

// The driver's starting point: eight rows, stations 1 and 2 output as 1 and 2.
void prepare(CTraCommonH& settings, Connector connector) {
    // The rows come first: without them updateLookUpTable refuses the whole table, and the next
    // calls fill two of them.
    settings.allocateTrackers(8);
    settings.setTracker(1, 1, nullptr, nullptr, nullptr);
    settings.setTracker(2, 2, nullptr, nullptr, nullptr);
    settings.outputTrackerCount = 2;
    // Starts as true so that an "off" or "no" shows as a change.
    settings.caveCoordinates = true;
    settings.inputConnector = connector == Connector::Input;
}

// Nothing but the starting point: a failed line must leave no trace.
void expectUntouched(const CTraCommonH& s) {
    // The flags are checked as well as the matrices, because a stored zero offset would look just
    // like the starting matrix.
    EXPECT_FALSE(s.transmitterOffsetSet);
    EXPECT_FALSE(s.transmitterRotationSet);
    expectMatrixNear(s.transmitterOffset, kZeroMatrix, 0.0f);
    expectMatrixNear(s.transmitterRotation, kIdentityMatrix, 0.0f);
    expectMatrixNear(s.transmitterTransform, kIdentityMatrix, 0.0f);
    EXPECT_TRUE(s.caveCoordinates);
    EXPECT_EQ(s.calib, nullptr);
    EXPECT_EQ(s.calibArgCount, 0u);
    for (uint32_t i = 1; i <= 8; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const TrackerEntry& row = *s.tracker(i);
        EXPECT_EQ(row.outputId, i <= 2 ? i : 0u);
        EXPECT_FALSE(row.sensorOffsetSet || row.sensorRotationSet || row.sensorTranslationSet);
        expectMatrixNear(row.sensorOffset, kZeroMatrix, 0.0f);
        expectMatrixNear(row.sensorRotation, kIdentityMatrix, 0.0f);
        expectMatrixNear(row.sensorTransform, kIdentityMatrix, 0.0f);
    }
}

// The offset kind keeps its vector in column 3 and nothing else (the diagonal is 0 too);
// a transform without rotation is the identity with the vector in row 3.
Matrix4 offsetMatrix(float x, float y, float z) {
    return {{0, 0, 0, x, 0, 0, 0, y, 0, 0, 0, z, 0, 0, 0, 0}};
}
// Here the vector sits in elements 12 to 14, the last row, because points are row vectors that
// stand to the left of the matrix.
Matrix4 translationTransform(float x, float y, float z) {
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}};
}

// Returns a check that owns its numbers: the capture is by value because the check is stored in
// kCases and runs long after this call. It suits lines that set an offset and no rotation, as the
// expected transform has the identity in its upper part. A transmitter offset whose values add up
// to 0, such as 1 -1 0, is consumed without being stored, so those cases expect the earlier offset
// or none.
Check offsetIs(float x, float y, float z) {
    return [=](const CTraCommonH& s) {
        EXPECT_TRUE(s.transmitterOffsetSet);
        expectMatrixNear(s.transmitterOffset, offsetMatrix(x, y, z));
        expectMatrixNear(s.transmitterTransform, translationTransform(x, y, z));
        // EXPECT_FLOAT_EQ allows four units in the last place and so scales with the value; it
        // suits 0.328084 as well as 3.4e38, which one fixed tolerance cannot do.
        EXPECT_FLOAT_EQ(s.transmitterOffset.at(0, 3), x);
        EXPECT_FLOAT_EQ(s.transmitterOffset.at(1, 3), y);
        EXPECT_FLOAT_EQ(s.transmitterOffset.at(2, 3), z);
    };
}

// id is the row number as the parser should have read it. A sensor offset of 0 0 0 is stored and
// sets its flag, unlike the transmitter's, so the flag matters even where the matrix shows
// nothing. The row must have no rotation.
Check sensorOffsetIs(uint32_t id, float x, float y, float z) {
    return [=](const CTraCommonH& s) {
        const TrackerEntry& row = *s.tracker(id);
        EXPECT_TRUE(row.sensorOffsetSet);
        EXPECT_FALSE(row.sensorRotationSet);
        EXPECT_FLOAT_EQ(row.sensorOffset.at(0, 3), x);
        EXPECT_FLOAT_EQ(row.sensorOffset.at(1, 3), y);
        EXPECT_FLOAT_EQ(row.sensorOffset.at(2, 3), z);
        // The transform carries the stored offset exactly (checked against x, y, z above).
        expectMatrixNear(row.sensorTransform,
                         translationTransform(row.sensorOffset.at(0, 3), row.sensorOffset.at(1, 3),
                                              row.sensorOffset.at(2, 3)),
                         0.0f);
    };
}

// Takes the outputId of rows 1 to 8 in row order. In an order line the position is the output
// number and the word is the tracker: "order 2 1 3" gives row 2 output 1 and row 1 output 2, and
// the 3 lies beyond the two outputs, so the list is 2, 1, then zeros. With "0x3 0x3" the second
// position overwrites the first, and row 3 ends with 2.
Check outputsAre(std::vector<uint32_t> outputs) {
    return [=](const CTraCommonH& s) {
        for (uint32_t i = 1; i <= 8; ++i) {
            EXPECT_EQ(s.tracker(i)->outputId, outputs.at(i - 1)) << "row " << i;
        }
    };
}

// One character over the limit; kLongestName below is the longest that is stored.
const std::string kLongName(256, 'n');
const std::string kLongestName(255, 'n');

// Expected lengths are in feet: 10 cm is 0.1 m times 3.28084, or 0.328084. Real numbers are read
// in decimal up to the first character that does not fit, so "1.5cm" gives 1.5 and "0x1p3" gives
// 0; a lone sign or an empty word also gives 0, but a word of letters is refused. The number in
// front of each line only has to match the messages, while consumed goes by position.
const ParserCase kCases[] = {
    {"EmptyTable", {}, Connector::Input, true, {}, "", expectUntouched},
    {"ForeignLineIsLeftAlone",
     {{3, {"port", "1"}}},
     Connector::Input,
     true,
     {false},
     "",
     expectUntouched},

    // transmitteroffset
    {"TransmitterOffsetInCentimetres",
     {{4, {"transmitteroffset", "10", "20", "30", "cm"}}},
     Connector::Input,
     true,
     {true},
     "",
     offsetIs(0.328084f, 0.656168f, 0.984252f)},
    {"TransmitterOffsetZeroSumChangesNothing",
     {{4, {"transmitteroffset", "1", "-1", "0"}}, {5, {"transmitteroffset", "0", "0", "0"}}},
     Connector::Input,
     true,
     {true, true},
     "",
     expectUntouched},
    {"TransmitterOffsetZeroSumKeepsTheEarlierOffset",
     {{4, {"transmitteroffset", "1", "2", "3"}}, {5, {"transmitteroffset", "2", "-2", "0"}}},
     Connector::Input,
     true,
     {true, true},
     "",
     offsetIs(1, 2, 3)},
    {"TransmitterOffsetNumericRule",
     {{4, {"transmitteroffset", "1.5cm", "0x1p3", "2e1"}}},
     Connector::Input,
     true,
     {true},
     "",
     offsetIs(1.5f, 0, 20)},
    {"TransmitterOffsetSignAndEmptyReadAsZero",
     {{4, {"transmitteroffset", "-", "", "-0.25"}}},
     Connector::Input,
     true,
     {true},
     "",
     offsetIs(0, 0, -0.25f)},
    {"TransmitterOffsetIncomplete",
     {{6, {"transmitteroffset", "1", "2"}}},
     Connector::Input,
     false,
     {false},
     errorLine(kIncomplete, "TransmitterOffset at line ", 6),
     expectUntouched},
    {"TransmitterOffsetTooMany",
     {{6, {"transmitteroffset", "1", "2", "3", "m", "x"}}},
     Connector::Input,
     false,
     {false},
     errorLine(kTooMany, "TransmitterOffset at line ", 6),
     expectUntouched},
    {"TransmitterOffsetBadUnit",
     {{7, {"transmitteroffset", "1", "2", "3", "yards"}}},
     Connector::Input,
     false,
     {false},
     errorLine(kInvalidString, "TransmitterOffset at line ", 7),
     expectUntouched},
    {"TransmitterOffsetLetters",
     {{8, {"transmitteroffset", "1", "abc", "3"}}},
     Connector::Input,
     false,
     {false},
     errorLine(kInvalidArg, "TransmitterOffset at line ", 8),
     expectUntouched},

    // transmitterrotation and transmitterrotationmatrix
    {"TransmitterRotationInCapitals",
     {{9, {"TRANSMITTERROTATION", "0", "1", "0", "90"}}},
     Connector::Input,
     true,
     {true},
     "",
     [](const CTraCommonH& s) {
         EXPECT_TRUE(s.transmitterRotationSet);
         EXPECT_FALSE(s.transmitterOffsetSet);
         // A quarter turn about y: x goes to -z, z to x (the rotation kind has 0 at [3][3]).
         expectMatrixNear(s.transmitterRotation,
                          {{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}}, 1e-6f);
         // The transform has 1 at [3][3] where the rotation kind has 0; the rest is the same
         // because no offset was given.
         expectMatrixNear(s.transmitterTransform,
                          {{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}}, 1e-6f);
     }},
    {"TransmitterRotationShapes",
     {{9, {"transmitterrotation", "0", "1", "0"}},
      {10, {"transmitterrotation", "0", "1", "0", "90", "1"}},
      {11, {"transmitterrotation", "0", "1", "0", "ninety"}}},
     Connector::Input,
     false,
     {false, false, false},
     errorLine(kIncomplete, "TransmitterRotation at line ", 9) +
         errorLine(kTooMany, "TransmitterRotation at line ", 10) +
         errorLine(kInvalidArg, "TransmitterRotation at line ", 11),
     expectUntouched},
    {"TransmitterRotationMatrixRowOrderKeepsTheOffset",
     {{12, {"transmitteroffset", "4", "5", "6"}},
      {13, {"transmitterrotationmatrix", "1", "2", "3", "4", "5", "6", "7", "8", "9"}}},
     Connector::Input,
     true,
     {true, true},
     "",
     [](const CTraCommonH& s) {
         EXPECT_TRUE(s.transmitterRotationSet && s.transmitterOffsetSet);
         // Nine different values show a transposed or shifted read at once. They do not form a
         // rotation, and the parser takes them as they stand.
         expectMatrixNear(s.transmitterRotation, {{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 0}},
                          0.0f);
         // Rebuilt from both parts: the nine values in the upper 3 by 3 and the earlier offset 4,
         // 5, 6 in the last row, not turned by the matrix.
         expectMatrixNear(s.transmitterTransform,
                          {{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 4, 5, 6, 1}}, 0.0f);
     }},
    {"TransmitterRotationMatrixShapes",
     {{14, {"transmitterrotationmatrix", "1", "0", "0", "0", "1", "0", "0", "0"}},
      {15, {"transmitterrotationmatrix", "1", "0", "0", "0", "1", "0", "0", "0", "1", "0"}},
      {16, {"transmitterrotationmatrix", "1", "0", "0", "0", "1", "0", "0", "0", "x"}}},
     Connector::Input,
     false,
     {false, false, false},
     errorLine(kIncomplete, "TransmitterRotationMatrix at line ", 14) +
         errorLine(kTooMany, "TransmitterRotationMatrix at line ", 15) +
         errorLine(kInvalidArg, "TransmitterRotationMatrix at line ", 16),
     expectUntouched},

    // sensoroffset and sensortranslation: the tracker number comes first
    {"SensorOffsetWithUnit",
     {{17, {"sensoroffset", "1", "12", "0", "-6", "Inches"}}},
     Connector::Input,
     true,
     {true},
     "",
     sensorOffsetIs(1, 1, 0, -0.5f)},
    {"SensorOffsetUnitsInAnyCase",
     {{17, {"sensoroffset", "1", "1", "0", "0", "METERS"}},
      {18, {"sensoroffset", "2", "12", "0", "0", "inches"}},
      {19, {"sensoroffset", "3", "100", "0", "0", "Cm"}},
      {20, {"sensoroffset", "4", "1", "0", "0", "m"}},
      {21, {"sensoroffset", "5", "2", "0", "0", "FEET"}},
      {22, {"sensoroffset", "6", "2", "0", "0"}}},
     Connector::Input,
     true,
     {true, true, true, true, true, true},
     "",
     [](const CTraCommonH& s) {
         // In feet, by row: 1 metre, 12 inches, 100 cm, 1 m, 2 feet and 2 without a unit, which
         // counts as feet.
         const float expected[6] = {3.28084f, 1, 3.28084f, 3.28084f, 2, 2};
         for (uint32_t id = 1; id <= 6; ++id) {
             SCOPED_TRACE("row " + std::to_string(id));
             sensorOffsetIs(id, expected[id - 1], 0, 0)(s);
         }
     }},
    {"SensorOffsetHexAndOctalIds",
     {{17, {"sensoroffset", "0x2", "1", "2", "3"}}, {18, {"sensoroffset", "010", "4", "5", "6"}}},
     Connector::Input,
     true,
     {true, true},
     "",
     [](const CTraCommonH& s) {
         // Tracker numbers follow the C prefixes: 0x2 is 2 and 010 is octal 8, the last row. By
         // the same rule 011 is 9 and is refused in SensorOffsetInvalidIds.
         sensorOffsetIs(2, 1, 2, 3)(s);
         sensorOffsetIs(8, 4, 5, 6)(s);
         EXPECT_FALSE(s.tracker(1)->sensorOffsetSet);
     }},
    {"SensorOffsetZeroIsStored",
     {{19, {"sensoroffset", "3", "0", "0", "0"}}},
     Connector::Input,
     true,
     {true},
     "",
     sensorOffsetIs(3, 0, 0, 0)},
    {"SensorOffsetInvalidIds",
     {{20, {"sensoroffset", "9", "0", "0", "1"}},
      {21, {"sensoroffset", "0", "0", "0", "1"}},
      {22, {"sensoroffset", "-1", "0", "0", "1"}},
      {23, {"sensoroffset", "one", "0", "0", "1"}},
      {24, {"sensoroffset", "011", "0", "0", "1"}},
      {25, {"sensoroffset", "99"}}},
     Connector::Input,
     false,
     {false, false, false, false, false, false},
     errorLine(kInvalidId, "SensorOffset at line ", 20) +
         errorLine(kInvalidId, "SensorOffset at line ", 21) +
         errorLine(kInvalidId, "SensorOffset at line ", 22) +
         errorLine(kInvalidId, "SensorOffset at line ", 23) +
         errorLine(kInvalidId, "SensorOffset at line ", 24) +
         errorLine(kInvalidId, "SensorOffset at line ", 25),
     expectUntouched},
    {"SensorOffsetShapes",
     {{26, {"sensoroffset"}},
      {27, {"sensoroffset", "3"}},
      {28, {"sensoroffset", "1", "1", "2"}},
      {29, {"sensoroffset", "1", "1", "2", "3", "m", "x"}},
      {30, {"sensoroffset", "1", "1", "2", "3", "yards"}},
      {31, {"sensoroffset", "1", "1", "two", "3"}}},
     Connector::Input,
     false,
     {false, false, false, false, false, false},
     errorLine(kIncomplete, "SensorOffset at line ", 26) +
         errorLine(kIncomplete, "SensorOffset at line ", 27) +
         errorLine(kIncomplete, "SensorOffset at line ", 28) +
         errorLine(kTooMany, "SensorOffset at line ", 29) +
         errorLine(kInvalidUnit, "SensorOffset at line ", 30) +
         errorLine(kInvalidArg, "SensorOffset at line ", 31),
     expectUntouched},
    {"SensorTranslationLeavesTheTransform",
     {{32, {"sensortranslation", "2", "100", "0", "-50", "cm"}}},
     Connector::Input,
     true,
     {true},
     "",
     [](const CTraCommonH& s) {
         // The translation is kept as a plain vector beside the frame and is added to the pose
         // later, so neither the offset flag nor the transform may change.
         const TrackerEntry& row = *s.tracker(2);
         EXPECT_TRUE(row.sensorTranslationSet);
         EXPECT_FALSE(row.sensorOffsetSet);
         // 100 cm is 1 m, or 3.28084 feet; -50 cm is half of that with the sign kept, -1.64042.
         EXPECT_FLOAT_EQ(row.sensorTranslation[0], 3.28084f);
         EXPECT_FLOAT_EQ(row.sensorTranslation[1], 0);
         EXPECT_FLOAT_EQ(row.sensorTranslation[2], -1.64042f);
         expectMatrixNear(row.sensorTransform, kIdentityMatrix, 0.0f);
     }},
    {"SensorTranslationShapes",
     {{33, {"sensortranslation", "9", "1", "2", "3"}},
      {34, {"sensortranslation", "1", "1", "2"}},
      {35, {"sensortranslation", "1", "1", "2", "3", "km"}}},
     Connector::Input,
     false,
     {false, false, false},
     errorLine(kInvalidId, "SensorTranslation at line ", 33) +
         errorLine(kIncomplete, "SensorTranslation at line ", 34) +
         errorLine(kInvalidUnit, "SensorTranslation at line ", 35),
     expectUntouched},

    // sensorrotation and sensorrotationmatrix
    {"SensorRotationKeepsTheOffset",
     {{36, {"sensoroffset", "2", "1", "2", "3"}},
      {37, {"sensorrotation", "2", "0", "0", "1", "90"}}},
     Connector::Input,
     true,
     {true, true},
     "",
     [](const CTraCommonH& s) {
         const TrackerEntry& row = *s.tracker(2);
         EXPECT_TRUE(row.sensorRotationSet && row.sensorOffsetSet);
         // A quarter turn about z: x goes to y, y to -x.
         expectMatrixNear(row.sensorRotation, {{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
                          1e-6f);
         // The offset 1, 2, 3 from the line before appears unturned in the last row, below the
         // quarter turn.
         expectMatrixNear(row.sensorTransform, {{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}},
                          1e-6f);
     }},
    {"SensorRotationZeroAxis",
     {{38, {"sensorrotation", "1", "0", "0", "0", "90"}}},
     Connector::Input,
     true,
     {true},
     "",
     [](const CTraCommonH& s) {
         EXPECT_TRUE(s.tracker(1)->sensorRotationSet);
         // A zero axis has no direction, so the angle of 90 has no effect and the identity must be
         // exact. The stored rotation still has 0 at [3][3], unlike the transform checked next.
         expectMatrixNear(s.tracker(1)->sensorRotation,
                          {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}}, 0.0f);
         expectMatrixNear(s.tracker(1)->sensorTransform, kIdentityMatrix, 0.0f);
     }},
    {"SensorRotationShapes",
     {{39, {"sensorrotation", "1", "0", "1", "0", "abc"}},
      {40, {"sensorrotation", "1", "0", "1", "0"}},
      {41, {"sensorrotation", "1", "0", "1", "0", "90", "1"}},
      {42, {"sensorrotation", "0x9", "0", "1", "0", "90"}}},
     Connector::Input,
     false,
     {false, false, false, false},
     errorLine(kInvalidArg, "SensorRotation at line ", 39) +
         errorLine(kIncomplete, "SensorRotation at line ", 40) +
         errorLine(kTooMany, "SensorRotation at line ", 41) +
         errorLine(kInvalidId, "SensorRotation at line ", 42),
     expectUntouched},
    {"SensorRotationMatrixRowOrder",
     {{43, {"SensorRotationMatrix", "3", "0", "1", "0", "-1", "0", "0", "0", "0", "1"}}},
     Connector::Input,
     true,
     {true},
     "",
     [](const CTraCommonH& s) {
         EXPECT_TRUE(s.tracker(3)->sensorRotationSet);
         // The words go in unchanged, without sine or cosine, so the tolerance can be 0.
         expectMatrixNear(s.tracker(3)->sensorTransform,
                          {{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, 0.0f);
     }},
    {"SensorRotationMatrixShapes",
     {{44, {"sensorrotationmatrix", "1", "1", "0", "0", "0", "1", "0", "0", "0"}},
      {45, {"sensorrotationmatrix", "1", "1", "0", "0", "0", "1", "0", "0", "0", "1", "1"}},
      {46, {"sensorrotationmatrix", "1", "1", "0", "0", "0", "z", "0", "0", "0", "1"}}},
     Connector::Input,
     false,
     {false, false, false},
     errorLine(kIncomplete, "SensorRotationMatrix at line ", 44) +
         errorLine(kTooMany, "SensorRotationMatrix at line ", 45) +
         errorLine(kInvalidArg, "SensorRotationMatrix at line ", 46),
     expectUntouched},

    // calibration (the loader's own report of a library that is not there comes first)
    {"CalibrationStoresNameArgumentsAndAdapter",
     {{47, {"calibration", "no_such_calibration_lib", "a", "b", "c"}}},
     Connector::Input,
     true,
     {true},
     "VADizav: ERROR: CDynamicLibH: Can not load the library no_such_calibration_lib\n",
     [](const CTraCommonH& s) {
         // A library that does not load is no parse error: the line is consumed, the adapter
         // exists, and the loader's report is the only output.
         ASSERT_NE(s.calib, nullptr);
         EXPECT_STREQ(s.calibLibraryName, "no_such_calibration_lib");
         ASSERT_EQ(s.calibArgCount, 3u);
         EXPECT_STREQ(s.calibArgs[0], "a");
         EXPECT_STREQ(s.calibArgs[1], "b");
         EXPECT_STREQ(s.calibArgs[2], "c");
     }},
    {"CalibrationReplacedByALaterLine",
     {{48, {"calib", "no_such_first", "a", "b"}}, {49, {"CALIBRATION", "no_such_second", "z"}}},
     Connector::Input,
     true,
     {true, true},
     "VADizav: ERROR: CDynamicLibH: Can not load the library no_such_first\n"
     "VADizav: ERROR: CDynamicLibH: Can not load the library no_such_second\n",
     [](const CTraCommonH& s) {
         // The later line replaces name, adapter and arguments together; a and b of the first must
         // not linger behind z.
         ASSERT_NE(s.calib, nullptr);
         EXPECT_STREQ(s.calibLibraryName, "no_such_second");
         ASSERT_EQ(s.calibArgCount, 1u);
         EXPECT_STREQ(s.calibArgs[0], "z");
     }},
    {"CalibrationTooManyStillTakesTheName",
     {{50, {"calib", "no_such_kept", "a"}},
      {51,
       {"calibration", "no_such_refused", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
        "11"}}},
     Connector::Input,
     false,
     {true, false},
     "VADizav: ERROR: CDynamicLibH: Can not load the library no_such_kept\n" +
         errorLine(kTooMany, "Calibration at line ", 51),
     [](const CTraCommonH& s) {
         // The name is stored even though the line is then refused for its eleven arguments, so it
         // belongs to the refused line while the adapter and its single argument are still those
         // of the earlier one.
         EXPECT_STREQ(s.calibLibraryName, "no_such_refused");
         ASSERT_NE(s.calib, nullptr);
         ASSERT_EQ(s.calibArgCount, 1u);
         EXPECT_STREQ(s.calibArgs[0], "a");
     }},
    {"CalibrationTenArgumentsAndBareName",
     {{52, {"calibration", "no_such_ten", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
      {53, {"calibration"}}},
     Connector::Input,
     false,
     {true, false},
     "VADizav: ERROR: CDynamicLibH: Can not load the library no_such_ten\n" +
         errorLine(kIncomplete, "Calibration at line ", 53),
     [](const CTraCommonH& s) {
         // Ten is the largest count taken, the same limit as in CCalibH::init, and the bare
         // keyword that follows fails without disturbing what is stored.
         ASSERT_EQ(s.calibArgCount, 10u);
         EXPECT_STREQ(s.calibArgs[9], "10");
     }},
    {"CalibrationNameTooLongIsRefusedAndLaterLinesApply",
     {{54, {"calibration", kLongName, "a"}}, {55, {"cavecoord", "off"}}},
     Connector::Input,
     false,
     {false, true},
     errorLine(kInvalidArg, "Calibration at line ", 54),
     [](const CTraCommonH& s) {
         // A name that is too long is refused without being stored, so calibLibraryName stays
         // empty here, unlike in the case with too many arguments.
         EXPECT_EQ(s.calib, nullptr);
         EXPECT_EQ(s.calibArgCount, 0u);
         EXPECT_STREQ(s.calibLibraryName, "");
         EXPECT_FALSE(s.caveCoordinates);
     }},
    {"CalibrationLongestNameFits",
     {{56, {"calibration", kLongestName}}},
     Connector::Input,
     true,
     {true},
     "VADizav: ERROR: CDynamicLibH: Can not load the library " + kLongestName + "\n",
     [](const CTraCommonH& s) {
         ASSERT_NE(s.calib, nullptr);
         // The whole name must come back, which catches a cut at the end.
         EXPECT_EQ(std::string(s.calibLibraryName), kLongestName);
         EXPECT_EQ(s.calibArgCount, 0u);
     }},

    // order, trackerorder, unitorder
    {"OrderRefusedOnInputConnector",
     {{57, {"order", "2", "1"}}, {58, {"trackerorder", "1"}}, {59, {"unitorder"}}},
     Connector::Input,
     false,
     {false, false, false},
     "VADizav: ERROR: Can not change the order on input connector at line 57.\n"
     "VADizav: ERROR: Can not change the order on input connector at line 58.\n"
     "VADizav: ERROR: Can not change the order on input connector at line 59.\n",
     expectUntouched},
    {"OrderSwapsAndIgnoresArgumentsBeyondTheOutputs",
     {{60, {"order", "2", "1", "3"}}},
     Connector::Output,
     true,
     {true},
     "",
     outputsAre({2, 1, 0, 0, 0, 0, 0, 0})},
    {"OrderHexIdAndRepeatedTracker",
     {{61, {"TrackerOrder", "0x3", "0x3"}}},
     Connector::Output,
     true,
     {true},
     "",
     outputsAre({0, 0, 2, 0, 0, 0, 0, 0})},
    {"OrderWithoutArgumentsOutputsNothing",
     {{62, {"unitorder"}}},
     Connector::Output,
     true,
     {true},
     "",
     outputsAre({0, 0, 0, 0, 0, 0, 0, 0})},
    {"OrderInvalidIdChangesNoRow",
     {{63, {"order", "3", "9"}}, {64, {"order", "0"}}},
     Connector::Output,
     false,
     {false, false},
     errorLine(kInvalidId, "Order at line ", 63) + errorLine(kInvalidId, "Order at line ", 64),
     outputsAre({1, 2, 0, 0, 0, 0, 0, 0})},

    // cavecoord, cavecoordinates
    {"CaveWords",
     {{65, {"cavecoordinates", "OFF"}}, {66, {"CaveCoord", "on"}}, {67, {"cavecoord", "no"}}},
     Connector::Input,
     true,
     {true, true, true},
     "",
     [](const CTraCommonH& s) { EXPECT_FALSE(s.caveCoordinates); }},
    {"CaveYesAfterNo",
     {{68, {"cavecoord", "no"}}, {69, {"cavecoordinates", "YES"}}},
     Connector::Input,
     true,
     {true, true},
     "",
     [](const CTraCommonH& s) { EXPECT_TRUE(s.caveCoordinates); }},
    {"CaveShapes",
     {{70, {"cavecoord", "maybe"}}, {71, {"cavecoord"}}, {72, {"cavecoord", "yes", "no"}}},
     Connector::Input,
     false,
     {false, false, false},
     errorLine(kInvalidString, "CAVECoord at line ", 70) +
         errorLine(kIncomplete, "CAVECoord at line ", 71) +
         errorLine(kTooMany, "CAVECoord at line ", 72),
     expectUntouched},
    {"CaveLeftAloneOffTheInputConnector",
     {{73, {"cavecoord", "no"}}, {74, {"cavecoordinates", "maybe"}}},
     Connector::Output,
     true,
     {false, false},
     "",
     [](const CTraCommonH& s) { EXPECT_TRUE(s.caveCoordinates); }},

    // Real values: decimal notation only, finite and within a float's range; an infinity
    // or NaN written out, with or without a sign, is refused like a word.
    {"NonFiniteRealsAreRefused",
     {{20, {"transmitterrotation", "0", "1", "0", "1e999"}},
      {21, {"transmitteroffset", "1", "-inf", "0"}},
      {22, {"transmitterrotationmatrix", "1", "0", "0", "0", "1", "0", "0", "0", "1e39"}},
      {23, {"sensoroffset", "1", "2e38", "0", "0", "meters"}},
      {24, {"sensortranslation", "2", "0", "+NaN", "0"}},
      {25, {"sensorrotation", "1", "0", "0", "1", "-Infinity"}},
      {26, {"sensorrotationmatrix", "2", "1", "0", "0", "0", "1", "0", "0", "0", "nan"}}},
     Connector::Input,
     false,
     {false, false, false, false, false, false, false},
     errorLine(kInvalidArg, "TransmitterRotation at line ", 20) +
         errorLine(kInvalidArg, "TransmitterOffset at line ", 21) +
         errorLine(kInvalidArg, "TransmitterRotationMatrix at line ", 22) +
         errorLine(kInvalidArg, "SensorOffset at line ", 23) +
         errorLine(kInvalidArg, "SensorTranslation at line ", 24) +
         errorLine(kInvalidArg, "SensorRotation at line ", 25) +
         errorLine(kInvalidArg, "SensorRotationMatrix at line ", 26),
     expectUntouched},
    {"LargeFiniteRealsAreTakenAndHexadecimalReadsItsLeadingZero",
     {{27, {"transmitteroffset", "0x10", "3.4e38", "1"}},
      {28, {"sensoroffset", "1", "1e38", "0", "0"}}},
     Connector::Input,
     true,
     {true, true},
     "",
     [](const CTraCommonH& s) {
         // "0x10" gives 0 here because real numbers are decimal only, although a tracker number
         // may be hexadecimal. 3.4e38 is just below the largest float, about 3.4028e38.
         offsetIs(0, 3.4e38f, 1)(s);
         // The limit applies after conversion to feet: 1e38 without a unit fits, while 2e38 meters
         // in NonFiniteRealsAreRefused would be about 6.56e38 and is refused.
         sensorOffsetIs(1, 1e38f, 0, 0)(s);
     }},

    // a failure in the middle of the table
    {"LaterLinesStillAppliedAfterFailures",
     {{75, {"sensoroffset", "9", "0", "0", "1"}},
      {76, {"transmitteroffset", "1", "2", "3"}},
      {77, {"cavecoord", "sometimes"}},
      {78, {"sensoroffset", "2", "0", "0", "1"}}},
     Connector::Input,
     false,
     {false, true, false, true},
     errorLine(kInvalidId, "SensorOffset at line ", 75) +
         errorLine(kInvalidString, "CAVECoord at line ", 77),
     [](const CTraCommonH& s) {
         // Both valid lines took effect although each follows a failed one; the bad word
         // "sometimes" left caveCoordinates at its starting value.
         offsetIs(1, 2, 3)(s);
         sensorOffsetIs(2, 0, 0, 1)(s);
         EXPECT_TRUE(s.caveCoordinates);
     }},
};

class TrackerOptionParser : public testing::TestWithParam<ParserCase> {};

// Each case gets new settings and a new table, so nothing carries over. The settings are prepared
// before parsing, and the case's check runs last, when the return value, output and consumed flags
// have been compared.
TEST_P(TrackerOptionParser, AppliesReportsAndConsumes) {
    const ParserCase& c = GetParam();
    const CMessageH printer = quietPrinter();
    CTraCommonH settings(&printer);
    prepare(settings, c.connector);
    ConfigTable table;
    for (const Line& line : c.lines) {
        // The number is the one shown in messages; the table itself is indexed from 0 in the order
        // of these calls.
        table.add(line.number, line.words);
    }

    // Starts as the opposite of what is expected, so a result that is never assigned fails.
    bool result = !c.result;
    // Only the parsing is captured, which keeps anything printed while the settings are set up or
    // destroyed out of the comparison.
    const std::string output =
        captureOutput([&] { result = settings.updateLookUpTable(table.get()); });

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(output, c.output);
    // Must hold before the loop, which indexes c.consumed by line.
    ASSERT_EQ(c.consumed.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
        EXPECT_EQ(table.consumed(static_cast<uint32_t>(i)), c.consumed[i]) << "line " << i;
    }
    c.check(settings);
}

INSTANTIATE_TEST_SUITE_P(Lines, TrackerOptionParser, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ParserCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(TrackerOptionParserStart, RefusesMissingTableOrConfig) {
    const CMessageH printer = quietPrinter();
    CTraCommonH settings(&printer);
    ConfigTable table;
    // A valid line, so only the missing rows can be the reason for the refusal.
    table.add(1, {"cavecoord", "off"});

    bool result = true;
    std::string output = captureOutput([&] { result = settings.updateLookUpTable(table.get()); });
    EXPECT_FALSE(result);
    EXPECT_EQ(output, "VADizav: ERROR: CTraCommonH: lookup is Null.\n");
    EXPECT_FALSE(table.consumed(0));

    // With the rows in place, the missing table is the one thing left to refuse. A null pointer
    // must give a message rather than a crash.
    settings.allocateTrackers(8);
    output = captureOutput([&] { result = settings.updateLookUpTable(nullptr); });
    EXPECT_FALSE(result);
    EXPECT_EQ(output, "VADizav: ERROR: CTraCommonH: config is empty.\n");
}

}  // namespace

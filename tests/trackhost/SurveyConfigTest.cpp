// The configuration a survey runs with: the lines that would change what it measures are
// set aside with their reason, every other line goes to the device as it was.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "trackhost/ConfigFileReader.h"
#include "trackhost/SurveyConfig.h"

namespace {

// Which lines go aside depends on the keyword and, for position, on the station surveyed, here 2.
// The sensor's offset stays with the device even for that station, while its translation does not.
TEST(SurveyConfig, TransmitterFrameCalibrationTranslationAndTheStationsFixedPositionGoAside) {
    std::istringstream file(
        "cave\n"
        "cavecoordinates on\n"                           // 2
        "TransmitterOffset 1 2 3 inches\n"               // 3
        "transmitterrotation 0 1 0 20\n"                 // 4
        "transmitterrotationmatrix 1 0 0 0 1 0 0 0 1\n"  // 5
        "calib calib_example.so scale=2\n"               // 6
        "sensoroffset 2 0 0 -1\n"                        // 7
        "sensortranslation 2 0 1 0\n"                    // 8
        "position 2 1 1 1\n"                             // 9
        "position 0x1 1 1 1\n"                           // 10
        "wands 0 1 0 0 0 0 0 0\n");                      // 11
    ConfigReadResult read = readConfig(file);
    ASSERT_TRUE(read.config) << read.error;
    const SurveyConfig survey = surveyConfig(read.config->content(), 2);

    std::vector<uint32_t> asideLines;
    for (const SetAsideLine& line : survey.setAside) {
        asideLines.push_back(line.lineNumber);
        EXPECT_FALSE(line.reason.empty());
    }
    EXPECT_EQ(asideLines, (std::vector<uint32_t>{3, 4, 5, 6, 8, 9}));
    // Keywords match in any case, but the keyword is reported as the file spells it.
    EXPECT_EQ(survey.setAside[0].keyword, "TransmitterOffset");

    const CConfigH& kept = survey.config->content();
    EXPECT_STREQ(kept.deviceName, "cave");
    // Asserted, because the loop below reads four options.
    ASSERT_EQ(kept.optionCount, 4u);
    const uint32_t keptLines[] = {2, 7, 10, 11};
    // Kept options hold their line numbers from the file, not new ones counted from the shortened
    // list.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(kept.options[i].lineNumber, keptLines[i]);
    EXPECT_STREQ(kept.options[1].name, "sensoroffset");
    ASSERT_EQ(kept.options[1].argCount, 4u);
    EXPECT_STREQ(kept.options[1].args[3], "-1");
}

}  // namespace

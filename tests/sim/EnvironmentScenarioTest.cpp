// The scenario named by ISENSE_SIM_SCENARIO. The test registration sets the variable to a
// file in the test's working folder; the test writes that file itself.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/sim/SimFixture.h"

namespace simtest {
namespace {

class EnvironmentScenarioTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        const char* value = std::getenv(isdsim::kScenarioVariable);
        if (value == nullptr) GTEST_SKIP() << "run through ctest, which sets ISENSE_SIM_SCENARIO";
        path = value;
    }
    void TearDown() override {
        SimTest::TearDown();
        std::remove(path.c_str());
    }
    void writeScenario(const char* text) {
        std::ofstream file(path, std::ios::out | std::ios::trunc);
        file << text;
    }
    int32_t model(int32_t handle) {
        unsigned char config[isd::kTrackerConfigSize] = {};
        EXPECT_EQ(isd().getTrackerConfig(handle, config, 0), 1);
        return isd::readField<int32_t>(config, isd::kTrackerModelOffset);
    }
    std::string path;
};

TEST_F(EnvironmentScenarioTest, OpenUsesTheFileUntilAScenarioIsLoaded) {
    writeScenario("type 2\nmodel 5\n");
    const int32_t handle = isd().openTracker(nullptr, 0, 0, 0);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(model(handle), 5);

    // Read once: a changed file matters only after a reset; a loaded scenario wins.
    writeScenario("model 7\n");
    EXPECT_EQ(model(isd().openTracker(nullptr, 0, 0, 0)), 5);
    sim().reset();
    EXPECT_EQ(model(isd().openTracker(nullptr, 0, 0, 0)), 7);
    ASSERT_TRUE(sim().loadScenario("model 9\n"));
    EXPECT_EQ(model(isd().openTracker(nullptr, 0, 0, 0)), 9);
}

TEST_F(EnvironmentScenarioTest, ABrokenFileFailsEveryOpenWithTheReasonInTheJournal) {
    writeScenario("model 8\nstations four\n");
    EXPECT_EQ(isd().openTracker(nullptr, 0, 0, 0), 0);
    EXPECT_EQ(isd().openTracker(nullptr, 0, 0, 0), 0);
    const std::string expected =
        "ISD_OpenTracker window=0 port=0 infoscreen=0 verbose=0 -> 0 "
        "(scenario error: " +
        path + ": line 2: \"four\" is not an integer)";
    EXPECT_EQ(sim().journal(), (std::vector<std::string>{expected, expected}));

    // Once the file is mended, the next open succeeds.
    writeScenario("model 8\nstations 4\n");
    EXPECT_EQ(isd().openTracker(nullptr, 0, 0, 0), 1);
}

}  // namespace
}  // namespace simtest

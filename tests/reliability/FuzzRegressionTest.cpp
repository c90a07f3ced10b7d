// Inputs the fuzz targets (fuzz/) found faults with, kept as tests of the fixed behaviour.
// Each is also a seed of its fuzz target, so every fuzz run replays it under the
// sanitizers too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

#include "driver/unitclient/IsdApi.h"
#include "tests/support/SimulatorHandle.h"

namespace {

const simtest::SimulatorHandle& simulator() {
    static const simtest::SimulatorHandle* loaded =
        new simtest::SimulatorHandle(simtest::loadSimulator());
    return *loaded;
}

struct ScenarioCase {
    const char* name;
    std::string text;
    std::string error;  // the reader's refusal; empty when the scenario is accepted
    // Station 1 sweeps its analog values with a period of 255 samples: they show the sample
    // count n modulo 255, a triangle between 0 and 255 whose two values add up to 255,
    // only while n is not negative (a count beyond 64 bits converts to the lowest value).
    bool sweepShowsSampleCount = false;
};

void PrintTo(const ScenarioCase& c, std::ostream* os) { *os << c.name; }

const ScenarioCase kScenarioCases[] = {
    // fuzz_sim_scenario: a clock rate finite as a double but beyond a float's range was
    // stored as infinity, and the sample count became infinity converted to an integer.
    {"ClockRateBeyondFloat",
     "active 1\nbuttons 1 1 0 1 0 1 0 1 0\npress 1 2 10 3\nanalog 1 -5 300\nsweep 1 16\n"
     "timebase clock 12999999999999999999999999999999999999999999999999999999999990\n",
     "line 6: \"12999999999999999999999999999999999999999999999999999999999990\" is not a "
     "number"},
    {"PoseBeyondFloat", "active 1\npose 1 0 0 1e39 0 0 0\n", "line 2: \"1e39\" is not a number"},
    // The highest rate a float holds: the sample count stays within its 64 bits.
    {"ClockRateHighestFloat",
     "active 1\nmotion 1 10 1 1 1 10 10 10\nsweep 1 255\ntimebase clock 3.4e38\n", "", true},
};

class FuzzRegressionScenario : public testing::TestWithParam<ScenarioCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(simulator().isLoaded()) << simulator().error();
        simulator().reset();
    }
    void TearDown() override { simulator().reset(); }
};

TEST_P(FuzzRegressionScenario, IsRefusedOrRunsSoundly) {
    const ScenarioCase& c = GetParam();
    std::string error;
    const bool loaded = simulator().loadScenario(c.text, &error);
    ASSERT_EQ(loaded, c.error.empty()) << error;
    if (!loaded) {
        EXPECT_EQ(error, c.error);
        return;
    }
    const simtest::VendorEntryPoints& isd = simulator().vendor();
    const int32_t handle = isd.openTracker(nullptr, 0, 0, 0);
    ASSERT_GT(handle, 0);
    alignas(4) unsigned char block[isd::kDataBlockSize] = {};
    for (int sample = 0; sample < 3; ++sample) {
        ASSERT_EQ(isd.getData(handle, block), 1);
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_TRUE(std::isfinite(isd::readField<float>(block, isd::kPositionOffset + 4 * k)));
            EXPECT_TRUE(std::isfinite(isd::readField<float>(block, isd::kAnglesOffset + 4 * k)));
        }
        if (c.sweepShowsSampleCount) {
            const int first = isd::readField<int16_t>(block, isd::kAnalogOffset);
            const int second = isd::readField<int16_t>(block, isd::kAnalogOffset + 2);
            EXPECT_GE(first, 0) << "sample " << sample;
            EXPECT_LE(first, 255) << "sample " << sample;
            EXPECT_EQ(first + second, 255) << "sample " << sample;
        }
    }
    EXPECT_EQ(isd.closeTracker(handle), 1);
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzRegressionScenario, testing::ValuesIn(kScenarioCases),
                         [](const testing::TestParamInfo<ScenarioCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

// What the cycle stores follows every change of a station's inputs, back and forth, through
// frames, scales and a calibration that gives NaN and infinities; and a new init's settings
// give new words for the same inputs.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "tests/driver/DriverFixture.h"

namespace drivertest {
namespace {

// What one cycle stored for station 1: its six pose words and two valuator words.
struct StoredWords {
    int32_t pose[6];
    int32_t valuators[2];
};

bool operator==(const StoredWords& a, const StoredWords& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::ostream& operator<<(std::ostream& out, const StoredWords& w) {
    out << '(';
    for (int32_t v : w.pose) out << v << ' ';
    return out << "| " << w.valuators[0] << ' ' << w.valuators[1] << ')';
}

struct ChangeCase {
    const char* name;
    bool nanCalibration;  // the calibration makes x NaN, y and z infinite in every cycle
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class CycleChangeTest : public DriverTest, public ::testing::WithParamInterface<ChangeCase> {
protected:
    StoredWords stored() {
        const TraData& pose = traRecord(1);
        const ConData& wand = conRecord(1);
        return {{word(pose.x), word(pose.y), word(pose.z), word(pose.azim), word(pose.elev),
                 word(pose.roll)},
                {word(wand.valuators[0]), word(wand.valuators[1])}};
    }
};

TEST_P(CycleChangeTest, InputsChangingBackAndForthAreStoredEveryTime) {
    useUnit("stations 1\nactive 1\n");
    // Frames and a scale, so that each pose goes through the transform and each analog value
    // through a polynomial.
    config.add("wands 1 0 0 0 0 0 0 0")
        .add("transmitteroffset 0 6 0 feet")
        .add("transmitterrotation 0 1 0 90")
        .add("sensoroffset 1 0 0 -10 cm")
        .add("sensorrotation 1 1 0 0 15")
        .add("valuatorscale 1 [0.5,0,0.25,0.1] all");
    if (GetParam().nanCalibration) config.add("calib " + calibProbePath() + " nan");
    ASSERT_EQ(createAndInit(), 1);

    struct Input {
        float position[3];
        float angles[3];
        int32_t analog[2];
    };
    const Input a = {{0.5f, 1.5f, -0.25f}, {30, 10, -5}, {40, 200}};
    const Input b = {{0.75f, 1.25f, -0.5f}, {-60, 20, 15}, {220, 10}};
    const Input* const steps[] = {&a, &b, &b, &a, &a, &b};
    StoredWords seen[2] = {};  // after a and after b
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Input& in = *steps[i];
        const bool first = i == 0 || steps[i - 1] != steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + (first ? ", new input" : ", same input"));
        ASSERT_EQ(sim().control().setPose(0, 1, in.position, in.angles), 1);
        ASSERT_EQ(sim().control().setAnalog(0, 1, in.analog[0], in.analog[1]), 1);
        ASSERT_EQ(cycle(), 1);
        const std::vector<int> marked =
            first ? std::vector<int>{0, 0, 0, 1} : std::vector<int>{0, 0, 0, 0};
        EXPECT_EQ(maskBytes(host.masks[0]), marked);
        EXPECT_EQ(maskBytes(host.masks[1]), marked);
        StoredWords& expected = seen[&in == &a ? 0 : 1];
        if (i < 2) {
            expected = stored();  // the first cycle of each input computes afresh
        } else {
            EXPECT_EQ(stored(), expected);
        }
    }
    EXPECT_FALSE(seen[0] == seen[1]);
}

INSTANTIATE_TEST_SUITE_P(Poses, CycleChangeTest,
                         ::testing::Values(ChangeCase{"Measured", false},
                                           ChangeCase{"NotANumber", true}),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) {
                             return std::string(info.param.name);
                         });

using CycleChangeInitTest = DriverTest;

// A second init with new frames and scales: the same pose and analog values now give other
// words, which are stored.
TEST_F(CycleChangeInitTest, InitDropsWhatTheEarlierSettingsGave) {
    useUnit("stations 1\nactive 1\npose 1 0 0 0 0 0 0\nanalog 1 255 0\n");
    config.add("cavecoord off").add("wands 1 0 0 0 0 0 0 0");
    ASSERT_EQ(createAndInit(), 1);
    ASSERT_EQ(cycle(), 1);
    EXPECT_EQ(word(traRecord(1).x), 0);
    EXPECT_EQ(word(conRecord(1).valuators[0]), 1000);

    config.add("transmitteroffset 1 2 3").add("valuatorscale 1 2 all");
    // The host starts its storages afresh for the second init, so the records keep their
    // numbers.
    host.trackers.setCount(0);
    host.controllers.setCount(0);
    ASSERT_EQ(init(), 1);
    ASSERT_EQ(cycle(), 1);
    EXPECT_EQ(maskBytes(host.masks[0]), (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(maskBytes(host.masks[1]), (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(word(traRecord(1).x), 100000);
    EXPECT_EQ(word(traRecord(1).y), 200000);
    EXPECT_EQ(word(traRecord(1).z), 300000);
    EXPECT_EQ(word(conRecord(1).valuators[0]), 2000);
    EXPECT_EQ(word(conRecord(1).valuators[1]), -2000);
}

}  // namespace
}  // namespace drivertest

// The simulator's room: a unit whose frame is turned and displaced in the room, a scripted
// survey visiting a points file, the static distortion and the seeded noise.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/sim/SimFixture.h"

namespace simtest {
namespace {

constexpr double kFeetPerMetre = 3.28084;

struct Raw {
    double metres[3];
    int32_t button1;
};

Raw rawOf(int32_t handle, int32_t s = 1) {
    unsigned char block[isd::kDataBlockSize] = {};
    EXPECT_EQ(SimTest::isd().getData(handle, block), 1);
    const unsigned char* record = block + isd::stationDataOffset(s);
    Raw raw{};
    for (int i = 0; i < 3; ++i) {
        raw.metres[i] = isd::readField<float>(record, isd::kPositionOffset + 4 * i);
    }
    raw.button1 = isd::readField<int32_t>(record, isd::kButtonsOffset);
    return raw;
}

double distance(const double a[3], const double b[3]) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

class SimRoomTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        // One file a test: ctest runs the tests of this fixture at once in one folder.
        pointsPath = std::string("sim-room-test-") +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
        std::ofstream file(pointsPath);
        file << "# name x y z\n"
                "a 1 2 4\n"
                "b 1 2 3\n"
                "c 2 0 0 inches\n";
    }
    void TearDown() override {
        SimTest::TearDown();
        std::remove(pointsPath.c_str());
    }
    std::string pointsPath;
};

struct LineCase {
    const char* text;
    const char* error;
};

TEST_F(SimRoomTest, BadRoomLinesNameTheLineAndWhy) {
    const LineCase cases[] = {
        {"unitframe 0 0 0 20 0 0 0\n", "line 1: the axis of \"unitframe\" must not be zero"},
        {"unitframe 0 1 0 20 0 0\n",
         "line 1: \"unitframe\" needs 7 arguments (axis x y z, angle in degrees, offset x y z "
         "in feet), found 6"},
        {"axes room\n", "line 1: \"axes\" takes \"cave\" or \"unit\", found \"room\""},
        {"distortion -1 10\n", "line 1: the distortion must not be negative"},
        {"distortion 6 0\n", "line 1: the distance must be above 0"},
        {"noise 0.02 1 2\n",
         "line 1: \"noise\" takes inches and an optional seed, found 3 arguments"},
        {"noise 0.02 -4\n", "line 1: \"-4\" is less than 0"},
        {"survey 1 points.txt 3 10\n", "line 1: \"3\" is less than 4"},
        {"survey 9 points.txt 30 10\n", "line 1: station \"9\" is not 1 to 8"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(sim().loadScenario(c.text, &error));
        EXPECT_EQ(error, c.error);
    }
    // A points file that is missing or malformed is named with the station.
    std::string error;
    EXPECT_FALSE(sim().loadScenario("survey 2 no-such-points.txt 30 10\n", &error));
    EXPECT_NE(error.find("survey of station 2: "), std::string::npos) << error;
    EXPECT_NE(error.find("no-such-points.txt"), std::string::npos) << error;
    {
        std::ofstream bad("sim-room-test-bad.txt");
        bad << "a 1 2 3\nb 1 two 3\n";
    }
    EXPECT_FALSE(sim().loadScenario("survey 1 sim-room-test-bad.txt 30 10\n", &error));
    std::remove("sim-room-test-bad.txt");
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

// The survey's station stands at each point for its dwell and presses button 1 on samples 2
// and 3 of it; its raw position is the room point carried into the unit's frame (the
// unitframe line undone) and into the unit's own axes and metres.
TEST_F(SimRoomTest, SurveyVisitsThePointsInTheUnitsFrameAndPressesEarlyInEachDwell) {
    // The unit turned 90 degrees about y and displaced by (1, 2, 3) ft: a unit position u
    // lies in the room at u * R + (1, 2, 3) with R's rows (0 0 -1), (0 1 0), (1 0 0).
    const int32_t handle =
        openWith(std::string("unitframe 0 1 0 90 1 2 3\nsurvey 1 ") + pointsPath + " 6 4\n");
    ASSERT_GT(handle, 0);
    // a (1 2 4): room - offset = (0 0 1) = u * R, so u = (-1 0 0) ft; CAVE axes give the raw
    // (P0, P1, P2) = (-z, x, -y) / 3.28084. b (1 2 3) is the transmitter itself. c is
    // (2 0 0) inches: (1/6 - 1, -2, -3) * R^-1 ... worked out as u = (3, -2, -5/6) ft.
    const double a[3] = {0, -1 / kFeetPerMetre, 0};
    const double b[3] = {0, 0, 0};
    const double c[3] = {5.0 / 6.0 / kFeetPerMetre, 3 / kFeetPerMetre, 2 / kFeetPerMetre};
    std::vector<Raw> samples;
    for (int n = 0; n < 40; ++n) samples.push_back(rawOf(handle));
    for (int n = 0; n < 40; ++n) {
        SCOPED_TRACE(n);
        const int within = n % 10;
        const double* expected = n < 6 ? a : n >= 10 && n < 16 ? b : n >= 20 ? c : nullptr;
        if (expected != nullptr) {
            EXPECT_LT(distance(samples[n].metres, expected), 1e-6);
        }
        // Pressed on samples 2 and 3 of the three dwells, never after the last point's.
        const bool pressed = n < 30 && within >= 2 && within < 4;
        EXPECT_EQ(samples[n].button1, pressed ? 1 : 0);
    }
    // On the way from a to b the station moves steadily, never beyond either end.
    for (int n = 6; n < 10; ++n) {
        SCOPED_TRACE(n);
        EXPECT_LT(distance(samples[n].metres, b), distance(samples[n - 1].metres, b));
        EXPECT_LT(distance(samples[n].metres, a), distance(a, b));
    }
}

TEST_F(SimRoomTest, UnitAxesLeaveTheRoomAxesAsTheyAre) {
    const int32_t handle = openWith(std::string("axes unit\nsurvey 1 ") + pointsPath + " 4 0\n");
    const Raw raw = rawOf(handle);
    EXPECT_NEAR(raw.metres[0], 1 / kFeetPerMetre, 1e-6);
    EXPECT_NEAR(raw.metres[1], 2 / kFeetPerMetre, 1e-6);
    EXPECT_NEAR(raw.metres[2], 4 / kFeetPerMetre, 1e-6);
}

// The distortion is static, zero at the transmitter, grows with the square of the distance
// from it and stays within its scale at its reach.
TEST_F(SimRoomTest, DistortionGrowsWithTheSquareOfTheDistanceFromTheTransmitter) {
    const double reachFeet = 10.0;
    const double scaleFeet = 6.0 / 12.0;
    const double reach = reachFeet / kFeetPerMetre;
    // Positions along a few directions, at a fifth of the reach, twice that, and the reach.
    const double directions[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0.6, -0.64, 0.48}};
    for (const auto& direction : directions) {
        double displacement[4] = {};
        const double fractions[] = {0.0, 0.2, 0.4, 1.0};
        for (int f = 0; f < 4; ++f) {
            SCOPED_TRACE(f);
            double truth[3];
            for (int i = 0; i < 3; ++i) truth[i] = direction[i] * reach * fractions[f];
            char text[200];
            std::snprintf(text, sizeof text, "distortion 6 10\npose 1 %.9f %.9f %.9f 0 0 0\n",
                          truth[0], truth[1], truth[2]);
            const int32_t handle = openWith(text);
            const Raw first = rawOf(handle);
            EXPECT_EQ(distance(first.metres, rawOf(handle).metres), 0.0);  // static
            displacement[f] = distance(first.metres, truth) * kFeetPerMetre;
        }
        EXPECT_LT(displacement[0], 1e-9);
        EXPECT_GT(displacement[1], 1e-3);
        EXPECT_NEAR(displacement[2] / displacement[1], 4.0, 0.01);
        EXPECT_NEAR(displacement[3] / displacement[1], 25.0, 0.1);
        EXPECT_LE(displacement[3], scaleFeet * 1.0001);
    }
}

// The noise is drawn from the seed and the sample counter: the same seed repeats it bit for
// bit, another differs; it is centred with the standard deviation the line gives.
TEST_F(SimRoomTest, NoiseIsSeededCentredAndOfTheGivenSpread) {
    auto samples = [&](const char* scenario, int count) {
        const int32_t handle = openWith(scenario);
        std::vector<Raw> raws;
        for (int n = 0; n < count; ++n) raws.push_back(rawOf(handle));
        return raws;
    };
    const std::vector<Raw> first = samples("noise 0.5 7\npose 1 1 2 3 0 0 0\n", 4000);
    const std::vector<Raw> again = samples("noise 0.5 7\npose 1 1 2 3 0 0 0\n", 4000);
    const std::vector<Raw> other = samples("noise 0.5 8\npose 1 1 2 3 0 0 0\n", 10);
    const double still[3] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        double sum = 0;
        double squares = 0;
        for (std::size_t n = 0; n < first.size(); ++n) {
            ASSERT_EQ(first[n].metres[i], again[n].metres[i]);
            const double inches = (first[n].metres[i] - still[i]) * kFeetPerMetre * 12.0;
            sum += inches;
            squares += inches * inches;
        }
        const double mean = sum / first.size();
        EXPECT_NEAR(mean, 0.0, 0.03);  // 4 standard errors of the mean
        EXPECT_NEAR(std::sqrt(squares / first.size() - mean * mean), 0.5, 0.025);
        EXPECT_NE(first[0].metres[i], other[0].metres[i]);
        EXPECT_NE(first[0].metres[i], first[1].metres[i]);
    }
}

}  // namespace
}  // namespace simtest

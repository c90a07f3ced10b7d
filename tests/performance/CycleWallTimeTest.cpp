// The wall time of recvData with its real 10 ms wait, over a few hundred cycles in which
// every record changes: each cycle waits at least the 10 ms, and the 99th percentile stays
// within a bound generous enough for a loaded build machine. The measured figures are
// printed and recorded as test properties. It runs once with the high-resolution timer and
// once as on a Windows without it, where the device holds the system timer at 1 ms (the
// same waits on other systems).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "tests/performance/GuardFixture.h"

namespace perf {
namespace {

constexpr int kCycles = 300;
constexpr uint64_t kWaitMicros = 10000;
// The wait plus 15 ms: far above the cycle's own microseconds, below a doubled wait.
constexpr uint64_t kBoundMicros = kWaitMicros + 15000;

uint64_t percentile(const std::vector<uint64_t>& sorted, double fraction) {
    return sorted[static_cast<size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5)];
}

class CycleWallTimeTest : public CycleGuardTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        platform::setHighResolutionWaits(GetParam());
        CycleGuardTest::SetUp();
    }
    void TearDown() override {
        CycleGuardTest::TearDown();
        platform::setHighResolutionWaits(true);
    }
};

TEST_P(CycleWallTimeTest, NinetyNinthPercentileStaysNearTheWait) {
    startDevice(Motion::moving);
    if (HasFatalFailure()) return;
    ASSERT_EQ(rig->cycle(), 1);
    useRealWaits(true);

    std::vector<uint64_t> micros;
    micros.reserve(kCycles);
    for (int i = 0; i < kCycles; ++i) {
        const uint64_t begin = platform::monotonicMicroseconds();
        const int32_t result = rig->cycle();
        micros.push_back(platform::monotonicMicroseconds() - begin);
        ASSERT_EQ(result, 1);
    }
    useRealWaits(false);
    std::sort(micros.begin(), micros.end());
    const uint64_t median = percentile(micros, 0.5);
    const uint64_t p99 = percentile(micros, 0.99);
    std::printf(
        "recvData wall time over %d cycles: min %.3f ms, median %.3f ms, p99 %.3f ms, "
        "max %.3f ms\n",
        kCycles, micros.front() / 1000.0, median / 1000.0, p99 / 1000.0, micros.back() / 1000.0);
    RecordProperty("median_us", static_cast<int>(median));
    RecordProperty("p99_us", static_cast<int>(p99));

    EXPECT_GE(micros.front(), kWaitMicros) << "a cycle did not wait its 10 ms";
    EXPECT_LT(p99, kBoundMicros);
}

INSTANTIATE_TEST_SUITE_P(Timers, CycleWallTimeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "HighResolutionTimer"
                                                           : "SystemTimerHeld");
                         });

}  // namespace
}  // namespace perf

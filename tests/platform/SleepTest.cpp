// Sleeps and the process-wide hook that lets tests record waits instead of spending them.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Platform.h"

namespace {

std::mutex recordedGuard;
std::vector<uint32_t> recorded;

void recordSleep(uint32_t milliseconds) {
    std::lock_guard<std::mutex> lock(recordedGuard);
    recorded.push_back(milliseconds);
}

// Installs the recording hook for one test and always restores real sleeps.
class SleepHook : public testing::Test {
protected:
    void SetUp() override {
        recorded.clear();
        platform::setSleepHook(recordSleep);
    }
    void TearDown() override { platform::setSleepHook(nullptr); }
};

TEST_F(SleepHook, WaitsAreRecordedNotSpentOnEveryThread) {
    const uint64_t start = platform::monotonicMicroseconds();
    platform::sleepMilliseconds(20000);
    std::thread other([] { platform::sleepMilliseconds(2000); });
    other.join();
    platform::sleepMilliseconds(0);
    EXPECT_LT(platform::monotonicMicroseconds() - start, 1000000u);
    EXPECT_EQ(recorded, (std::vector<uint32_t>{20000, 2000, 0}));
}

TEST_F(SleepHook, WithoutTheHookSleepsAreReal) {
    platform::setSleepHook(nullptr);
    const uint64_t start = platform::monotonicMicroseconds();
    platform::sleepMilliseconds(30);
    // Windows timers may end a wait up to a tick early.
    EXPECT_GE(platform::monotonicMicroseconds() - start, 25000u);
    EXPECT_TRUE(recorded.empty());
}

}  // namespace

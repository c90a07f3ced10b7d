// Sleeps and the process-wide hook that lets tests record waits instead of spending them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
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

// --- Waits that keep to their length ------------------------------------------------------

std::vector<std::string> periodCalls;

void recordPeriod(bool begin, uint32_t milliseconds) {
    periodCalls.push_back((begin ? "begin " : "end ") + std::to_string(milliseconds));
}

// Runs with the given choice of timer and the period journal on; restores both.
class FineWaits : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        periodCalls.clear();
        platform::setHighResolutionWaits(GetParam());
        platform::setTimerPeriodHook(recordPeriod);
    }
    void TearDown() override {
        platform::setTimerPeriodHook(nullptr);
        platform::setHighResolutionWaits(true);
    }
};

// A plain Sleep on Windows would last until the system timer's next tick, 15.6 ms by default.
TEST_P(FineWaits, TenMillisecondWaitLastsTenToElevenAtTheMedian) {
    platform::FineWaitHold hold;
    hold.take();
    std::vector<uint64_t> micros;
    for (int i = 0; i < 50; ++i) {
        const uint64_t begin = platform::monotonicMicroseconds();
        platform::sleepMilliseconds(10);
        micros.push_back(platform::monotonicMicroseconds() - begin);
    }
    hold.release();
    std::sort(micros.begin(), micros.end());
    const uint64_t median = micros[micros.size() / 2];
    std::printf("10 ms wait over %zu waits: min %.3f ms, median %.3f ms, max %.3f ms\n",
                micros.size(), micros.front() / 1000.0, median / 1000.0, micros.back() / 1000.0);
    RecordProperty("median_us", static_cast<int>(median));
    EXPECT_GE(median, 10000u);
    EXPECT_LE(median, 11000u);
}

// Where the waits need the system timer at 1 ms, a hold asks for it once however often it
// is taken, gives it back once however often it is released, and at the latest when it goes.
TEST_P(FineWaits, HoldAsksForThePeriodOnceAndGivesItBackOnce) {
    {
        platform::FineWaitHold hold;
        EXPECT_FALSE(hold.held());
        hold.take();
        hold.take();
        EXPECT_TRUE(hold.held());
        hold.release();
        hold.release();
        EXPECT_FALSE(hold.held());
        hold.take();
    }
    const std::vector<std::string> expected =
        platform::highResolutionWaits()
            ? std::vector<std::string>{}
            : std::vector<std::string>{"begin 1", "end 1", "begin 1", "end 1"};
    EXPECT_EQ(periodCalls, expected);
}

INSTANTIATE_TEST_SUITE_P(Timers, FineWaits, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "HighResolutionTimer"
                                                           : "SystemTimerHeld");
                         });

}  // namespace

// Per-record health: changes, rate and the longest time without a change, for the device's
// own records only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trackhost/RecordHealth.h"

namespace {

constexpr uint64_t kStart = 5'000'000;  // an arbitrary monotonic start, in microseconds

TEST(RecordHealth, CountsUpdatesRateAndLongestGap) {
    RecordHealth health;
    health.start(kStart);
    // Tracker 1 every 0.1 s with one gap of 0.4 s; controller 1 once; tracker 2 never.
    const uint64_t tracker1[] = {100'000, 200'000, 600'000, 700'000};
    for (int i = 0; i < 10; ++i) health.noteCycle();
    for (uint64_t at : tracker1) health.noteUpdate(RecordHealth::tracker, 1, kStart + at);
    health.noteUpdate(RecordHealth::controller, 1, kStart + 300'000);

    EXPECT_EQ(health.updates(RecordHealth::tracker, 1), 4u);
    EXPECT_EQ(health.updates(RecordHealth::tracker, 2), 0u);
    const std::vector<std::string> expected = {
        "tracker 1: changed in 4 of 10 cycles, 4.0 per second, at most 0.400 s without a change",
        "tracker 2: nothing delivered in 10 cycles",
        // Since its only change the controller has been unchanged for 0.7 s.
        "controller 1: changed in 1 of 10 cycles, 1.0 per second, at most 0.700 s without a "
        "change",
    };
    EXPECT_EQ(health.report({1, 2}, {1, 1}, kStart + 1'000'000), expected);
    EXPECT_EQ(health.brief(RecordHealth::tracker, 1, kStart + 1'000'000),
              "4 changes in 10 cycles, none for 0.300 s");
    EXPECT_EQ(health.brief(RecordHealth::controller, 1, kStart + 1'000'000),
              "1 change in 10 cycles, none for 0.700 s");
    EXPECT_EQ(health.brief(RecordHealth::tracker, 2, kStart + 1'000'000), "nothing delivered");
}

TEST(RecordHealth, StalledRecordShowsTheTimeSinceItsLastUpdate) {
    RecordHealth health;
    health.start(kStart);
    health.noteCycle();
    health.noteUpdate(RecordHealth::tracker, 1, kStart + 10'000);
    health.noteUpdate(RecordHealth::tracker, 1, kStart + 20'000);
    EXPECT_EQ(health.report({1, 1}, {1, 0}, kStart + 2'020'000),
              std::vector<std::string>{"tracker 1: changed in 2 of 1 cycle, 1.0 per second, at "
                                       "most 2.000 s without a change"});
}

TEST(RecordHealth, RecordNumbersOutsideTheStorageAreIgnored) {
    RecordHealth health;
    health.start(kStart);
    health.noteUpdate(RecordHealth::tracker, 0, kStart);
    health.noteUpdate(RecordHealth::tracker, 33, kStart);
    EXPECT_EQ(health.updates(RecordHealth::tracker, 0), 0u);
    EXPECT_EQ(health.updates(RecordHealth::tracker, 33), 0u);
    EXPECT_EQ(health.report({1, 40}, {1, 0}, kStart).size(), 32u);  // a storage holds 32
}

TEST(RecordHealth, OtherDevicesRecordsAreLeftOut) {
    // With two tracker and one controller record of another device before the device's own,
    // its records are trackers 3 and 4 and controller 2: only they are reported and checked.
    RecordHealth health;
    health.start(kStart);
    health.noteCycle();
    health.noteUpdate(RecordHealth::tracker, 3, kStart + 1000);
    health.noteUpdate(RecordHealth::controller, 2, kStart + 1000);
    const RecordHealth::Range trackers{3, 4};
    const RecordHealth::Range controllers{2, 2};
    const std::vector<std::string> expected = {
        "tracker 3: changed in 1 of 1 cycle, 1000.0 per second, at most 0.000 s without a change",
        "tracker 4: nothing delivered in 1 cycle",
        "controller 2: changed in 1 of 1 cycle, 1000.0 per second, at most 0.000 s without a "
        "change",
    };
    EXPECT_EQ(health.report(trackers, controllers, kStart + 1000), expected);
    EXPECT_FALSE(health.allDelivered(trackers, controllers));
    health.noteUpdate(RecordHealth::tracker, 4, kStart + 1000);
    EXPECT_TRUE(health.allDelivered(trackers, controllers));
    // Records 1 and 2 never came, but they are another device's.
    EXPECT_FALSE(health.allDelivered({1, 4}, controllers));
}

TEST(RecordHealth, StartForgetsTheEarlierRun) {
    RecordHealth health;
    health.start(kStart);
    health.noteCycle();
    health.noteUpdate(RecordHealth::controller, 3, kStart + 1);
    health.start(kStart + 10);
    EXPECT_EQ(health.cycleCount(), 0u);
    EXPECT_EQ(health.updates(RecordHealth::controller, 3), 0u);
}

}  // namespace

// Per-record health: updates, rate and the longest time without an update.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/RecordHealth.h"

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
        "tracker 1: 4 updates in 10 cycles, 4.0 per second, longest gap 0.400 s",
        "tracker 2: no update in 10 cycles",
        // Since its only update the controller has been silent for 0.7 s.
        "controller 1: 1 update in 10 cycles, 1.0 per second, longest gap 0.700 s",
    };
    EXPECT_EQ(health.report(2, 1, kStart + 1'000'000), expected);
}

TEST(RecordHealth, StalledRecordShowsTheTimeSinceItsLastUpdate) {
    RecordHealth health;
    health.start(kStart);
    health.noteCycle();
    health.noteUpdate(RecordHealth::tracker, 1, kStart + 10'000);
    health.noteUpdate(RecordHealth::tracker, 1, kStart + 20'000);
    EXPECT_EQ(health.report(1, 0, kStart + 2'020'000),
              std::vector<std::string>{
                  "tracker 1: 2 updates in 1 cycle, 1.0 per second, longest gap 2.000 s"});
}

TEST(RecordHealth, RecordNumbersOutsideTheStorageAreIgnored) {
    RecordHealth health;
    health.start(kStart);
    health.noteUpdate(RecordHealth::tracker, 0, kStart);
    health.noteUpdate(RecordHealth::tracker, 33, kStart);
    EXPECT_EQ(health.updates(RecordHealth::tracker, 0), 0u);
    EXPECT_EQ(health.updates(RecordHealth::tracker, 33), 0u);
    EXPECT_EQ(health.report(40, 0, kStart).size(), 32u);  // the storage holds 32 records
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

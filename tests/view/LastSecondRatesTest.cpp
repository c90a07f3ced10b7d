// The rate over the last second: what a record does now, not the run's average.
#include <gtest/gtest.h>

#include <array>

#include "trackhost/view/LastSecondRates.h"

namespace {

using Counts = std::array<RecordHealth::Figures, kMaxStorageRecords>;

Counts trackerCounts(uint64_t first, uint64_t second) {
    Counts counts{};
    counts[0].updates = first;
    counts[1].updates = second;
    return counts;
}

TEST(LastSecondRates, CountsOnlyTheLastSecond) {
    LastSecondRates rates;
    const Counts none{};
    EXPECT_DOUBLE_EQ(rates.perSecond(RecordHealth::tracker, 1), 0);
    // Tracker 1 at 100 a second for 2 s, then still; tracker 2 still, then 40 a second. The
    // counts come every quarter second or so; the oldest kept is a second or a little more
    // before the newest.
    struct Step {
        uint64_t at;  // microseconds
        uint64_t first;
        uint64_t second;
        double firstRate;
        double secondRate;
    };
    const Step steps[] = {
        {0, 0, 0, 0, 0},           {250000, 25, 0, 100, 0},   {1000000, 100, 0, 100, 0},
        {2000000, 200, 0, 100, 0}, {2250000, 200, 10, 80, 8},  // from the count of 1 s: over 1.25 s
        {3000000, 200, 40, 0, 40},                             // from 2 s: 0 more for tracker 1
        {3250000, 200, 50, 0, 40},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        rates.take(step.at, trackerCounts(step.first, step.second), none);
        EXPECT_NEAR(rates.perSecond(RecordHealth::tracker, 1), step.firstRate, 1e-9);
        EXPECT_NEAR(rates.perSecond(RecordHealth::tracker, 2), step.secondRate, 1e-9);
    }
    EXPECT_DOUBLE_EQ(rates.perSecond(RecordHealth::controller, 1), 0);
    EXPECT_DOUBLE_EQ(rates.perSecond(RecordHealth::tracker, 0), 0);
    EXPECT_DOUBLE_EQ(rates.perSecond(RecordHealth::tracker, kMaxStorageRecords + 1), 0);
}

TEST(LastSecondRates, ANewRunsLowerCountsGiveNoRate) {
    LastSecondRates rates;
    const Counts none{};
    rates.take(0, trackerCounts(500, 0), none);
    rates.take(250000, trackerCounts(3, 0), none);
    EXPECT_DOUBLE_EQ(rates.perSecond(RecordHealth::tracker, 1), 0);
}

}  // namespace
